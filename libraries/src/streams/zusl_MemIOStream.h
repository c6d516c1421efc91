// zusl::MemIOStream: a growable in-memory buffer of records (the framing of
// zusl_IOStream.h) that is at the same time a serialisable value (type id 6,
// "zusl_MemIOStream"). Its binary form is u32 N, the count of unread bytes,
// then those N bytes; it has no XML form.
//
// The stream owns one byte array; copies own separate arrays. Records are
// appended at the write position and consumed at the read position; the
// unread bytes between them are always whole records, except between
// getWriteBuffer() and a successful validate(). Every reader bounds each
// header's length by the bytes actually stored, so a broken length is
// reported instead of read past. A write whose toBin() raises or answers a
// length other than the announced one leaves no part of the record behind.
// Growth doubles the capacity and adds the need; it is computed in 64 bits
// and a size beyond the 32-bit range raises std::bad_alloc.
//
// No lock: one thread uses a stream at a time.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "zusl_IOStream.h"
#include "zusl_Serializable.h"

namespace zusl {

class MemIOStream : public Serializable, public IOStream {
public:
    // An empty stream; a capacity above 0 allocates that many bytes, 0 leaves
    // it without a buffer until the first write.
    explicit MemIOStream(const uint32_t& capacity = 0);
    // An empty stream filled by setBuffer(); raises what setBuffer raises.
    MemIOStream(const unsigned char* bytes, const uint32_t& length);
    // A new array of the source's capacity holding its unread bytes.
    MemIOStream(const MemIOStream& other);
    MemIOStream& operator=(const MemIOStream& other);
    ~MemIOStream() override;

    // Serializable
    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    // Not supported: raises.
    std::string toXML(const char* tag) const override;
    // Not supported: raises.
    bool fromXML(const char* xml) override;
    // 4 + the unread bytes.
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    // Takes N from the first 4 bytes and setBuffer()s the N bytes behind
    // them; answers 4 + N. Fewer than 4 + N bytes raise "zusl::Serializable::
    // fromBin() - Failed!" and leave the stream unchanged; bytes that are not
    // whole records raise and leave it empty.
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

    // OStream
    void flush() override;
    // Writes an EndOfFile record; answers 8.
    uint32_t close() override;
    // Appends object as one record; answers 8 + L.
    uint32_t write(const Serializable& object) override;
    OStream& operator<<(const Serializable& object) override;
    // Moves the source's next whole record into this stream.
    OStream& operator<<(IStream& source) override;

    // IStream
    // 1 (EndOfFile) when empty; raises with 1 to 7 unread bytes.
    uint16_t getNextType() const override;
    // True when the next records are whole and each has the type id of the
    // object named for it (a null pointer accepts any type); reads nothing.
    // Raises with fewer than 8 unread bytes.
    virtual bool checkTypes(std::initializer_list<Serializable*> objects) const;
    bool isEmpty() const override;
    // Reads the next record into object and moves past it; answers 8 + L.
    // On any failure it raises and the read position stays.
    uint32_t read(Serializable& object) override;
    // As read(), but the read position stays.
    virtual uint32_t peek(Serializable& object) const;
    // Fills the objects from the next records (a null pointer skips its
    // record) without moving the read position; answers the bytes those
    // records span, or 0 when fewer records are whole than objects named.
    virtual uint32_t peek(std::initializer_list<Serializable*> objects) const;
    // Whole records between the read and the write position.
    virtual uint32_t count() const;
    // Drops the next record; answers 8 + L.
    uint32_t skip() override;
    IStream& operator>>(Serializable& object) override;
    // Not supported by the in-memory stream: raises.
    bool readNextObject(unsigned char*& data, uint32_t& length) override;

    // Direct buffer access.
    // The unread bytes; null and 0 when the stream is empty.
    void getBuffer(const unsigned char*& data, uint32_t& length) const;
    // Makes room for n bytes at the write end, points data at them and moves
    // the write position past them. The unread bytes are whole records again
    // only once validate() answered true.
    void getWriteBuffer(unsigned char*& data, uint32_t n);
    // Moves the write position back to data + written when that lies between
    // the read and the write position; otherwise changes nothing.
    void finalizeBuffer(unsigned char*& data, uint32_t written);
    // True when the record headers, walked from the read position, end
    // exactly at the write position (an empty stream is valid).
    bool validate() const;

    // Buffer management.
    uint32_t capacity() const;
    // The unread bytes.
    uint32_t size() const;
    // Empties the stream; the capacity stays.
    void clear();
    // Frees the array.
    void purge();
    // Grows the array to exactly n bytes when it is smaller.
    void reserve(const uint32_t& n);
    // Makes room for n more bytes at the write end; answers true.
    bool checkBuff(const uint32_t& n);
    // Moves the unread bytes to the start of the array.
    void defrag();
    // Replaces the content with a copy of length bytes (which may lie in this
    // stream's own array). Bytes that are not whole records raise
    // "setBuffer() - resulting memory is not valid." and leave the stream empty.
    void setBuffer(const unsigned char* bytes, const uint32_t& length);
    // Replaces the file with the unread bytes; false on failure.
    bool save(const char* path) const;
    // Replaces the content with the file's bytes; true when they are whole
    // records. False when the file cannot be read (content unchanged when it
    // does not open) or is not whole records (the stream is then empty).
    bool load(const char* path);

private:
    // Room for n more bytes at the write end: grows or compacts.
    void makeRoom(uint64_t n);
    // Replaces the array by one of exactly n bytes holding the unread bytes.
    void reallocate(uint64_t n);
    // Whether the records from pos end exactly at the write position.
    bool wholeRecordsFrom(uint32_t pos) const;
    uint32_t unread() const { return mWrite - mRead; }

    unsigned char* mBuffer;
    uint32_t mCapacity;
    uint32_t mRead;   // offset of the next record to read
    uint32_t mWrite;  // offset where the next record is written
};

}  // namespace zusl
