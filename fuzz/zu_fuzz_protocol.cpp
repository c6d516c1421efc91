// The client protocol's incoming side as a fuzz target: the bytes are fed
// to the record assembly in chunks whose sizes the input chooses, with the
// cap of the streams a server accepts, and each whole record goes to its
// reader: commands (also rebuilt as connection, tracker and camera commands,
// with their getters and name operations, and the pan-tilt-zoom command a
// camera command carries), results, pings, heartbeats, and the camera
// records (parameters, group, map).
#include <cstring>

#include "CameraCmd.h"
#include "CameraGroup.h"
#include "CameraMap.h"
#include "CameraParams.h"
#include "ConnectionCmd.h"
#include "FrameRequest.h"
#include "Heartbeat.h"
#include "TrackerCmd.h"
#include "zu_fuzz_checks.h"
#include "zu_fuzz_record.h"
#include "zusl_Command.h"
#include "zusl_Ping.h"
#include "zusl_RecordAssembler.h"
#include "zusl_Result.h"
#include "zusl_StreamServer.h"
#include "zusl_TypeIds.h"

namespace {

// Whether the command passes the writer's checks (a received command need
// not: its form is then only read).
bool writable(const zusl::Command& c)
{
    return !c.mArgs.isNull() && c.mUUID.isValid() && !zutl::url(c.mURL).scheme.empty() &&
           c.mCommandType.getValue() >= 0 && c.mSubType.getValue() >= 0;
}

// Runs one getter; a refusal is sound, and what it read must write whole.
template <class Get>
const char* tryGetter(Get get)
{
    try {
        return get();
    } catch (const zutl::Exception&) {
        return nullptr;
    }
}

const char* exerciseCamera(const zusl::Command& command)
{
    const CameraCmd camera(command);
    (void)camera.getCommandString();
    (void)camera.getCommandDescription();
    zusl::StringMap<zutl::String> attributes;
    camera.getCommandAttributes(attributes);
    const char* problem = tryGetter([&]() -> const char* { return zufuzz::checkWrittenForm(camera.getParams()); });
    if (!problem)
        problem = tryGetter([&]() -> const char* {
            zusl::StringMap<CameraParams> cameras;
            camera.getCameraMap(cameras);
            return zufuzz::checkWrittenForm(cameras);
        });
    if (!problem)
        problem = tryGetter([&]() -> const char* {
            (void)camera.getBoolean();
            return nullptr;
        });
    if (!problem)
        problem = tryGetter([&]() -> const char* {
            (void)camera.getNewName();
            return nullptr;
        });
    if (!problem)
        problem = tryGetter([&]() -> const char* {
            SummaryQuery query;
            camera.getQuery(query);
            return nullptr;
        });
    if (!problem)
        problem = tryGetter([&]() -> const char* {
            const zuvl::PTZCmd ptz = camera.getPTZCmd();
            (void)ptz.getCommandString();
            (void)ptz.getPreset();
            return nullptr;
        });
    if (problem)
        return problem;
    // The revision rewrite works on a copy of the arguments.
    CameraCmd copy(command);
    copy.mArgs = zutl::SmartPtr<zusl::MemIOStream>(new zusl::MemIOStream(*command.mArgs));
    const uint32_t before = copy.mArgs->count();
    if (!copy.setRevision(zutl::TimeStamp(1)) && copy.mArgs->count() != before)
        return "a refused revision rewrite changed the arguments";
    return nullptr;
}

const char* exerciseFamilies(const zusl::Command& command)
{
    const ConnectionCmd connection(command);
    const TrackerCmd tracker(command);
    (void)connection.getCommandString();
    (void)tracker.getCommandString();
    (void)connection.getMachineName();
    (void)tracker.getMachineName();
    (void)tracker.getCameraName(true);
    (void)tracker.getCameraName(false);
    (void)tracker.getSpyName(true);
    (void)tracker.getSpyName(false);
    try {
        const FrameRequest request = connection.getFrameRequest();
        if (const char* problem = zufuzz::checkWrittenForm(request))
            return problem;
    } catch (const zutl::Exception&) {
    }
    try {
        (void)tracker.getObjectID();
    } catch (const zutl::Exception&) {
    }
    return exerciseCamera(command);
}

const char* readCommand(const unsigned char* payload, uint32_t length)
{
    zusl::Command command;
    uint32_t used = 0;
    try {
        used = command.fromBin(payload, length);
    } catch (const zutl::Exception&) {
        return nullptr;  // refused
    }
    if (used > length)
        return "a command read more bytes than its record holds";
    if (writable(command)) {
        if (const char* problem = zufuzz::checkWrittenForm(command))
            return problem;
    }
    return exerciseFamilies(command);
}

const char* handle(uint16_t type, const unsigned char* payload, uint32_t length)
{
    switch (type) {
    case zusl::TypeIds::Command:
        return readCommand(payload, length);
    case zusl::TypeIds::Result:
        return zufuzz::readRecord<zusl::Result>(payload, length);
    // Time stamps before 1970 have no written form (they write as 0), so
    // these are held to length and a whole re-read.
    case zusl::TypeIds::Ping:
        return zufuzz::readRecord<zusl::Ping, false>(payload, length);
    case zusl::TypeIds::Heartbeat:
        return zufuzz::readRecord<Heartbeat, false>(payload, length);
    case zusl::TypeIds::CameraParams:
        return zufuzz::readRecord<CameraParams, false>(payload, length);
    case zusl::TypeIds::CameraGroup:
        return zufuzz::readRecord<CameraGroup>(payload, length);
    case zusl::TypeIds::CameraMap:
        return zufuzz::readRecord<CameraMap>(payload, length);
    default:
        return nullptr;
    }
}

}  // namespace

const char* zuFuzzProtocol(const uint8_t* data, size_t size)
{
    // Byte 0 says how many chunk sizes follow (1 to 4); each is 1 + its byte.
    if (size < 1)
        return nullptr;
    const size_t count = 1 + data[0] % 4;
    if (size < 1 + count)
        return nullptr;
    uint32_t chunks[4];
    for (size_t i = 0; i < count; ++i)
        chunks[i] = 1u + data[1 + i];
    const uint8_t* bytes = data + 1 + count;
    const size_t total = size - 1 - count;

    const uint32_t cap = zusl::serverStreamLimits().maxPayload;
    zusl::RecordAssembler assembler(cap);
    size_t pos = 0;
    for (size_t piece = 0; pos < total; ++piece) {
        const uint32_t chunk = chunks[piece % count];
        const uint32_t n = total - pos < chunk ? static_cast<uint32_t>(total - pos) : chunk;
        // The assembler gets an exact copy, so a read past the chunk is seen.
        std::vector<uint8_t> copy(bytes + pos, bytes + pos + n);
        uint32_t taken = 0;
        while (taken < n) {
            taken += assembler.feed(copy.data() + taken, n - taken);
            if (assembler.capacity() > cap)
                return "the receive buffer grew past the cap";
            if (assembler.isTooLarge())
                return assembler.capacity() <= cap ? nullptr : "refused record was allocated";
            if (!assembler.isWhole())
                continue;
            // The payload handed to the reader is exactly its length.
            std::vector<uint8_t> payload(assembler.payload(), assembler.payload() + assembler.payloadLength());
            if (const char* problem =
                    handle(assembler.type(), payload.empty() ? nullptr : payload.data(), assembler.payloadLength()))
                return problem;
            assembler.next();
        }
        pos += n;
    }
    return nullptr;
}
