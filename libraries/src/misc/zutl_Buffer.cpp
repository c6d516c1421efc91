/*
 * Implements Buffer on one block from zusl::allocateBlock, described by mData, mLength and
 * mCapacity. Content comes in through set, append, resize, fromString, fromBin and fromFile; the
 * block is enlarged in grow, in append and in fromString. The conversions hand the work to
 * zucl::base64, the zusl block-form helpers, replaceFile and WholeFile.
 */
#include "zutl_Buffer.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "zucl_Base64.h"
#include "zusl_ByteBlock.h"
#include "zusl_TypeIds.h"
#include "zutl_ReplaceFile.h"
#include "zutl_WholeFile.h"
#include "zuxml_DomIterator.h"

namespace zutl {

Buffer::Buffer() : mData(nullptr), mLength(0), mCapacity(0) {}

Buffer::Buffer(uint32_t capacity) : mData(nullptr), mLength(0), mCapacity(0)
{
    if (capacity > 0) {
        mData = zusl::allocateBlock(capacity);
        mCapacity = capacity;
    }
}

Buffer::Buffer(const unsigned char* bytes, uint32_t n) : mData(nullptr), mLength(0), mCapacity(0) { set(bytes, n); }

Buffer::Buffer(const Buffer& other) : zusl::Serializable(), mData(nullptr), mLength(0), mCapacity(0)
{
    set(other.mData, other.mLength);
}

Buffer& Buffer::operator=(const Buffer& other)
{
    if (this != &other)
        set(other.mData, other.mLength);
    return *this;
}

Buffer::~Buffer() { delete[] mData; }

void Buffer::grow(uint64_t needed)
{
    // grow never shrinks, so resizing to a smaller length keeps the current block.
    if (needed <= mCapacity)
        return;
    unsigned char* fresh = zusl::allocateBlock(needed);
    if (mLength > 0)
        std::memcpy(fresh, mData, mLength);
    delete[] mData;
    mData = fresh;
    mCapacity = static_cast<uint32_t>(needed);
}

unsigned char* Buffer::reserve(uint32_t count, uint32_t offset)
{
    grow(static_cast<uint64_t>(offset) + count);
    // mData is null only when no block was ever made and offset + count is 0.
    return mData ? mData + offset : nullptr;
}

void Buffer::resize(uint32_t n)
{
    grow(n);
    mLength = n;
}

void Buffer::resize(uint32_t n, unsigned char fill)
{
    grow(n);
    mLength = n;
    if (n > 0)
        std::memset(mData, fill, n);
}

uint32_t Buffer::set(const unsigned char* bytes, uint32_t n)
{
    // A null source empties the buffer even when n is non-zero.
    if (n == 0 || !bytes) {
        mLength = 0;
        return 0;
    }
    zusl::copyIntoBlock(mData, mCapacity, bytes, n);
    mLength = n;
    return n;
}

uint32_t Buffer::append(const unsigned char* bytes, uint32_t n)
{
    if (n == 0 || !bytes)
        return mLength;
    // The sum is formed in 64 bits so that it cannot wrap. For example, length 0xFFFFFFF0 plus
    // 0x20 gives 0x100000010 instead of 0x10.
    const uint64_t needed = static_cast<uint64_t>(mLength) + n;
    if (needed > mCapacity) {
        // Keep the old block until the bytes (which may lie in it) are copied.
        unsigned char* fresh = zusl::allocateBlock(needed);
        if (mLength > 0)
            std::memcpy(fresh, mData, mLength);
        std::memcpy(fresh + mLength, bytes, n);
        delete[] mData;
        mData = fresh;
        mCapacity = static_cast<uint32_t>(needed);
    } else {
        // memmove, because the appended bytes may overlap the buffer's own block.
        std::memmove(mData + mLength, bytes, n);
    }
    mLength = static_cast<uint32_t>(needed);
    return mLength;
}

uint32_t Buffer::copy(unsigned char* out) const
{
    if (mLength > 0)
        std::memcpy(out, mData, mLength);
    return mLength;
}

String Buffer::toString() const { return String(zucl::base64::encode(mData, mLength)); }

bool Buffer::fromString(const String& text)
{
    // An empty text keeps the block and only drops the content.
    if (text.empty()) {
        mLength = 0;
        return true;
    }
    if (text.size() > UINT32_MAX)
        return false;
    // A zero bound is refused before any block is allocated.
    const uint32_t size = zucl::base64::decodeSize(static_cast<uint32_t>(text.size()));
    if (size == 0)
        return false;
    // Decoding checks the whole text before it writes, so a failure leaves
    // the content as it was; a new block replaces the old one only on success.
    uint32_t decoded = 0;
    // When the current block is large enough, decode writes straight into it. Otherwise unique_ptr
    // frees the fresh block if decoding fails or throws.
    if (size <= mCapacity) {
        decoded = zucl::base64::decode(mData, text);
    } else {
        std::unique_ptr<unsigned char[]> fresh(zusl::allocateBlock(size));
        decoded = zucl::base64::decode(fresh.get(), text);
        if (decoded != 0) {
            delete[] mData;
            mData = fresh.release();
            mCapacity = size;
        }
    }
    if (decoded == 0)
        return false;
    mLength = decoded;
    return true;
}

String Buffer::rawString() const
{
    if (mLength == 0)
        return String();
    return String(std::string(reinterpret_cast<const char*>(mData), mLength));
}

uint32_t Buffer::getTypeId() const { return zusl::TypeIds::Buffer; }

std::string Buffer::getTypeName() const { return "zutl_Buffer"; }

std::string Buffer::toXML() const { return toXML(getTypeName().c_str()); }

std::string Buffer::toXML(const char* tag) const
{
    if (!tag)
        return std::string();
    return std::string("<") + tag + " encoding=\"base64\">" + toString() + "</" + tag + ">";
}

bool Buffer::fromXML(const char* xml)
{
    zuxml::DomIterator root = zuxml::DomIterator::parse(String(xml));
    // atEnd means the parse produced no element.
    if (root.atEnd())
        return false;
    if (root.hasAttribute("encoding")) {
        if (root.getAttribute("encoding") != "base64")
            return false;
        return fromString(root.getValue());
    }
    // Without an encoding attribute, the element's text bytes are taken as they are.
    const String value = root.getValue();
    set(reinterpret_cast<const unsigned char*>(value.data()), static_cast<uint32_t>(value.size()));
    return true;
}

uint32_t Buffer::getBinLength() const { return mLength + 4; }

uint32_t Buffer::toBin(unsigned char* out) const { return zusl::putBlockForm(out, mData, mLength); }

uint32_t Buffer::fromBin(const unsigned char* data, uint32_t length)
{
    // The content starts after the u32 length prefix. The answer is the number of input bytes
    // consumed.
    const uint32_t n = zusl::readBlockFormLength(data, length);
    set(data + 4, n);
    return n + 4;
}

bool Buffer::toFile(const char* path) const
{
    if (!path)
        return false;
    // kNothing gives replaceFile a non-null address when no block exists; with length 0, no byte
    // is read from it.
    static const unsigned char kNothing = 0;
    return replaceFile(path, mData ? mData : &kNothing, mLength);
}

bool Buffer::fromFile(const char* path)
{
    WholeFile file;
    if (!file.open(path, zusl::MAX_BLOCK_LENGTH))
        return false;
    const uint32_t size = file.size();
    // The block is grown to the file size before reading. If the read fails, the length is reset
    // to 0 so that partly read bytes are not left as content.
    grow(size);
    mLength = size;
    if (!file.readInto(mData)) {
        mLength = 0;
        return false;
    }
    return true;
}

}  // namespace zutl
