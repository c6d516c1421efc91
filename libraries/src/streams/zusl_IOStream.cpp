/*
 * Supplies the shared defaults of the stream interfaces: a polling wait and an end-of-conversation
 * test for readers, and a pass-through that lets a writer pull a whole raw record from any reader.
 */
#include "zusl_IOStream.h"

#include "zu_cstring.h"
#include "zusl_TypeIds.h"
#include "zust_Wait.h"

namespace zusl {

namespace {
const uint32_t kWaitForever = 0xFFFFFFFFu;
}

IStream::~IStream() = default;

bool IStream::wait(uint32_t ms) const
{
    const uint32_t start = zu_tickcount();
    if (ms == kWaitForever) {
        while (isEmpty())
            zust::Wait(1);
        return true;
    }
    for (;;) {
        // The unsigned subtraction keeps the elapsed time right even when the tick counter wraps
        // past zero.
        if (static_cast<uint32_t>(zu_tickcount() - start) >= ms)
            return false;
        if (!isEmpty())
            return true;
        zust::Wait(1);
    }
}

bool IStream::isEOF() const
{
    if (isEmpty())
        return false;
    return getNextType() == TypeIds::EndOfFile;
}

OStream::~OStream() = default;

bool OStream::getNextObject(IStream& source, unsigned char*& data, uint32_t& length)
{
    return source.readNextObject(data, length);
}

}  // namespace zusl
