// docs/protocol.md held against the code. Every hex example of the reference
// sits in a fenced block labelled "hex <name>"; each is read from there and
// checked three ways: the project's own record encoder writes exactly those
// bytes for the values the reference states, the project's decoder reads
// those values back from them, and the programs' client service, over
// loopback with its clocks frozen at the stated times, sends and answers
// exactly those bytes in the conversation the reference walks through. The
// limits table and the record-type table of the reference are checked
// against the service's settings and the records' own type ids, and what the
// reference says the programs' objects carry against the programs' pipeline.
// A missing or unreadable example, or one no case checks, fails the run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CameraInterfaceTestUtil.h"
#include "CameraMap.h"
#include "ConnectionCmd.h"
#include "FrameRequest.h"
#include "Heartbeat.h"
#include "Object.h"
#include "OutputProxy.h"
#include "ProcessFrame.h"
#include "zu_markdown.h"
#include "zu_pipeline_test_util.h"
#include "zu_proxy_test_util.h"
#include "SimpleTracker.h"
#include "TrackerCmd.h"
#include "zu_image.h"
#include "zu_program_home.h"
#include "zu_raw_peer.h"
#include "zu_test_support.h"
#include "zusl_ByteOrder.h"
#include "zusl_Command.h"
#include "zusl_EndOfFile.h"
#include "zusl_NetIOStream.h"
#include "zusl_Ping.h"
#include "zusl_RecordAssembler.h"
#include "zusl_Result.h"
#include "zusl_Set.h"
#include "zusl_TypeIds.h"
#include "zutl_ElapsedTime.h"
#include "zutl_LogicClock.h"
#include "zutl_TimeStamp.h"
#include "zutl_UUID.h"

namespace {

using camtest::eventually;
typedef std::vector<uint8_t> Bytes;

// ------------------------------------------------------------ the reference

// The examples of the reference by label; a block that is not clean hex
// (two hex digits per byte, blanks between, "#" starts a comment) is kept
// with its error.
struct Example {
    Bytes bytes;
    std::string error;
};

std::map<std::string, Example> readExamples(const std::string& text)
{
    std::map<std::string, Example> examples;
    std::istringstream in(text);
    std::string line;
    Example* open = nullptr;
    while (std::getline(in, line)) {
        if (open == nullptr) {
            if (line.compare(0, 7, "```hex ") == 0) {
                std::string label = line.substr(7);
                while (!label.empty() && std::isspace(static_cast<unsigned char>(label.back())))
                    label.pop_back();
                if (examples.count(label) != 0)
                    examples[label].error = "labelled twice";
                open = &examples[label];
            }
            continue;
        }
        if (line.compare(0, 3, "```") == 0) {
            open = nullptr;
            continue;
        }
        std::istringstream tokens(line.substr(0, line.find('#')));
        std::string token;
        while (tokens >> token) {
            if (token.size() != 2 || !std::isxdigit(static_cast<unsigned char>(token[0])) ||
                !std::isxdigit(static_cast<unsigned char>(token[1]))) {
                open->error = "not a hex byte: " + token;
                continue;
            }
            open->bytes.push_back(static_cast<uint8_t>(std::strtoul(token.c_str(), nullptr, 16)));
        }
    }
    if (open != nullptr)
        open->error = "block not closed";
    return examples;
}

std::string referenceText()
{
    std::string text;
    EXPECT_TRUE(zutest::readTextFile(zutest::sourceFile("docs/protocol.md"), text)) << "docs/protocol.md unreadable";
    return text;
}

// The bytes of the labelled example; a failure (and no bytes) when the
// reference lacks it or it is not clean hex.
Bytes example(const std::string& label)
{
    const std::map<std::string, Example> examples = readExamples(referenceText());
    const auto it = examples.find(label);
    if (it == examples.end()) {
        ADD_FAILURE() << "docs/protocol.md has no example labelled \"" << label << "\"";
        return Bytes();
    }
    if (!it->second.error.empty()) {
        ADD_FAILURE() << "example \"" << label << "\": " << it->second.error;
        return Bytes();
    }
    return it->second.bytes;
}

// Bytes as the reference writes them, 16 to a line, for the failure text.
std::string hexLines(const Bytes& bytes)
{
    std::string out;
    static const char* const digits = "0123456789abcdef";
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += (i % 16 == 0) ? "\n" : " ";
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

::testing::AssertionResult sameBytes(const Bytes& expected, const Bytes& actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the reference shows" << hexLines(expected) << "\nthe code gives"
                                         << hexLines(actual);
}

// ------------------------------------------------------------ the stated values

// Wall-clock readings as the camera's local calendar time: the time stamp's
// binary form holds local fields, so these bytes do not depend on the zone.
zutl::TimeStamp localTime(uint16_t hour, uint16_t minute, uint16_t second, uint16_t millisecond)
{
    return zutl::TimeStamp(2024, 3, 5, hour, minute, second, millisecond, false);
}
int64_t wallMs(const zutl::TimeStamp& t) { return static_cast<int64_t>(t.getSeconds()) * 1000 + t.getMilliseconds(); }

const zutl::TimeStamp kGreetingTime = localTime(12, 30, 15, 250);
const zutl::TimeStamp kPingTime = localTime(12, 30, 16, 0);  // the client's own stamp
const zutl::TimeStamp kPingAnswerTime = localTime(12, 30, 16, 40);
const zutl::TimeStamp kFrameTime = localTime(12, 30, 16, 300);
const int64_t kFramePosition = 61500;
const zutl::TimeStamp kHeartbeatTime = localTime(12, 30, 30, 350);

const char* const kAddress = "dvc://cam";
const char* const kFrameRequestId = "6f1c2a80-0b3e-11ef-9c2d-0242ac120002";
const char* const kDebugImagesId = "6f1c2a81-0b3e-11ef-9c2d-0242ac120002";
const int32_t kRequestedFps = 10;
const char* const kRequestedImage = "Native Image";
const uint32_t kWidth = 320;
const uint32_t kHeight = 240;

zutl::UUID uuid(const char* text)
{
    zutl::UUID id;
    EXPECT_TRUE(id.fromString(text)) << text;
    return id;
}

Heartbeat heartbeatAt(const zutl::TimeStamp& time) { return Heartbeat(time); }

// A periodic heartbeat of the programs: nothing reports video loss or a
// video position, so the attributes keep their first values.
Heartbeat periodicHeartbeat()
{
    Heartbeat heartbeat(kHeartbeatTime);
    heartbeat.setAttribute("video-loss", "false");
    heartbeat.setAttribute("video-position", zutl::ElapsedTime(0).toHumanString(false));
    heartbeat.setAttribute("video-finished", "false");
    return heartbeat;
}

zusl::Command frameRequestCommand()
{
    FrameRequest request;
    request.mFps = zutl::Integer(kRequestedFps);
    request.mImageTypes.insert(kRequestedImage);
    ConnectionCmd command = ConnectionCmd::frameRequest(zutl::url(kAddress), request);
    command.mUUID = uuid(kFrameRequestId);
    return command;
}

zusl::Command debugImagesCommand()
{
    return zusl::Command(uuid(kDebugImagesId), kAddress, TrackerCmd::TYPE, TrackerCmd::QUERY_DEBUG_IMAGES);
}

zusl::Result answer(const char* commandId)
{
    zusl::Result result;
    result.mCommandID = uuid(commandId);
    return result;
}

zusl::Result debugImagesAnswer()
{
    zusl::Result result = answer(kDebugImagesId);
    result.setObject(OutputProxy::imageNames());
    return result;
}

// The attributes of a frame of the programs: the frame loop's
// "native-resolution" and the pipeline's three, with values of a real run.
const std::pair<const char*, const char*> kFrameAttributes[] = {
    {"foreground-pixels", "0.020104"},
    {"native-resolution", "320x240"},
    {"processing-frame-rate", "10.114160"},
    {"scene-change", "false"},
};

// A frame as the programs send it to a client that asked for the camera
// picture at 320x240 (grey above 192 pixels width).
void fillFrame(ProcessFrame& frame, const zu_image& picture)
{
    frame.setTimePosition(kFrameTime, zutl::ElapsedTime(kFramePosition));
    for (const auto& attribute : kFrameAttributes)
        frame.setAttribute(attribute.first, attribute.second);
    frame.setImage(kRequestedImage, picture, zuil::MultiImage::FlatGray);
}

// A grey picture whose bytes run 0, 1, 2, ... so that its start shows.
struct Picture {
    Picture()
    {
        zu_init_image(&image, kWidth, kHeight, 1);
        for (uint32_t i = 0; i < image.size; ++i)
            image.data[i] = static_cast<uint8_t>(i);
    }
    ~Picture() { zu_free_image(&image); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    zu_image image{};
};

// The object example: object 7 in a frame at position 68,197 ms, first seen
// 1300 ms before, as the programs' tracker fills it.
const uint32_t kObjectId = 7;
const int64_t kObjectFirstSeen = 66897;
const int64_t kObjectNewest = 68197;
const std::pair<const char*, const char*> kObjectAttributes[] = {
    {"Average Height", "17.250000"},
    {"Average Width", "23.500000"},
    {"Near Edge", "false"},
    {"Near Occlusion", "false"},
};

// Object times are frame positions taken as times after the epoch, and a
// time stamp's bytes are its calendar fields in the local zone: the
// example's camera keeps UTC, and so does the process while the example is
// written or read.
class UtcZone {
public:
    UtcZone() : mHad(std::getenv("TZ") != nullptr), mOld(mHad ? std::getenv("TZ") : "")
    {
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    ~UtcZone()
    {
        if (mHad)
            setenv("TZ", mOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    UtcZone(const UtcZone&) = delete;
    UtcZone& operator=(const UtcZone&) = delete;

private:
    bool mHad;
    std::string mOld;
};

zutl::TimeStamp positionTime(int64_t ms) { return zutl::TimeStamp::fromElapsedTime(zutl::ElapsedTime(ms)); }

// Only the first and the newest node matter: the form carries the span
// between them and the newest node.
Object exampleObject()
{
    Object object;
    object.mId = kObjectId;
    object.mState = Object::Tracked;
    const zusl::List<zutl::Integer> noIds;
    object.insert(zuml::BoundingBox<int>(96, 90, 22, 16), noIds, positionTime(kObjectFirstSeen));
    object.insert(zuml::BoundingBox<int>(120, 96, 24, 18), noIds, positionTime(kObjectNewest));
    for (const auto& attribute : kObjectAttributes)
        object.setAttribute(attribute.first, attribute.second);
    return object;
}

// An object's entry in a frame: the id as its key, then the object's form.
Bytes objectEntry(const Object& object)
{
    Bytes bytes(4 + object.getBinLength());
    zusl::putU32(bytes.data(), object.mId);
    EXPECT_EQ(object.getBinLength(), object.toBin(bytes.data() + 4));
    return bytes;
}

bool sameBox(const zuml::BoundingBox<int>& a, const zuml::BoundingBox<int>& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The names of an object's attributes.
class AttributeNames : public zutl::Attributes {
public:
    explicit AttributeNames(const zutl::Attributes& attributes) : zutl::Attributes(attributes) {}
    std::set<std::string> names() const
    {
        std::set<std::string> out;
        for (const auto& entry : attributeMap)
            out.insert(entry.first);
        return out;
    }
};

// What every object of the programs carries besides its id, boxes and times
// (classification aside, which only MotionWarden runs, with models).
void checkProgramsObject(const Object& object)
{
    EXPECT_FALSE(object.mFullTrack);
    EXPECT_EQ(ObjectClass::Moving, object.mClassName);
    EXPECT_TRUE(sameBox(zuml::BoundingBox<int>(), object.mEstimatedPosition));
    EXPECT_EQ(0.0f, object.mAvgVelX);
    EXPECT_EQ(0.0f, object.mAvgVelY);
    EXPECT_TRUE(object.mClassLabels.empty());
    EXPECT_TRUE(object.mClassConfidences.empty());
    EXPECT_TRUE(object.mClassRegions.empty());
    EXPECT_TRUE(object.mState == Object::Nascent || object.mState == Object::Tracked || object.mState == Object::Lost)
        << object.mState;
    std::set<std::string> expected;
    for (const auto& attribute : kObjectAttributes)
        expected.insert(attribute.first);
    EXPECT_EQ(expected, AttributeNames(object).names());
    const zuml::ColorHistogram empty;
    Bytes none(empty.getBinLength()), carried(object.mHistogram.getBinLength());
    empty.toBin(none.data());
    object.mHistogram.toBin(carried.data());
    EXPECT_EQ(none, carried);
}

void checkObject(const Bytes& bytes)
{
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(kObjectId, zusl::getU32(bytes.data()));
    Object read;
    EXPECT_EQ(bytes.size() - 4, read.fromBin(bytes.data() + 4, static_cast<uint32_t>(bytes.size() - 4)));
    EXPECT_EQ(kObjectId, read.mId);
    EXPECT_EQ(Object::Tracked, read.mState);
    zutl::TimeStamp newest;
    ASSERT_TRUE(read.newestTime(newest));
    EXPECT_TRUE(newest.isGMT());
    EXPECT_EQ(kObjectNewest, newest.toElapsedTime().mMilliseconds);
    EXPECT_TRUE(read.mFirstSeen.isGMT());
    EXPECT_EQ(kObjectFirstSeen, read.mFirstSeen.toElapsedTime().mMilliseconds);
    zuml::BoundingBox<int> box;
    ASSERT_TRUE(read.newest(box));
    EXPECT_TRUE(sameBox(zuml::BoundingBox<int>(120, 96, 24, 18), box));
    EXPECT_TRUE(sameBox(zuml::BoundingBox<int>(96, 90, 22, 16), read.mFirstBox));
    for (const auto& attribute : kObjectAttributes)
        EXPECT_EQ(attribute.second, std::string(read.getAttribute(attribute.first))) << attribute.first;
    checkProgramsObject(read);
}

// ------------------------------------------------------------ encoder and decoder

// The record the service's streams put on the wire for the object.
Bytes encode(const zusl::Serializable& object)
{
    zusl::StreamData record;
    EXPECT_TRUE(record.fromObj(object));
    return Bytes(record.buffer.get(), record.buffer.get() + record.length);
}

// Reads the bytes as exactly one whole record into the object; false (with
// a failure) otherwise.
bool decode(const Bytes& bytes, zusl::Serializable& object)
{
    zusl::RecordAssembler assembler(zusl::serverStreamLimits().maxPayload);
    const uint32_t taken = assembler.feed(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!assembler.isWhole() || taken != bytes.size()) {
        ADD_FAILURE() << "not exactly one whole record: " << bytes.size() << " bytes";
        return false;
    }
    if (assembler.type() != object.getTypeId()) {
        ADD_FAILURE() << "record type " << assembler.type() << ", expected " << object.getTypeId();
        return false;
    }
    const uint32_t used = object.fromBin(assembler.payload(), assembler.payloadLength());
    EXPECT_EQ(assembler.payloadLength(), used) << "the payload holds more than the record";
    return true;
}

// ------------------------------------------------------------ the examples

// Every example of the reference, what the encoder must write for it and
// what the decoder must read from it.
struct Case {
    const char* label;
    std::function<Bytes()> encoded;
    // A frame is long: the reference shows its opening bytes only.
    bool opening;
    std::function<void(const Bytes&)> decoded;
};

void checkHeartbeat(const Bytes& bytes, const Heartbeat& expected)
{
    Heartbeat read;
    if (!decode(bytes, read))
        return;
    EXPECT_EQ(expected.mTimestamp.getSeconds(), read.mTimestamp.getSeconds());
    EXPECT_EQ(expected.mTimestamp.getMilliseconds(), read.mTimestamp.getMilliseconds());
    EXPECT_EQ(Heartbeat::VERSION, read.mVersion.getValue());
    for (const char* name : {"video-finished", "video-loss", "video-position"})
        EXPECT_EQ(expected.getAttribute(name), read.getAttribute(name)) << name;
}

void checkAnswer(const Bytes& bytes, const zusl::Result& expected)
{
    zusl::Result read;
    if (!decode(bytes, read))
        return;
    EXPECT_EQ(0, read.mCode.getValue());
    EXPECT_EQ(expected.mCommandID, read.mCommandID);
    EXPECT_EQ("", std::string(read.mMessage));
    EXPECT_EQ(expected.peekType(), read.peekType());
    if (expected.peekType() == zusl::TypeIds::StringSet) {
        zusl::Set<zutl::String> names;
        EXPECT_TRUE(read.peek(names));
        EXPECT_EQ(OutputProxy::imageNames(), names);
    }
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"greeting", [] { return encode(heartbeatAt(kGreetingTime)); }, false,
         [](const Bytes& b) { checkHeartbeat(b, heartbeatAt(kGreetingTime)); }},
        {"ping", [] { return encode(zusl::Ping(kPingTime)); }, false,
         [](const Bytes& b) {
             zusl::Ping ping;
             if (decode(b, ping)) {
                 EXPECT_EQ(kPingTime.getSeconds(), ping.mTimestamp.getSeconds());
                 EXPECT_EQ(kPingTime.getMilliseconds(), ping.mTimestamp.getMilliseconds());
             }
         }},
        {"ping-answer", [] { return encode(heartbeatAt(kPingAnswerTime)); }, false,
         [](const Bytes& b) { checkHeartbeat(b, heartbeatAt(kPingAnswerTime)); }},
        {"frame-request", [] { return encode(frameRequestCommand()); }, false,
         [](const Bytes& b) {
             zusl::Command command;
             if (!decode(b, command))
                 return;
             EXPECT_EQ(uuid(kFrameRequestId), command.mUUID);
             EXPECT_EQ(kAddress, std::string(command.mURL));
             EXPECT_EQ(static_cast<int32_t>(ConnectionCmd::TYPE), command.mCommandType.getValue());
             EXPECT_EQ(static_cast<uint32_t>(ConnectionCmd::REQUEST_FRAMES), command.getCommandSubType());
             EXPECT_EQ(15000, command.mTimeout.mMilliseconds);
             const FrameRequest request = ConnectionCmd(command).getFrameRequest();
             EXPECT_EQ(0, request.mTracks.getValue());
             EXPECT_EQ(kRequestedFps, request.mFps.getValue());
             EXPECT_EQ((zusl::Set<zutl::String>{kRequestedImage}), request.mImageTypes);
             EXPECT_EQ(0, request.mResolution.getWidth());
             EXPECT_EQ(0, request.mResolution.getHeight());
         }},
        {"frame-request-answer", [] { return encode(answer(kFrameRequestId)); }, false,
         [](const Bytes& b) { checkAnswer(b, answer(kFrameRequestId)); }},
        {"frame-start",
         [] {
             Picture picture;
             ProcessFrame frame;
             fillFrame(frame, picture.image);
             frame.mImageNames.insert(kRequestedImage);
             return encode(frame);
         },
         true, nullptr},
        {"debug-images", [] { return encode(debugImagesCommand()); }, false,
         [](const Bytes& b) {
             zusl::Command command;
             if (!decode(b, command))
                 return;
             EXPECT_EQ(uuid(kDebugImagesId), command.mUUID);
             EXPECT_EQ(static_cast<int32_t>(TrackerCmd::TYPE), command.mCommandType.getValue());
             EXPECT_EQ(static_cast<uint32_t>(TrackerCmd::QUERY_DEBUG_IMAGES), command.getCommandSubType());
             EXPECT_EQ(0u, command.mArgs->size());
         }},
        {"debug-images-answer", [] { return encode(debugImagesAnswer()); }, false,
         [](const Bytes& b) { checkAnswer(b, debugImagesAnswer()); }},
        {"object",
         [] {
             const UtcZone utc;
             return objectEntry(exampleObject());
         },
         false,
         [](const Bytes& b) {
             const UtcZone utc;
             checkObject(b);
         }},
        {"heartbeat", [] { return encode(periodicHeartbeat()); }, false,
         [](const Bytes& b) { checkHeartbeat(b, periodicHeartbeat()); }},
        {"end-of-file", [] { return encode(zusl::EndOfFile()); }, false,
         [](const Bytes& b) {
             zusl::RecordAssembler assembler(0);
             EXPECT_EQ(b.size(), assembler.feed(b.data(), static_cast<uint32_t>(b.size())));
             EXPECT_TRUE(assembler.isWhole());
             EXPECT_EQ(zusl::TypeIds::EndOfFile, assembler.type());
         }},
    };
    return all;
}

TEST(ProtocolReference, EveryExampleIsCleanHexAndChecked)
{
    const std::map<std::string, Example> examples = readExamples(referenceText());
    std::set<std::string> checked;
    for (const Case& c : cases())
        checked.insert(c.label);
    for (const auto& entry : examples) {
        EXPECT_EQ("", entry.second.error) << "example \"" << entry.first << "\"";
        EXPECT_FALSE(entry.second.bytes.empty()) << "example \"" << entry.first << "\" is empty";
        EXPECT_EQ(1u, checked.count(entry.first)) << "no case checks the example \"" << entry.first << "\"";
    }
    for (const std::string& label : checked)
        EXPECT_EQ(1u, examples.count(label)) << "docs/protocol.md has no example labelled \"" << label << "\"";
}

TEST(ProtocolReference, ExamplesAreWhatTheEncoderWritesAndTheDecoderReads)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.label);
        const Bytes shown = example(c.label);
        if (shown.empty())
            continue;
        const Bytes written = c.encoded();
        if (c.opening) {
            ASSERT_LE(shown.size(), written.size());
            EXPECT_TRUE(sameBytes(shown, Bytes(written.begin(), written.begin() + shown.size())));
        } else {
            EXPECT_TRUE(sameBytes(shown, written));
        }
        if (c.decoded)
            c.decoded(shown);
    }
}

// ------------------------------------------------------------ the conversation

using proxytest::fastOptions;

// Receives exactly n bytes within 10 s; empty (and a failure) otherwise.
Bytes receive(int socket, size_t n)
{
    Bytes bytes(n);
    if (!zutest::recvExactly(socket, bytes.data(), n, 10000)) {
        ADD_FAILURE() << "no " << n << " bytes within 10 s";
        return Bytes();
    }
    return bytes;
}

// One whole record, as it arrived.
Bytes receiveRecord(int socket)
{
    Bytes header = receive(socket, 8);
    if (header.empty())
        return Bytes();
    const uint32_t length = zusl::getU32(header.data() + 4);
    const Bytes payload = receive(socket, length);
    header.insert(header.end(), payload.begin(), payload.end());
    return header;
}

// The programs' service, over loopback, in the conversation of the
// reference's examples: the greeting, a ping and its answer, a frame
// request, its answer and the first frame, the image-name query and its
// answer, the periodic heartbeat, and the end of the conversation.
TEST(ProtocolReference, TheServiceConversesAsTheExamplesShow)
{
    const Bytes greeting = example("greeting");
    const Bytes ping = example("ping");
    const Bytes pingAnswer = example("ping-answer");
    const Bytes frameRequest = example("frame-request");
    const Bytes frameRequestAnswer = example("frame-request-answer");
    const Bytes frameStart = example("frame-start");
    const Bytes debugImages = example("debug-images");
    const Bytes debugImagesAnswer = example("debug-images-answer");
    const Bytes heartbeat = example("heartbeat");
    const Bytes endOfFile = example("end-of-file");
    if (::testing::Test::HasFailure())
        return;

    const uint32_t tick = 1000;
    zutl::ManualLogicClock clock(tick, wallMs(kGreetingTime));
    OutputProxy proxy(0, nullptr, fastOptions());
    // The service's first cycle sends its first periodic heartbeat, to
    // nobody yet; the next is due 15 s of the frozen tick later.
    ASSERT_TRUE(eventually([&] { return proxy.getBoundPort() != 0 && proxy.getCycles() > 0; }));
    const int socket = zutest::connectLoopback(proxy.getBoundPort());
    ASSERT_GE(socket, 0);

    EXPECT_TRUE(sameBytes(greeting, receive(socket, greeting.size())));

    clock.setWallMilliseconds(wallMs(kPingAnswerTime));
    ASSERT_TRUE(zutest::sendAll(socket, ping.data(), ping.size()));
    EXPECT_TRUE(sameBytes(pingAnswer, receive(socket, pingAnswer.size())));

    ASSERT_TRUE(zutest::sendAll(socket, frameRequest.data(), frameRequest.size()));
    EXPECT_TRUE(sameBytes(frameRequestAnswer, receive(socket, frameRequestAnswer.size())));

    // The frame thread's push: the client asked for the camera picture.
    Picture picture;
    ProcessFrame frame;
    fillFrame(frame, picture.image);
    proxy.updateFrameListeners(frame);
    const Bytes sent = receiveRecord(socket);
    ASSERT_LE(frameStart.size(), sent.size());
    EXPECT_TRUE(sameBytes(frameStart, Bytes(sent.begin(), sent.begin() + frameStart.size())));
    // The push set the frame's image selection and objects flag as the
    // request asked: the whole record is the frame's.
    EXPECT_EQ(encode(frame), sent);

    ASSERT_TRUE(zutest::sendAll(socket, debugImages.data(), debugImages.size()));
    EXPECT_TRUE(sameBytes(debugImagesAnswer, receive(socket, debugImagesAnswer.size())));

    clock.setTick(tick + CameraInterface::HEARTBEAT_MS);
    clock.setWallMilliseconds(wallMs(kHeartbeatTime));
    EXPECT_TRUE(sameBytes(heartbeat, receive(socket, heartbeat.size())));

    // The client's end of the conversation: the service answers with its
    // own and closes.
    ASSERT_TRUE(zutest::sendAll(socket, endOfFile.data(), endOfFile.size()));
    EXPECT_TRUE(sameBytes(endOfFile, receive(socket, endOfFile.size())));
    uint8_t more = 0;
    EXPECT_EQ(0, zutest::recvWithin(socket, &more, 1, 10000)) << "the connection stays open after the end";
    ::close(socket);
}

// ------------------------------------------------------------ the limits

// The rows of the table after "## Limits": the first cell's text, the
// second cell's leading number in ms, bytes or a plain count (s, KiB and
// MiB converted); -1 for a value that is no number with a known unit.
std::map<std::string, int64_t> limitsTable(const std::string& text)
{
    std::map<std::string, int64_t> rows;
    for (const zutest::MarkdownRow& row : zutest::tableAfter(text, "## Limits")) {
        if (row.size() < 2)
            continue;
        std::istringstream value(row[1]);
        int64_t number = -1;
        std::string unit, rest;
        if (!(value >> number))
            number = -1;
        value >> unit;
        const std::map<std::string, int64_t> scale = {{"", 1},      {"ms", 1},     {"s", 1000},
                                                      {"bytes", 1}, {"KiB", 1024}, {"MiB", 1024 * 1024}};
        const auto it = scale.find(unit);
        rows[row[0]] = (number < 0 || it == scale.end() || (value >> rest)) ? -1 : number * it->second;
    }
    return rows;
}

TEST(ProtocolReference, LimitsTableHoldsTheServicesValues)
{
    const OutputProxy::Options service;
    const zusl::NetStreamLimits& stream = service.server.limits;
    const std::map<std::string, int64_t> expected = {
        {"Client connections at once", service.server.maxClients},
        {"Largest payload of a record the service takes", stream.maxPayload},
        {"Time a record may take to arrive whole, from its first byte", stream.readDeadlineMs},
        {"Records queued for a client", service.server.queueCapacity},
        {"Bytes queued for a client", stream.maxQueuedBytes},
        {"Time a client may take no bytes while records wait", CameraInterface::STALLED_CLIENT_MS},
        {"Service cycle, in which one record of each client is read", service.pollIntervalMs},
        {"Accept cycle, in which one new connection is taken", service.acceptPollMs},
        {"Heartbeat period", CameraInterface::HEARTBEAT_MS},
        {"Heartbeat period while the video is lost", CameraInterface::VIDEO_LOSS_HEARTBEAT_MS},
        {"Wait for the client's end-of-file after the service's", stream.closeBoundMs},
        {"Socket send buffer asked for each client (Linux doubles it)", service.server.sendBufferBytes},
        {"Socket receive buffer asked for each client (Linux doubles it)", service.server.receiveBufferBytes},
    };
    EXPECT_EQ(expected, limitsTable(referenceText()));
}

// ------------------------------------------------------------ the frame's attributes

// The frame example names every attribute a frame of the programs carries:
// the frame loop's "native-resolution" and the three the pipeline adds.
TEST(ProtocolReference, TheFrameExampleCarriesEveryAttributeOfTheProgramsFrames)
{
    zutl::ManualLogicClock clock(0, wallMs(kFrameTime));
    SimpleTracker tracker(nullptr, 0, false);
    SimpleTracker::Params params;
    params.mode = 4;
    ASSERT_TRUE(tracker.setParameters(params)) << tracker.mLastError;
    Picture picture;
    ProcessFrame frame;
    frame.mResolution = zuvl::Resolution(kWidth, kHeight);
    frame.setAttribute("native-resolution", "320x240");
    frame.setImage(kRequestedImage, picture.image, zuil::MultiImage::FlatGray);
    frame.setTimePosition(kFrameTime, zutl::ElapsedTime(0));
    zusl::List<Event> events;
    ASSERT_TRUE(tracker.process(frame, false, events)) << tracker.mLastError;

    for (const auto& attribute : kFrameAttributes)
        EXPECT_FALSE(frame.getAttribute(attribute.first).empty()) << attribute.first;
    // No other: the binary form counts them after time stamp, position and
    // flags.
    const Bytes record = encode(frame);
    ASSERT_GT(record.size(), 8u + 25u);
    EXPECT_EQ(sizeof(kFrameAttributes) / sizeof(kFrameAttributes[0]), zusl::getU32(record.data() + 8 + 21));
}

// ------------------------------------------------------------ the record types

template <class T>
std::pair<std::string, uint32_t> typeOf(const T& record)
{
    return {record.getTypeName(), record.getTypeId()};
}

// Every record the programs send or read, whole or inside another, by the
// type name and id its class answers.
std::map<std::string, uint32_t> recordsOnTheWire()
{
    return {typeOf(zusl::EndOfFile()),
            typeOf(FrameRequest()),
            typeOf(ProcessFrame()),
            typeOf(CameraMap()),
            typeOf(Heartbeat()),
            typeOf(zusl::Result()),
            typeOf(zusl::Command()),
            typeOf(zusl::Ping()),
            typeOf(zutl::String()),
            typeOf(zutl::TimeStamp()),
            typeOf(zutl::ElapsedTime()),
            typeOf(zutl::Integer()),
            typeOf(zuml::BoundingBox<int>()),
            typeOf(zusl::List<zutl::Integer>()),
            typeOf(zusl::Set<zutl::String>())};
}

// Each row of the record-type table names one type id and, in code form,
// the type name of its record: every record on the wire has its row, with
// its own id, and no row names another.
TEST(ProtocolReference, RecordTypeTableHoldsEveryRecordOnTheWireWithItsId)
{
    std::map<std::string, uint32_t> table;
    for (const zutest::MarkdownRow& row : zutest::tableAfter(referenceText(), "The type identifiers a client meets:")) {
        ASSERT_GE(row.size(), 2u);
        const std::vector<std::string> names = zutest::codeSpans(row[1]);
        ASSERT_EQ(1u, names.size()) << "the row of type " << row[0] << " names no one record type: " << row[1];
        char* end = nullptr;
        const unsigned long id = std::strtoul(row[0].c_str(), &end, 10);
        EXPECT_TRUE(!row[0].empty() && *end == '\0') << "not one type id: " << row[0];
        EXPECT_EQ(0u, table.count(names[0])) << names[0] << " has two rows";
        table[names[0]] = static_cast<uint32_t>(id);
    }
    EXPECT_EQ(recordsOnTheWire(), table);
}

// A record's section heading gives its type ("Ping (type 35)"): the id, as
// its class answers, of the record that the record-type table names with the
// heading's words ("ping (`zusl_Ping`)").
TEST(ProtocolReference, SectionHeadingsGiveTheTypeIdOfTheirRecord)
{
    const auto lowerCase = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string text = referenceText();
    std::map<std::string, std::string> typeNames;  // the table's words for a record -> its type name
    for (const zutest::MarkdownRow& row : zutest::tableAfter(text, "The type identifiers a client meets:")) {
        const std::vector<std::string> names = zutest::codeSpans(row.size() < 2 ? std::string() : row[1]);
        if (names.size() == 1)
            typeNames[lowerCase(zutest::trimBlanks(row[1].substr(0, row[1].find('('))))] = names[0];
    }
    const std::map<std::string, uint32_t> ids = recordsOnTheWire();
    const std::regex heading("#+ (.+) \\(type ([0-9]+)\\) *");
    std::istringstream in(text);
    size_t headings = 0;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (line.compare(0, 1, "#") != 0 || line.find("(type") == std::string::npos)
            continue;
        ++headings;
        if (!std::regex_match(line, m, heading)) {
            ADD_FAILURE() << "no one type id in the heading \"" << line << "\"";
            continue;
        }
        const auto name = typeNames.find(lowerCase(m[1]));
        const auto id = ids.find(name == typeNames.end() ? std::string() : name->second);
        if (id == ids.end()) {
            ADD_FAILURE() << "the heading \"" << line << "\" names no record of the record-type table";
            continue;
        }
        EXPECT_EQ(std::to_string(id->second), m[2].str()) << line;
    }
    EXPECT_GT(headings, 0u) << "no heading gives a type";
}

// ------------------------------------------------------------ what the programs' objects carry

// The programs' pipeline on a block moving through a learned scene: each
// object of a frame carries the fields the reference's Objects table gives,
// its newest node is stamped with the frame's position taken as a time after
// the epoch (flag 1), its first-seen time is its oldest node's, and the
// exclusion mask the frame carries without exclusion zones is all 0.
TEST(ProtocolReference, TheProgramsObjectsAndExclusionMaskAreAsTheReferenceStates)
{
    const uint32_t width = 80, height = 60;
    zutest::PipelineScene scene(width, height);
    ASSERT_TRUE(scene.configure()) << scene.tracker.mLastError;
    scene.frame.mImageNames.insert(FrameImage::ExclusionMask);
    scene.learn(5000);
    size_t objects = 0;
    for (uint32_t p = 5100; p <= 8000; p += 100) {
        SCOPED_TRACE(p);
        scene.fill(120);
        scene.rect(10 + (p - 5100) / 40, 30, 16, 16, 240);
        ASSERT_TRUE(scene.step(p)) << scene.tracker.mLastError;
        ASSERT_TRUE(scene.frame.isImageSet(FrameImage::ExclusionMask, zuil::MultiImage::FlatGray));
        const zuil::FlatImage<1>& mask = scene.frame.getMultiImage(FrameImage::ExclusionMask).getFlatGray();
        ASSERT_EQ(static_cast<size_t>(width) * height, static_cast<size_t>(mask.mImage.size));
        EXPECT_EQ(
            mask.mImage.data + mask.mImage.size,
            std::find_if(mask.mImage.data, mask.mImage.data + mask.mImage.size, [](uint8_t v) { return v != 0; }));
        for (const auto& entry : scene.frame.getObjects()) {
            const Object& object = entry.second;
            SCOPED_TRACE(object.mId);
            ++objects;
            checkProgramsObject(object);
            zutl::TimeStamp newest;
            ASSERT_TRUE(object.newestTime(newest));
            EXPECT_TRUE(newest.isGMT());
            EXPECT_EQ(static_cast<int64_t>(p), newest.toElapsedTime().mMilliseconds);
            zutl::ElapsedTime oldest;
            ASSERT_TRUE(object.oldestPosition(oldest));
            EXPECT_TRUE(object.mFirstSeen.isGMT());
            EXPECT_EQ(oldest.mMilliseconds, object.mFirstSeen.toElapsedTime().mMilliseconds);
        }
    }
    EXPECT_GT(objects, 0u) << "no object to check";
}

}  // namespace
