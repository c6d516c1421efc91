/*
 * The header goes into a fixed 8-byte array. Once it is full, commit reads the payload length from
 * bytes 4 to 7, checks it against the cap and sizes the payload buffer before any payload byte is
 * accepted. writePosition, commit and feed all clamp to wanted(), so no single piece crosses from
 * header into payload. feed loops to carry longer input across that boundary.
 */
#include "zusl_RecordAssembler.h"

#include <cstring>
#include <new>

#include "zusl_ByteOrder.h"

namespace zusl {

// With a requested cap of 0xFFFFFFFF, the cap becomes 0xFFFFFFF7, so recordLength() (8 + payload)
// cannot wrap.
RecordAssembler::RecordAssembler(uint32_t maxPayload)
    : mMaxPayload(maxPayload > 0xFFFFFFFFu - kHeader ? 0xFFFFFFFFu - kHeader : maxPayload),
      mHeaderFill(0),
      mPayloadLength(0),
      mPayloadFill(0),
      mTooLarge(false),
      mBuffer(nullptr),
      mCapacity(0)
{
    std::memset(mHeader, 0, sizeof(mHeader));
}

RecordAssembler::~RecordAssembler() { delete[] mBuffer; }

uint32_t RecordAssembler::wanted() const
{
    if (mTooLarge)
        return 0;
    if (mHeaderFill < kHeader)
        return kHeader - mHeaderFill;
    return mPayloadLength - mPayloadFill;
}

unsigned char* RecordAssembler::writePosition()
{
    if (wanted() == 0)
        return nullptr;
    if (mHeaderFill < kHeader)
        return mHeader + mHeaderFill;
    return mBuffer + mPayloadFill;
}

void RecordAssembler::commit(uint32_t n)
{
    const uint32_t w = wanted();
    if (n > w)
        n = w;
    if (n == 0)
        return;
    if (mHeaderFill < kHeader) {
        mHeaderFill += n;
        if (mHeaderFill < kHeader)
            return;
        const uint32_t length = getU32(mHeader + 4);
        if (length > mMaxPayload) {
            mTooLarge = true;
            return;
        }
        // The buffer only grows: a 100-byte record after a 1000-byte one reuses the capacity of
        // 1000, and a zero length allocates nothing and is whole at once.
        if (length > mCapacity) {
            // Sized once to the announced length, which the cap bounds.
            unsigned char* grown = new unsigned char[length];
            delete[] mBuffer;
            mBuffer = grown;
            mCapacity = length;
        }
        mPayloadLength = length;
        mPayloadFill = 0;
        return;
    }
    mPayloadFill += n;
}

uint32_t RecordAssembler::feed(const unsigned char* data, uint32_t n)
{
    uint32_t taken = 0;
    while (taken < n) {
        const uint32_t w = wanted();
        if (w == 0)
            break;
        const uint32_t piece = n - taken < w ? n - taken : w;
        std::memcpy(writePosition(), data + taken, piece);
        commit(piece);
        taken += piece;
    }
    return taken;
}

uint16_t RecordAssembler::type() const { return getU16(mHeader); }

void RecordAssembler::next()
{
    // The oversized payload was never consumed, so the bytes that follow cannot be taken for the
    // next header; the state stays final.
    if (mTooLarge)
        return;
    mHeaderFill = 0;
    mPayloadLength = 0;
    mPayloadFill = 0;
}

}  // namespace zusl
