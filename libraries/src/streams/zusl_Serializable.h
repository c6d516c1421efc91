// zusl::Serializable: the contract of every value, record and message that is
// stored, put into a record stream or sent to a client. A class gives its
// type id (zusl_TypeIds.h) and name, an XML form and a binary form:
//  - binary forms are little-endian and packed; toBin writes exactly
//    getBinLength() bytes; fromBin reads from at most length bytes, answers
//    the bytes it used and never reads past length;
//  - fromXML reads through zuxml::DomIterator, whose null implementation
//    gives an empty root for every text.
// toFile/fromFile of the base write and read the one-record file form:
//   u16 type id, u32 payload length n, n payload bytes (little-endian).
// An object is written or read by one thread at a time.
#pragma once

#include <cstdint>
#include <string>

namespace zusl {

class Serializable {
public:
    virtual ~Serializable();

    virtual uint32_t getTypeId() const = 0;
    virtual std::string getTypeName() const = 0;
    // The XML form under the type name (toXML(getTypeName().c_str())).
    virtual std::string toXML() const = 0;
    // The object as one element named tag; a null tag gives the empty text.
    virtual std::string toXML(const char* tag) const = 0;
    virtual bool fromXML(const char* xml) = 0;
    virtual uint32_t getBinLength() const = 0;
    // out holds at least getBinLength() bytes; answers the bytes written.
    virtual uint32_t toBin(unsigned char* out) const = 0;
    // Answers the bytes used.
    virtual uint32_t fromBin(const unsigned char* data, uint32_t length) = 0;
    // Replaces the file with a one-record file; false on any failure, and
    // then an existing file is left as it was.
    virtual bool toFile(const char* path) const;
    // True when a record of this type id was read and fromBin used exactly
    // its stored length. The header is read first: a foreign type id, or a
    // stated length beyond the bytes the file holds, answers false before
    // the payload is allocated or read; bytes after the payload are never
    // read. A path that is no regular file (a FIFO, a device) answers false
    // at once. After a false answer past the header checks the object may be
    // partly overwritten.
    virtual bool fromFile(const char* path);
};

// The plain message of short or broken binary input.
extern const char* const kFromBinFailed;  // "zusl::Serializable::fromBin() - Failed!"

}  // namespace zusl
