/*
 * Implements the parts of a video source that do not depend on a device: interface lookup,
 * validation through a fresh instance, assembly of the resource information from the pure virtual
 * getters, and delivery of images to the listener kept in the vault. setCallback takes the vault's
 * write lock and sendImage its read lock, so replacing the listener waits for a running onImage.
 * The frame-size set is only read here. The static halving helper fills a caller's set.
 */
#include "zuvl_VideoSource.h"

namespace zuvl {

ImageListener::~ImageListener() = default;

VideoSource::VideoSource() : mListener(nullptr) {}

VideoSource::~VideoSource() = default;

bool VideoSource::supports(const char* iid, zupl::Plugin** out)
{
    // A null out answers false before the identifier is compared.
    if (out == nullptr || !zupl::isInterface(iid, kInterfaceId))
        return false;
    *out = this;
    return true;
}

bool VideoSource::validate(const char* uri, zutl::ResourceInfo& info, const zutl::ElapsedTime& timeout) const
{
    // A new instance is opened so that this object's URI and open state are not touched.
    zutl::SmartPtr<VideoSource> source = createInstance();
    if (!source->setURI(uri)) {
        info.setAttribute("error", "Invalid video uri.");
        return false;
    }
    if (!source->open(timeout)) {
        zupl::Plugin* view = nullptr;
        // The error text is read only when the instance offers the last-error interface and the
        // view casts to it; otherwise info gets no error attribute.
        if (source->supports(zupl::LastError::kInterfaceId, &view) && view != nullptr) {
            if (const zupl::LastError* lastError = dynamic_cast<const zupl::LastError*>(view))
                info.setAttribute("error", lastError->getErrorText());
        }
        return false;
    }
    info = source->getVideoInfo();
    // close is called only on the success path, after the information has been taken.
    source->close();
    return true;
}

zutl::ResourceInfo VideoSource::getVideoInfo() const
{
    zutl::ResourceInfo info(getFriendlyName(), getURI());
    Resolution size;
    if (getFrameSize(size)) {
        info.setAttribute("width", zutl::String::fromFormat("%d", static_cast<int>(size.getWidth())));
        info.setAttribute("height", zutl::String::fromFormat("%d", static_cast<int>(size.getHeight())));
    }
    // Written whether or not the current frame size is known.
    info.setAttribute("resolutions", zutl::String::join(mFrameSizes, "|"));
    double fps = 0.0;
    if (getFrameRate(fps)) {
        // The largest finite float: the clamp keeps the double-to-float conversion below in range,
        // where it would otherwise be undefined. The printed value has float precision.
        const double limit = 3.4028234663852886e38;
        if (fps > limit)
            fps = limit;
        else if (fps < -limit)
            fps = -limit;
        info.setAttribute("fps", zutl::String::fromFormat("%f", static_cast<double>(static_cast<float>(fps))));
    }
    return info;
}

zutl::String VideoSource::getFriendlyName() const { return zutl::String(); }

bool VideoSource::setCallback(ImageListener* listener)
{
    zust::VaultSafePointer<ImageListener*> slot = mListener.getWritePtr(kListenerTimeout);
    // A null slot means the write lock was not had within kListenerTimeout; the listener is left
    // unchanged.
    if (slot.isNull())
        return false;
    *slot = listener;
    return true;
}

std::set<Resolution> VideoSource::listFrameSizes() const { return mFrameSizes; }

bool VideoSource::sendImage(const zuil::ImageBase& image, const zutl::ElapsedTime& position,
                            const zusl::StringMap<zutl::String>& attributes, bool flag)
{
    zust::ConstVaultSafePointer<ImageListener*> slot = mListener.getReadPtr(kListenerTimeout);
    // The read lock stays held during onImage, so setCallback waits until the delivery ends. When
    // the lock times out or no listener is set, the image is dropped and true is still answered.
    if (!slot.isNull() && *slot != nullptr)
        (*slot)->onImage(image, position, attributes, flag);
    return true;
}

void VideoSource::listFrameSizes(unsigned int width, unsigned int height, std::set<Resolution>& sizes)
{
    sizes.clear();
    // Both must be small for the early return: 100x200 still yields {100x200}.
    if (width < 160 && height < 120)
        return;
    // 2^k is exact as a shift; halving ends long before k reaches 32 (the
    // sizes are below 160 by 120 by k = 25).
    for (unsigned int k = 0; k < 31; ++k) {
        sizes.insert(Resolution(static_cast<int32_t>(width >> k), static_cast<int32_t>(height >> k)));
        // Example 640x480: inserts 640x480, 320x240 and 160x120, then stops because 80x60 is below
        // both limits.
        if (!((width >> (k + 1)) > 159 || (height >> (k + 1)) > 119))
            break;
    }
}

zutl::String VideoSource::sanitize(const zutl::url& url, zutl::String prefix, zutl::String keep)
{
    zutl::url copy(url);
    const zutl::String start = prefix + "-";
    for (auto it = copy.parameters.begin(); it != copy.parameters.end();) {
        // The dash is part of the match: for prefix "cam", "cam-user" is removed but "camera" is
        // kept; with keep "cam-id", "cam-id" stays.
        const bool prefixed = it->first.hasPrefix(start);
        const bool kept = !keep.empty() && it->first.hasPrefix(keep);
        if (prefixed && !kept)
            it = copy.parameters.erase(it);
        else
            ++it;
    }
    return static_cast<zutl::String>(copy);
}

}  // namespace zuvl
