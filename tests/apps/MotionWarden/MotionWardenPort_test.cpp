// MotionWarden started with -port serves clients while it runs: the greeting
// heartbeat, a ping's heartbeat, the debug image query, a refusal of a
// command family the programs do not speak, and frames carrying the debug
// images a client asked for.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CameraInterfaceTestUtil.h"
#include "ConnectionCmd.h"
#include "Frame.h"
#include "FrameRequest.h"
#include "Heartbeat.h"
#include "TrackerCmd.h"
#include "zu_process.h"
#include "zu_program_home.h"
#include "zu_program_run.h"
#include "zusl_Command.h"
#include "zusl_Ping.h"
#include "zusl_Result.h"

namespace {

const zutl::url kCamera("scopara://machine.localsite/Embedded");
// The emulator and a loaded machine are slow; a well-behaved exchange never
// comes near this.
const int kAnswerMs = 30000;

// A client the program has greeted. The program logs that it listens before
// its server has bound the port, so an early connection is refused (or, on
// an ephemeral port, may even meet itself): a client that is not greeted
// within a few seconds, or whose first record is not the greeting, is
// replaced.
std::unique_ptr<camtest::AskingClient> greetedClient(uint16_t port, Heartbeat& greeting)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(zutest::kProgramWaitMs);
    while (std::chrono::steady_clock::now() < end) {
        std::unique_ptr<camtest::AskingClient> client(new camtest::AskingClient(port));
        const bool arrived =
            camtest::eventually([&] { return client->mStream.hasWholeRecord() || client->mStream.hasFailed(); }, 5000);
        // The first record must be the greeting: a heartbeat without the
        // periodic ones' attributes.
        if (arrived && client->mStream.hasWholeRecord() && client->readAs(greeting, 5000) &&
            greeting.getAttribute("video-loss").empty())
            return client;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nullptr;
}

TEST(MotionWardenPort, ClientIsGreetedAnsweredAndSentTheImagesItAskedFor)
{
    zutest::ProgramHome home;
    ASSERT_TRUE(home.writeSettings());
    const int port = zutest::freePort();
    ASSERT_GT(port, 0);
    zutest::ChildProgram child;
    // The scene starts over at its end, so the program runs until stopped.
    ASSERT_TRUE(
        zutest::startProgram(child, ZU_MOTION_WARDEN, home, {"CSDK_SIM_END=loop"}, {"-port", std::to_string(port)}));
    ASSERT_TRUE(child.waitForOutput("Listening on port " + std::to_string(port), zutest::kProgramWaitMs))
        << child.output();

    Heartbeat greeting;
    const std::unique_ptr<camtest::AskingClient> connected = greetedClient(static_cast<uint16_t>(port), greeting);
    ASSERT_TRUE(connected != nullptr) << child.output();
    camtest::AskingClient& client = *connected;

    client.mStream << zusl::Ping();
    Heartbeat pong;
    ASSERT_TRUE(client.read(pong, kAnswerMs));

    zusl::Result images;
    ASSERT_TRUE(client.ask(TrackerCmd::queryImages(kCamera), images, kAnswerMs));
    EXPECT_EQ(0, images.mCode.getValue());
    zusl::Set<zutl::String> names;
    ASSERT_TRUE(images.peek(names));
    EXPECT_EQ((zusl::Set<zutl::String>{"Activity Image", "Background Image", "Exclusion Mask", "Foreground Image",
                                       "Native Image", "Peripheral Image", "Processed Image"}),
              names);

    // Pan-tilt-zoom is no family of the programs.
    zusl::Result refused;
    ASSERT_TRUE(client.ask(zusl::Command("dvc://camera", 2005, 3), refused, kAnswerMs));
    EXPECT_EQ(-4, refused.mCode.getValue());
    EXPECT_EQ("Unsupported command.", std::string(refused.mMessage));

    FrameRequest request;
    request.mImageTypes.insert("Background Image");
    request.mImageTypes.insert("Foreground Image");
    request.mFps = zutl::Integer(0);
    request.mTracks = zutl::Integer(1);
    zusl::Result accepted;
    ASSERT_TRUE(client.ask(ConnectionCmd::frameRequest(kCamera, request), accepted, kAnswerMs));
    ASSERT_EQ(0, accepted.mCode.getValue());

    // The frame in flight when the request landed may lack the images; the
    // ones after it carry both.
    int withImages = 0;
    for (int i = 0; i < 5 && withImages < 2; ++i) {
        Frame frame;
        ASSERT_TRUE(client.read(frame, kAnswerMs)) << "frame " << i;
        if (frame.isImageSet("Background Image", 0xFFFFFFFFu) && frame.isImageSet("Foreground Image", 0xFFFFFFFFu)) {
            EXPECT_EQ((zusl::Set<zutl::String>{"Background Image", "Foreground Image"}), frame.mImageNames);
            EXPECT_FALSE(frame.isImageSet("Native Image", 0xFFFFFFFFu));
            ++withImages;
        }
    }
    EXPECT_EQ(2, withImages);

    ASSERT_TRUE(child.signal(SIGTERM));
    zutest::expectCleanStop(child);
}

}  // namespace
