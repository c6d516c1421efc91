// zusl::RecordAssembler: gathers the bytes of one incoming record (the
// 8-byte header of zusl_IOStream.h and its payload) as they arrive, in
// pieces of any size, and says when the record is whole. A record stream
// over a socket feeds it from recv(); the fuzz target feeds it from memory.
//
// The payload length announced by a header is checked against the cap given
// at construction before anything is allocated: a larger announcement puts
// the assembler in the "too large" state for good, and its buffer never
// grows for it. Within the cap the payload buffer is sized once per record
// to the announced length (it only grows, and is reused by later records),
// so each payload byte is copied exactly once, into that buffer.
//
// A plain value without a lock: one thread feeds and reads it at a time.
#pragma once

#include <cstdint>

namespace zusl {

class RecordAssembler {
public:
    // The largest payload accepted, in bytes; clamped so that the record's
    // whole length (header + payload) fits 32 bits.
    explicit RecordAssembler(uint32_t maxPayload);
    ~RecordAssembler();

    RecordAssembler(const RecordAssembler&) = delete;
    RecordAssembler& operator=(const RecordAssembler&) = delete;

    // The bytes still missing from the current piece (header, then payload);
    // 0 when the record is whole or too large.
    uint32_t wanted() const;
    // Where those bytes go; null when none are wanted.
    unsigned char* writePosition();
    // Counts n bytes (at most wanted()) written at writePosition(); a header
    // completed by them is checked against the cap.
    void commit(uint32_t n);
    // Copies up to wanted() bytes from data and commits them; answers how
    // many it took (0 once the record is whole or too large).
    uint32_t feed(const unsigned char* data, uint32_t n);

    // Whether any byte of the current record has arrived.
    bool hasStarted() const { return mHeaderFill > 0; }
    // Whether at least the two bytes of the type id have arrived.
    bool hasType() const { return mHeaderFill >= 2; }
    bool hasHeader() const { return mHeaderFill == kHeader; }
    bool isWhole() const { return hasHeader() && !mTooLarge && mPayloadFill == mPayloadLength; }
    // The header announced more than the cap.
    bool isTooLarge() const { return mTooLarge; }

    // The record's type id (needs hasType()), payload length and payload
    // (need hasHeader()). The payload stays valid until the next commit().
    uint16_t type() const;
    uint32_t payloadLength() const { return mPayloadLength; }
    const unsigned char* payload() const { return mBuffer; }
    // Header and payload length of the whole record.
    uint32_t recordLength() const { return kHeader + mPayloadLength; }

    // Starts the next record; the buffer is kept. Not after "too large".
    void next();
    // Bytes held by the payload buffer.
    uint32_t capacity() const { return mCapacity; }
    uint32_t maxPayload() const { return mMaxPayload; }

private:
    static const uint32_t kHeader = 8;

    uint32_t mMaxPayload;
    unsigned char mHeader[kHeader];
    uint32_t mHeaderFill;
    uint32_t mPayloadLength;
    uint32_t mPayloadFill;
    bool mTooLarge;
    unsigned char* mBuffer;
    uint32_t mCapacity;
};

}  // namespace zusl
