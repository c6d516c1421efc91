/*
 * Keeps records in one growable byte array between a read offset and a write offset: writers
 * append framed records at mWrite, readers consume from mRead, and the bytes before mRead are dead
 * space that defrag or reallocate reclaims. makeRoom is the one growth path for write, record
 * copying and getWriteBuffer; it either grows the array, capped at MAX_BLOCK_LENGTH, or slides the
 * unread bytes to the front. Readers check each header's length against the bytes left before they
 * touch a payload. setBuffer and load accept only bytes that split exactly into whole records. As
 * a serialisable value, the stream is its unread bytes after a 4-byte length.
 */
#include "zusl_MemIOStream.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "zusl_ByteBlock.h"
#include "zusl_ByteOrder.h"
#include "zusl_EndOfFile.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"
#include "zutl_ReplaceFile.h"
#include "zutl_WholeFile.h"

namespace zusl {

namespace {

const char* const kPath = "../../../../../libraries/src/streams/zusl_MemIOStream";
const char* const kClass = "zusl::MemIOStream";

// Each message names a fixed line, so that its text stays the same when this
// file is edited.
#define MEM_THROW(line, text) ZU_THROW_LOCATED(kPath, (line), kClass, (text))

struct Header {
    uint16_t type;
    uint32_t length;
};

// Takes the type from bytes 0-1 and the payload length from bytes 4-7; the caller must already
// know that 8 bytes are there.
Header headerAt(const unsigned char* p) { return Header{getU16(p), getU32(p + 4)}; }

// Reads a record's payload into object. What its reader raises becomes the
// located message "<method> - <its text>" at errorLine, anything else
// "<method> - could not read object" at otherLine.
void readPayload(Serializable& object, const unsigned char* payload, uint32_t length, const char* method, int errorLine,
                 int otherLine)
{
    // Both handlers raise a located message, so a payload failure always reaches the caller with
    // the reading method's name in front.
    try {
        object.fromBin(payload, length);
    } catch (const std::exception& e) {
        MEM_THROW(errorLine, std::string(method) + " - " + e.what());
    } catch (...) {
        MEM_THROW(otherLine, std::string(method) + " - could not read object");
    }
}

// Walks one record per object from pos (more than a header before write):
// each must end at or before write, and each but the last must leave more
// than a header after it. visit(object, pos, header) sees each record and
// answers whether to go on. Answers where the last record ends, or 0 when
// the walk stopped or failed.
template <class Visit>
uint32_t walkRecords(const unsigned char* buffer, uint32_t pos, uint32_t write,
                     std::initializer_list<Serializable*> objects, Visit visit)
{
    size_t seen = 0;
    for (Serializable* object : objects) {
        const Header h = headerAt(buffer + pos);
        // The subtraction cannot wrap, because each caller makes sure pos leaves more than a
        // header before write. A payload that reaches exactly to write is allowed.
        if (h.length > write - pos - RECORD_HEADER_LENGTH)
            return 0;
        if (!visit(object, pos, h))
            return 0;
        const uint32_t end = pos + RECORD_HEADER_LENGTH + h.length;
        // The final record may end exactly at write; only a record that another follows needs room
        // after it.
        if (++seen == objects.size())
            return end;
        // The next header must end before the write position.
        if (write - end <= RECORD_HEADER_LENGTH)
            return 0;
        pos = end;
    }
    // Reached only for an empty list, which both callers rule out beforehand.
    return 0;
}

}  // namespace

MemIOStream::MemIOStream(const uint32_t& capacity) : mBuffer(nullptr), mCapacity(0), mRead(0), mWrite(0)
{
    // With capacity 0, mBuffer stays null until the first write allocates it through makeRoom.
    if (capacity > 0)
        reallocate(capacity);
}

MemIOStream::MemIOStream(const unsigned char* bytes, const uint32_t& length)
    : mBuffer(nullptr), mCapacity(0), mRead(0), mWrite(0)
{
    try {
        setBuffer(bytes, length);
    } catch (...) {
        delete[] mBuffer;  // no destructor runs for a constructor that raised
        throw;
    }
}

MemIOStream::MemIOStream(const MemIOStream& other)
    : Serializable(other), IOStream(other), mBuffer(nullptr), mCapacity(0), mRead(0), mWrite(0)
{
    // Assigned from the empty state: no array for a source without one, else
    // one of its capacity holding its unread bytes.
    *this = other;
}

MemIOStream& MemIOStream::operator=(const MemIOStream& other)
{
    if (this == &other)
        return *this;
    // A source without an array makes this stream release its own as well.
    if (!other.mBuffer) {
        purge();
        return *this;
    }
    if (mCapacity != other.mCapacity) {
        // Allocates before freeing, so if new throws, this stream keeps its old array and content.
        unsigned char* fresh = new unsigned char[other.mCapacity];
        delete[] mBuffer;
        mBuffer = fresh;
        mCapacity = other.mCapacity;
    }
    // Copies only the unread bytes, packed at offset 0, so a copy never carries the source's
    // consumed space.
    const uint32_t n = other.unread();
    if (n > 0)
        std::memcpy(mBuffer, other.mBuffer + other.mRead, n);
    mRead = 0;
    mWrite = n;
    return *this;
}

MemIOStream::~MemIOStream() { delete[] mBuffer; }

// ---------------------------------------------------------------- Serializable

uint32_t MemIOStream::getTypeId() const { return TypeIds::MemIOStream; }

std::string MemIOStream::getTypeName() const { return "zusl_MemIOStream"; }

std::string MemIOStream::toXML() const { return toXML(getTypeName().c_str()); }

std::string MemIOStream::toXML(const char*) const { MEM_THROW(685, "toXML() - not implemented"); }

bool MemIOStream::fromXML(const char*) { MEM_THROW(694, "fromXML() - not implemented"); }

// 4 bytes for the block length plus the unread bytes; consumed bytes are not part of the value.
uint32_t MemIOStream::getBinLength() const { return 4 + unread(); }

uint32_t MemIOStream::toBin(unsigned char* out) const
{
    return putBlockForm(out, mBuffer ? mBuffer + mRead : nullptr, unread());
}

uint32_t MemIOStream::fromBin(const unsigned char* data, uint32_t length)
{
    // n is the payload length after the 4-byte field; setBuffer copies those n bytes and raises if
    // they do not split into whole records.
    const uint32_t n = readBlockFormLength(data, length);
    setBuffer(data + 4, n);
    return 4 + n;
}

// ---------------------------------------------------------------- writing

void MemIOStream::flush() {}

// An EndOfFile record is 8 header bytes and no payload, so close answers 8.
uint32_t MemIOStream::close() { return write(EndOfFile()); }

uint32_t MemIOStream::write(const Serializable& object)
{
    // The promised length goes into the header first and is checked against what toBin actually
    // wrote, so a mismatch between getBinLength and toBin is caught.
    const uint32_t length = object.getBinLength();
    // The 64-bit sum cannot wrap for a length near 4 GiB before makeRoom checks it against
    // MAX_BLOCK_LENGTH.
    const uint64_t need = RECORD_HEADER_LENGTH + static_cast<uint64_t>(length);
    makeRoom(need);
    unsigned char* at = mBuffer + mWrite;
    // The header holds only the low 16 bits of the type id.
    putU16(at, static_cast<uint16_t>(object.getTypeId()));
    putU16(at + 2, 0);
    putU32(at + 4, length);
    // The write position moves only once the whole record is in place.
    uint32_t written = 0;
    try {
        written = object.toBin(at + RECORD_HEADER_LENGTH);
    } catch (...) {
        MEM_THROW(262, "couldn't convert object to binary data");
    }
    // mWrite has not moved, so the next write overwrites the partly written bytes.
    if (written != length)
        MEM_THROW(262, "couldn't convert object to binary data");
    mWrite += static_cast<uint32_t>(need);
    return static_cast<uint32_t>(need);
}

OStream& MemIOStream::operator<<(const Serializable& object)
{
    write(object);
    return *this;
}

OStream& MemIOStream::operator<<(IStream& source)
{
    unsigned char* data = nullptr;
    uint32_t length = 0;
    // A source with nothing to hand out leaves this stream unchanged.
    if (!getNextObject(source, data, length))
        return *this;
    // Owns the handed-out array from here on, so it is freed on every exit, including the throw
    // below.
    std::unique_ptr<unsigned char[]> record(data);
    // The record must be exactly one whole record: a header present and a length field covering
    // precisely the bytes after it.
    if (!data || length < RECORD_HEADER_LENGTH || headerAt(data).length != length - RECORD_HEADER_LENGTH)
        MEM_THROW(174, "operator<<() - the source handed out a broken record");
    makeRoom(length);
    std::memcpy(mBuffer + mWrite, data, length);
    mWrite += length;
    return *this;
}

// ---------------------------------------------------------------- reading

uint16_t MemIOStream::getNextType() const
{
    // An empty stream answers the EndOfFile type instead of raising.
    if (isEmpty())
        return static_cast<uint16_t>(TypeIds::EndOfFile);
    // Between 1 and 7 unread bytes: a header cut short.
    if (unread() < RECORD_HEADER_LENGTH)
        MEM_THROW(294, "getNextType() - no data");
    return getU16(mBuffer + mRead);
}

bool MemIOStream::checkTypes(std::initializer_list<Serializable*> objects) const
{
    if (unread() < RECORD_HEADER_LENGTH)
        MEM_THROW(313, "checkTypes() - no data");
    if (objects.size() == 0)
        return true;
    // walkRecords needs more than a header of unread bytes, so exactly one header answers false.
    if (unread() == RECORD_HEADER_LENGTH)
        return false;
    return walkRecords(mBuffer, mRead, mWrite, objects, [](const Serializable* object, uint32_t, const Header& h) {
               // A null entry matches any type and lets the caller pass over that position.
               return !object || object->getTypeId() == h.type;
           }) != 0;
}

bool MemIOStream::isEmpty() const { return mRead == mWrite; }

uint32_t MemIOStream::read(Serializable& object)
{
    // EndOfFile has no payload to read, so it is refused even when it is the next record.
    if (object.getTypeId() == TypeIds::EndOfFile)
        MEM_THROW(340, "read() - trying to read EOF");
    // On an empty stream getNextType answers EndOfFile, which the check above rules out for
    // object, so an empty stream raises the mismatch.
    if (getNextType() != object.getTypeId())
        MEM_THROW(341, "read() - type mismatch");
    const Header h = headerAt(mBuffer + mRead);
    // Checks the claimed length against the stored bytes before reading, so a corrupt header
    // cannot send fromBin past mWrite.
    if (h.length > unread() - RECORD_HEADER_LENGTH)
        MEM_THROW(228, "read() - record runs past the stored bytes");
    readPayload(object, mBuffer + mRead + RECORD_HEADER_LENGTH, h.length, "read()", 354, 359);
    const uint32_t used = RECORD_HEADER_LENGTH + h.length;
    // mRead moves only after the payload was read; a failing read leaves the record in place.
    mRead += used;
    return used;
}

uint32_t MemIOStream::peek(Serializable& object) const
{
    if (object.getTypeId() == TypeIds::EndOfFile)
        MEM_THROW(374, "peek() - trying to read EOF");
    const uint16_t next = getNextType();
    if (next != object.getTypeId())
        MEM_THROW(376, "peek() - type mismatch " + std::to_string(next) +
                           " != " + std::to_string(static_cast<int>(object.getTypeId())));
    const Header h = headerAt(mBuffer + mRead);
    if (h.length > unread() - RECORD_HEADER_LENGTH)
        MEM_THROW(251, "peek() - record runs past the stored bytes");
    readPayload(object, mBuffer + mRead + RECORD_HEADER_LENGTH, h.length, "peek()", 389, 394);
    // Same checks and reading as read, but mRead stays, so the same record can be read again.
    return RECORD_HEADER_LENGTH + h.length;
}

uint32_t MemIOStream::peek(std::initializer_list<Serializable*> objects) const
{
    // More than a header of unread bytes is the precondition that walkRecords relies on.
    if (objects.size() == 0 || unread() <= RECORD_HEADER_LENGTH)
        return 0;
    const uint32_t end =
        walkRecords(mBuffer, mRead, mWrite, objects, [this](Serializable* object, uint32_t pos, const Header& h) {
            if (object) {
                if (object->getTypeId() == TypeIds::EndOfFile)
                    MEM_THROW(423, "peek() - trying to read EOF");
                if (object->getTypeId() != h.type)
                    MEM_THROW(424, "peek() - type mismatch");
                readPayload(*object, mBuffer + pos + RECORD_HEADER_LENGTH, h.length, "peek()", 433, 438);
            }
            return true;
        });
    // Answers the bytes from mRead to the end of the last record walked, or 0. Objects filled
    // before a failing record keep their new values.
    return end == 0 ? 0 : end - mRead;
}

uint32_t MemIOStream::count() const
{
    uint32_t records = 0;
    uint32_t pos = mRead;
    // Counts whole records from mRead and stops at the first whose payload runs past mWrite, so
    // trailing partial bytes are not counted.
    while (mWrite - pos >= RECORD_HEADER_LENGTH) {
        const Header h = headerAt(mBuffer + pos);
        if (h.length > mWrite - pos - RECORD_HEADER_LENGTH)
            break;
        pos += RECORD_HEADER_LENGTH + h.length;
        ++records;
    }
    return records;
}

uint32_t MemIOStream::skip()
{
    if (unread() < RECORD_HEADER_LENGTH)
        MEM_THROW(485, "skip() - no data");
    const Header h = headerAt(mBuffer + mRead);
    if (h.length > unread() - RECORD_HEADER_LENGTH)
        MEM_THROW(316, "skip() - record runs past the stored bytes");
    const uint32_t used = RECORD_HEADER_LENGTH + h.length;
    mRead += used;
    return used;
}

IStream& MemIOStream::operator>>(Serializable& object)
{
    read(object);
    return *this;
}

bool MemIOStream::readNextObject(unsigned char*&, uint32_t&) { MEM_THROW(704, "readNextObject() - not implemented"); }

// ---------------------------------------------------------------- direct access

void MemIOStream::getBuffer(const unsigned char*& data, uint32_t& length) const
{
    // An empty stream hands out a null pointer and 0, even when an array exists.
    if (!mBuffer || isEmpty()) {
        data = nullptr;
        length = 0;
        return;
    }
    data = mBuffer + mRead;
    length = unread();
}

void MemIOStream::getWriteBuffer(unsigned char*& data, uint32_t n)
{
    // Reserves n bytes at mWrite and moves mWrite at once; the caller fills them and may shrink
    // the reservation with finalizeBuffer.
    makeRoom(n);
    data = mBuffer ? mBuffer + mWrite : nullptr;
    mWrite += n;
}

void MemIOStream::finalizeBuffer(unsigned char*& data, uint32_t written)
{
    if (!mBuffer || !data)
        return;
    // Compare addresses as numbers: data may point anywhere.
    const uintptr_t p = reinterpret_cast<uintptr_t>(data);
    const uintptr_t start = reinterpret_cast<uintptr_t>(mBuffer);
    // Only a pointer inside the unread area counts. For example, with mRead 0, mWrite 100 and data
    // at offset 90, written 4 sets mWrite to 94.
    if (p < start + mRead || p >= start + mWrite)
        return;
    const uint32_t offset = static_cast<uint32_t>(p - start);
    // Never grows the stream: written at or beyond the bytes after data leaves mWrite unchanged.
    if (written >= mWrite - offset)
        return;
    mWrite = offset + written;
}

bool MemIOStream::validate() const { return wholeRecordsFrom(mRead); }

bool MemIOStream::wholeRecordsFrom(uint32_t pos) const
{
    // True only when the bytes from pos split exactly into records; an empty range is true, and a
    // short header or a payload past mWrite is false.
    while (pos != mWrite) {
        if (mWrite - pos < RECORD_HEADER_LENGTH)
            return false;
        const Header h = headerAt(mBuffer + pos);
        if (h.length > mWrite - pos - RECORD_HEADER_LENGTH)
            return false;
        pos += RECORD_HEADER_LENGTH + h.length;
    }
    return true;
}

// ---------------------------------------------------------------- buffer management

uint32_t MemIOStream::capacity() const { return mCapacity; }

uint32_t MemIOStream::size() const { return unread(); }

void MemIOStream::clear()
{
    // Keeps the array and its capacity; only the offsets reset.
    mRead = 0;
    mWrite = 0;
}

void MemIOStream::purge()
{
    delete[] mBuffer;
    mBuffer = nullptr;
    mCapacity = 0;
    mRead = 0;
    mWrite = 0;
}

void MemIOStream::reserve(const uint32_t& n)
{
    if (mCapacity < n)
        reallocate(n);
}

bool MemIOStream::checkBuff(const uint32_t& n)
{
    // Answers true whenever makeRoom returns; failure shows up as an exception instead.
    makeRoom(n);
    return true;
}

void MemIOStream::defrag()
{
    if (!mBuffer || mRead == 0)
        return;
    const uint32_t n = unread();
    // memmove, because the unread bytes may overlap their new place.
    std::memmove(mBuffer, mBuffer + mRead, n);
    mRead = 0;
    mWrite = n;
}

void MemIOStream::setBuffer(const unsigned char* bytes, const uint32_t& length)
{
    mRead = 0;
    mWrite = 0;
    // Null or empty input leaves an empty stream that keeps its array.
    if (!bytes || length == 0)
        return;
    copyIntoBlock(mBuffer, mCapacity, bytes, length);
    mWrite = length;
    if (!wholeRecordsFrom(0)) {
        // mWrite is reset before raising, so the stream is left empty rather than holding bytes
        // that do not form whole records.
        mWrite = 0;
        MEM_THROW(643, "setBuffer() - resulting memory is not valid.");
    }
}

bool MemIOStream::save(const char* path) const
{
    if (!path)
        return false;
    // Gives replaceFile a non-null pointer with length 0 when the stream has no array.
    static const unsigned char kNothing = 0;
    return zutl::replaceFile(path, mBuffer ? mBuffer + mRead : &kNothing, unread());
}

bool MemIOStream::load(const char* path)
{
    zutl::WholeFile file;
    if (!file.open(path, MAX_BLOCK_LENGTH))
        return false;
    const uint32_t length = file.size();
    mRead = 0;
    mWrite = 0;
    // The array is replaced only when it is too small; the old content is dropped either way,
    // since both offsets were reset.
    if (mCapacity < length) {
        delete[] mBuffer;
        mBuffer = nullptr;
        mCapacity = 0;
        mBuffer = new unsigned char[length];
        mCapacity = length;
    }
    // On a failed read the stream stays empty, because mWrite is still 0.
    if (!file.readInto(mBuffer))
        return false;
    mWrite = length;
    // A file that does not split into whole records is rejected and the stream is left empty.
    if (!wholeRecordsFrom(0)) {
        mWrite = 0;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- growth

void MemIOStream::makeRoom(uint64_t n)
{
    const uint64_t used = unread();
    // Growth is judged on unread bytes, since reallocate packs them to offset 0. For example,
    // capacity 64 with 40 unread and n 30 needs 70, so the array grows to 2*64+30 = 158, capped at
    // MAX_BLOCK_LENGTH.
    if (mCapacity < used + n) {
        if (used + n > MAX_BLOCK_LENGTH)
            throw std::bad_alloc();
        uint64_t grown = 2 * static_cast<uint64_t>(mCapacity) + n;
        if (grown > MAX_BLOCK_LENGTH)
            grown = MAX_BLOCK_LENGTH;
        reallocate(grown);
    } else if (mCapacity - mWrite < n && mBuffer && mRead != 0) {
        defrag();
    }
}

void MemIOStream::reallocate(uint64_t n)
{
    // Allocated before the old array is freed, so if allocateBlock throws, the stream keeps its
    // old array and content.
    unsigned char* fresh = allocateBlock(n);
    const uint32_t used = unread();
    if (used > 0)
        std::memcpy(fresh, mBuffer + mRead, used);
    delete[] mBuffer;
    mBuffer = fresh;
    mCapacity = static_cast<uint32_t>(n);
    mRead = 0;
    mWrite = used;
}

}  // namespace zusl
