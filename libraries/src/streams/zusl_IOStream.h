// zusl::IStream, zusl::OStream, zusl::IOStream: the two faces of a record
// stream and their union. Every stream carries the same record framing,
// little-endian and unpadded:
//   u16 type id (low 16 bits of getTypeId), u16 0, u32 payload length L
//   (the object's getBinLength), then the L payload bytes (its toBin).
// An EndOfFile record (type 1, no payload) ends a conversation.
//
// A stream object has no lock: one thread uses it at a time. Streams are
// shared as zutl::SmartPtr<zusl::IOStream>, which shares ownership, not
// access.
#pragma once

#include <cstdint>

#include "zusl_Serializable.h"

namespace zusl {

// Bytes of a record header.
constexpr uint32_t RECORD_HEADER_LENGTH = 8;

class IStream {
public:
    virtual ~IStream();

    // Polls isEmpty() every millisecond until a record is waiting (true) or ms
    // milliseconds have passed (false). 0xFFFFFFFF waits without limit; 0
    // answers false at once, even when a record is waiting.
    virtual bool wait(uint32_t ms) const;
    // Type id of the next record.
    virtual uint16_t getNextType() const = 0;
    // False when empty, else whether the next record is an EndOfFile.
    virtual bool isEOF() const;
    // True when no record is waiting.
    virtual bool isEmpty() const = 0;
    // Reads the next record into object; answers the bytes consumed.
    virtual uint32_t read(Serializable& object) = 0;
    // Drops the next record; answers the bytes dropped.
    virtual uint32_t skip() = 0;
    virtual IStream& operator>>(Serializable& object) = 0;
    // Hands out the next whole record, header included, in a new array that
    // the caller frees with delete[]; true when it did.
    virtual bool readNextObject(unsigned char*& data, uint32_t& length) = 0;
};

class OStream {
public:
    virtual ~OStream();

    virtual void flush() = 0;
    // Ends the output side.
    virtual uint32_t close() = 0;
    // Appends object as one record; answers the bytes added.
    virtual uint32_t write(const Serializable& object) = 0;
    virtual OStream& operator<<(const Serializable& object) = 0;
    // Moves the source's next whole record into this stream.
    virtual OStream& operator<<(IStream& source) = 0;
    // The source's readNextObject.
    virtual bool getNextObject(IStream& source, unsigned char*& data, uint32_t& length);
};

class IOStream : public IStream, public OStream {};

}  // namespace zusl
