/*
 * Holds a picture as its compressed JPEG bytes, whose binary form is a little-endian u32 count
 * followed by the bytes. Every path that fills the container (the constructors, fromBin, fromData,
 * load) passes a buffer to init, which decides whether it is kept and frees owned buffers it
 * refuses; only copyFrom stores bytes directly. Copies always own a new[] buffer, and clear frees
 * the bytes only when mOwned says they are owned.
 */
#include "ImageJPEG.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "zusl_ByteOrder.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"

namespace zuil {

namespace {

// A new[] copy of n bytes, or null when memory runs out.
unsigned char* copyBytes(const unsigned char* bytes, uint32_t n)
{
    // A zero count still allocates one byte, so null means only that memory ran out; nothrow makes
    // that a null instead of an exception.
    unsigned char* copy = new (std::nothrow) unsigned char[n == 0 ? 1 : n];
    if (copy != nullptr && n != 0)
        std::memcpy(copy, bytes, n);
    return copy;
}

}  // namespace

ImageJPEG::ImageJPEG() : mDataSize(0), mData(nullptr), mOwned(false) {}

ImageJPEG::ImageJPEG(unsigned char* bytes, uint32_t size) : mDataSize(0), mData(nullptr), mOwned(false)
{
    init(bytes, size, false);
}

ImageJPEG::ImageJPEG(const unsigned char* bytes, uint32_t size) : mDataSize(0), mData(nullptr), mOwned(false)
{
    fromData(bytes, size);
}

// The copy starts empty, so a failed copyFrom leaves an empty container rather than one with stray
// fields.
ImageJPEG::ImageJPEG(const ImageJPEG& other) : BasicImage(), mDataSize(0), mData(nullptr), mOwned(false)
{
    copyFrom(other);
}

ImageJPEG& ImageJPEG::operator=(const ImageJPEG& other)
{
    // Without the self-check, clear would free the bytes that copyFrom then reads.
    if (this != &other) {
        clear();
        copyFrom(other);
    }
    return *this;
}

ImageJPEG::~ImageJPEG() { clear(); }

void ImageJPEG::copyFrom(const ImageJPEG& other)
{
    // An empty source or a failed allocation leaves the target empty, with width and height not
    // copied either.
    if (other.mData == nullptr || other.mDataSize == 0)
        return;
    unsigned char* copy = copyBytes(other.mData, other.mDataSize);
    if (copy == nullptr)
        return;
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    mDataSize = other.mDataSize;
    mData = copy;
    mOwned = true;
}

uint32_t ImageJPEG::getTypeId() const { return zusl::TypeIds::ImageJPEG; }

std::string ImageJPEG::getTypeName() const { return "zuil_ImageJPEG"; }

std::string ImageJPEG::toXML() const { return toXML("zuil_ImageJPEG"); }

std::string ImageJPEG::toXML(const char*) const
{
    throw zutl::Exception("zuil::ImageJEPG::toXML() - not implemented.");
}

bool ImageJPEG::fromXML(const char*) { throw zutl::Exception("zuil::ImageJEPG::fromXML() - not implemented."); }

// The 4-byte count plus the bytes: 10 bytes of data give 14.
uint32_t ImageJPEG::getBinLength() const { return mDataSize + 4; }

uint32_t ImageJPEG::toBin(unsigned char* out) const
{
    zusl::putU32(out, mDataSize);
    if (mDataSize != 0)
        std::memcpy(out + 4, mData, mDataSize);
    return getBinLength();
}

uint32_t ImageJPEG::fromBin(const unsigned char* data, uint32_t length)
{
    // Clearing first means a throw below leaves the container empty.
    clear();
    if (data == nullptr || length < 4)
        throw zutl::Exception(zusl::kFromBinFailed);
    const uint32_t n = zusl::getU32(data);
    // An empty record answers 4, which is getBinLength() after clear.
    if (n == 0) {
        clear();
        return getBinLength();
    }
    // Written as a subtraction because length is at least 4 here, whereas 4 + n could wrap; length
    // 10 with n 7 gives 7 > 6 and throws.
    if (n > length - 4)
        throw zutl::Exception(zusl::kFromBinFailed);
    unsigned char* copy = copyBytes(data + 4, n);
    // Running out of memory answers 0 instead of throwing.
    if (copy == nullptr)
        return 0;
    // From here init owns the copy and frees it itself when it refuses.
    return init(copy, n, true) ? getBinLength() : 0;
}

bool ImageJPEG::resize(uint32_t, uint32_t) { return false; }

void ImageJPEG::clear()
{
    // Adopted bytes stay the caller's and are only forgotten.
    if (mOwned)
        delete[] mData;
    mData = nullptr;
    mDataSize = 0;
    mOwned = false;
    mWidth = 0;
    mHeight = 0;
}

bool ImageJPEG::write(const char* path) const
{
    std::FILE* f = path != nullptr ? std::fopen(path, "wb") : nullptr;
    if (f == nullptr)
        return false;
    if (mDataSize != 0)
        std::fwrite(mData, 1, mDataSize, f);
    std::fclose(f);
    return true;
}

bool ImageJPEG::fromData(const unsigned char* bytes, uint32_t size)
{
    if (bytes == nullptr && size != 0)
        return false;
    unsigned char* copy = copyBytes(bytes, size);
    if (copy == nullptr)
        return false;
    // The copy is made before clearing, so passing this container's own getData() still works.
    clear();
    return init(copy, size, true);
}

bool ImageJPEG::load(const char* path)
{
    std::FILE* f = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (f == nullptr)
        return false;
    struct stat st;
    // The limit keeps getBinLength(), size plus 4, within 32 bits.
    if (fstat(fileno(f), &st) != 0 || st.st_size < 0 || static_cast<uint64_t>(st.st_size) > UINT32_MAX - 4u) {
        std::fclose(f);
        return false;
    }
    const uint32_t size = static_cast<uint32_t>(st.st_size);
    unsigned char* buffer = new (std::nothrow) unsigned char[size == 0 ? 1 : size];
    if (buffer == nullptr) {
        std::fclose(f);
        return false;
    }
    // A short read hands over only the bytes that arrived.
    const size_t got = size != 0 ? std::fread(buffer, 1, size, f) : 0;
    std::fclose(f);
    // init takes ownership of the buffer, freeing it when refused.
    return init(buffer, static_cast<uint32_t>(got), true);
}

}  // namespace zuil
