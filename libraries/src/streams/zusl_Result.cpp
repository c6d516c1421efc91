/*
 * Result is a serializable reply holding a code, the UUID of the command it answers, a message and
 * a list of objects. fillSerializable hands those four members to the base class. waitForResult
 * polls a stream until a Result for a given command arrives, EOF is read or the timeout passes.
 */
#include "zusl_Result.h"

#include "zu_cstring.h"
#include "zusl_TypeIds.h"
#include "zust_Wait.h"

namespace zusl {

namespace {

const char* const kPath = "../../../../../libraries/src/streams/zusl_Result";
const int kLine = 21;
const char* const kClass = "zusl::Result";

}  // namespace

Result::Result() : MemberSerializable(kPath, kLine, kClass), mCode(0), mCommandID(false), mObjects(0) {}

Result::Result(int code, const zutl::String& message)
    : MemberSerializable(kPath, kLine, kClass), mCode(code), mCommandID(false), mMessage(message), mObjects(0)
{
}

Result::Result(const Command& command, int code, const zutl::String& message)
    : MemberSerializable(kPath, kLine, kClass), mCode(code), mCommandID(command.mUUID), mMessage(message), mObjects(0)
{
}

Result::Result(const Result& other)
    : MemberSerializable(kPath, kLine, kClass),
      mCode(other.mCode),
      mCommandID(other.mCommandID),
      mMessage(other.mMessage),
      mObjects(other.mObjects)
{
}

Result& Result::operator=(const Result& other)
{
    // Only the four members are copied; the base keeps what its constructor set.
    mCode = other.mCode;
    mCommandID = other.mCommandID;
    mMessage = other.mMessage;
    mObjects = other.mObjects;
    return *this;
}

Result::~Result() {}

void Result::setResult(const Command& command, int code, const zutl::String& message)
{
    mCommandID = command.mUUID;
    mCode = code;
    mMessage = message;
}

void Result::setCommand(const Command& command) { mCommandID = command.mUUID; }

bool Result::addObject(const Serializable& object)
{
    try {
        // Any exception from streaming the object is turned into false.
        mObjects << object;
        return true;
    } catch (...) {
        return false;
    }
}

bool Result::setObject(const Serializable& object)
{
    try {
        // The list is emptied first, so it holds only this object afterwards.
        mObjects.purge();
        mObjects << object;
        return true;
    } catch (...) {
        return false;
    }
}

bool Result::peek(Serializable& object) const
{
    try {
        mObjects.peek(object);
        return true;
    } catch (...) {
        return false;
    }
}

uint32_t Result::peekType() const
{
    // An empty list answers 0 without asking for a type.
    if (mObjects.isEmpty())
        return 0;
    return mObjects.getNextType();
}

zutl::String Result::codeToString(int code)
{
    // Known codes run from -6 to 2, and only 0 and above (Success, Warning, Asynchronous) count as
    // success in waitForResult; any other code gives an empty string.
    switch (code) {
    case -6:
        return "Canceled";
    case -5:
        return "Not Authorized";
    case -4:
        return "Unsupported";
    case -3:
        return "Unknown";
    case -2:
        return "Timeout";
    case -1:
        return "Failure";
    case 0:
        return "Success";
    case 1:
        return "Warning";
    case 2:
        return "Asynchronous";
    default:
        return zutl::String();
    }
}

bool Result::waitForResult(IStream& stream, const zutl::ElapsedTime& timeout, const Command& command, Result& result,
                           RecordHandler handler, void* context)
{
    // The milliseconds are truncated to 32 bits, and 0xFFFFFFFF means wait without limit.
    const uint32_t limit = static_cast<uint32_t>(static_cast<uint64_t>(timeout.mMilliseconds));
    const uint32_t start = zu_tickcount();
    for (;;) {
        // Unsigned subtraction survives tick counter wraparound: start 0xFFFFFFF0 and now 0x10
        // give 0x20, or 32 ticks.
        if (limit != 0xFFFFFFFFu && static_cast<uint32_t>(zu_tickcount() - start) >= limit) {
            result.setResult(command, -2, "Timeout");
            return false;
        }
        if (stream.isEmpty()) {
            // Polls, pausing between checks while nothing is queued.
            zust::Wait(1);
            continue;
        }
        const uint16_t type = stream.getNextType();
        if (type == TypeIds::EndOfFile) {
            result.setResult(command, -1, "EOF Received");
            return false;
        }
        if (type == TypeIds::Result) {
            stream >> result;
            // A command with an invalid UUID accepts the first Result read; a Result for another
            // command is consumed and discarded.
            if (!command.mUUID.isValid() || result.mCommandID == command.mUUID)
                return result.mCode.getValue() >= 0;
            continue;
        }
        // Other records go to the handler first and are skipped when there is no handler or it
        // declines them, so the stream always advances.
        if (!handler || !handler(type, context, stream))
            stream.skip();
    }
}

uint32_t Result::getTypeId() const { return TypeIds::Result; }

std::string Result::getTypeName() const { return "zusl_Result"; }

// The four members are listed as pointers in this order; the MemberMap is left unused.
void Result::fillSerializable(MemberList& list, MemberMap&)
{
    list.push_back(&mCode);
    list.push_back(&mCommandID);
    list.push_back(&mMessage);
    list.push_back(&mObjects);
}

}  // namespace zusl
