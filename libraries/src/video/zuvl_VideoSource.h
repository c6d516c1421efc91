// zuvl::VideoSource: the abstract plug-in base of a video input. A concrete
// source is created (createInstance), given a URI (setURI), opened within a
// time-out (open), hands every captured image to its one listener through
// sendImage, and is closed (close). The base keeps the listener in a vault,
// so a listener is never replaced or cleared while it is being called, and
// keeps the set of frame sizes that the concrete source offers.
//
// Threads: sendImage runs on the capturing thread, setCallback on the
// owner's; both wait at most 15000 ms for the listener's lock.
//
// The statics: listFrameSizes gives the sizes reached by halving a native
// size, sanitize strips a prefix's query parameters from a video URL.
#pragma once

#include <set>

#include "zupl_Plugin.h"
#include "zuil_ImageBase.h"
#include "zusl_Map.h"
#include "zust_VaultSafePtr.h"
#include "zutl_ElapsedTime.h"
#include "zutl_ResourceInfo.h"
#include "zutl_SmartPtr.h"
#include "zutl_String.h"
#include "zutl_Url.h"
#include "zuvl_Resolution.h"

namespace zuvl {

// The receiver of a video source's images.
class ImageListener {
public:
    virtual ~ImageListener();
    virtual void onImage(const zuil::ImageBase& image, const zutl::ElapsedTime& position,
                         const zusl::StringMap<zutl::String>& attributes, bool flag) = 0;
};

class VideoSource : public zupl::Plugin {
public:
    static constexpr const char* kInterfaceId = "{9F146A5B-3FD1-4ef9-BA47-1CA07CD67A7B}";
    // Lock time-out of the listener (ms).
    static constexpr unsigned int kListenerTimeout = 15000;

    // No listener, no frame sizes.
    VideoSource();
    ~VideoSource() override;

    // Answers the video-source identifier (any case) with this object.
    bool supports(const char* iid, zupl::Plugin** out) override;

    // A new, unopened source of the same kind.
    virtual zutl::SmartPtr<VideoSource> createInstance() const = 0;
    // Starts the video of the set URI within the time-out.
    virtual bool open(const zutl::ElapsedTime& timeout) = 0;
    virtual void close() = 0;
    // Delivery control of an opened source (not called by the base).
    virtual bool start() = 0;
    virtual bool stop() = 0;
    // Opens a new instance on uri; on success info becomes that instance's
    // video information, on failure info's "error" attribute says why.
    virtual bool validate(const char* uri, zutl::ResourceInfo& info, const zutl::ElapsedTime& timeout) const;
    // Friendly name, URI and the attributes "width", "height" (when the size
    // is known), "resolutions" (the frame sizes joined with "|") and "fps"
    // (when the rate is known).
    virtual zutl::ResourceInfo getVideoInfo() const;
    virtual bool getFrameRate(double& fps) const = 0;
    virtual bool getFrameSize(Resolution& size) const = 0;
    virtual zutl::String getURI() const = 0;
    // Accepts a URI for this kind of source, or refuses it.
    virtual bool setURI(const char* uri) = 0;
    // The empty text unless a source overrides it.
    virtual zutl::String getFriendlyName() const;
    // Stores the listener (null stops delivery); false when the lock is not
    // had within 15000 ms.
    virtual bool setCallback(ImageListener* listener);
    // Chooses the delivered frame size (not called by the base).
    virtual bool setFrameSize(const Resolution& size) = 0;
    // A copy of the frame sizes.
    virtual std::set<Resolution> listFrameSizes() const;
    // Hands the image to the listener while holding a read lock; answers true
    // also when no listener is set or the lock was not had in time.
    virtual bool sendImage(const zuil::ImageBase& image, const zutl::ElapsedTime& position,
                           const zusl::StringMap<zutl::String>& attributes, bool flag);

    // The sizes width / 2^k by height / 2^k from the full size down to the
    // last one at least 160 wide or 120 high; empty when the full size is
    // below both.
    static void listFrameSizes(unsigned int width, unsigned int height, std::set<Resolution>& sizes);
    // The URL's text without the query parameters whose keys begin with
    // prefix + "-", except those that also begin with a non-empty keep.
    static zutl::String sanitize(const zutl::url& url, zutl::String prefix, zutl::String keep);

protected:
    zust::Vault<ImageListener*> mListener;
    std::set<Resolution> mFrameSizes;
};

}  // namespace zuvl
