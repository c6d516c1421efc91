// zusl::Result: the response message of the client protocol (type id 12,
// "zusl_Result"): a code (0 and above succeed: 0 Success, 1 Warning,
// 2 Asynchronous; -1 Failure, -2 Timeout, -3 Unknown, -4 Unsupported,
// -5 Not Authorized, -6 Canceled), the UUID of the answered command, a
// message, and result objects as records in an owned in-memory stream.
//
// Binary form: i32 code, UUID (16 bytes), message (u32 length, bytes, NUL),
// objects (u32 N, N bytes of whole records). No XML form (its members have
// no names). A value; one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "zusl_Command.h"
#include "zusl_IOStream.h"
#include "zusl_MemIOStream.h"
#include "zusl_MemberSerializable.h"
#include "zutl_ElapsedTime.h"
#include "zutl_Integer.h"
#include "zutl_String.h"
#include "zutl_UUID.h"

namespace zusl {

class Result : public MemberSerializable {
public:
    // Handles a record other than a result while waiting; true when it did.
    typedef bool (*RecordHandler)(uint16_t type, void* context, IStream& stream);

    Result();
    Result(int code, const zutl::String& message);
    Result(const Command& command, int code, const zutl::String& message);
    Result(const Result& other);
    Result& operator=(const Result& other);
    ~Result() override;

    void setResult(const Command& command, int code, const zutl::String& message);
    void setCommand(const Command& command);
    // Appends the object as one record; false when that failed.
    bool addObject(const Serializable& object);
    // Empties the objects, then appends the object; false when that failed.
    bool setObject(const Serializable& object);
    // Reads the first object without consuming it; false on any failure.
    bool peek(Serializable& object) const;
    // The type id of the first object; 0 without objects.
    uint32_t peekType() const;
    static zutl::String codeToString(int code);

    // Waits on the stream for the result of command (any result when its
    // UUID is nil), at most timeout (-1 ms: no limit); other records go to
    // handler (when given and it takes them) or are skipped. Fills result
    // with -2 "Timeout" or -1 "EOF Received" and answers false on those;
    // otherwise answers whether the result's code is 0 or above.
    static bool waitForResult(IStream& stream, const zutl::ElapsedTime& timeout, const Command& command, Result& result,
                              RecordHandler handler, void* context);

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    void fillSerializable(MemberList& list, MemberMap& map) override;

    zutl::Integer mCode;
    zutl::UUID mCommandID;
    zutl::String mMessage;
    MemIOStream mObjects;
};

}  // namespace zusl
