// MotionWarden started with -port serves clients while it runs: on a port
// another program holds it says so once and waits; once the port is free it
// logs "Listening on port P", and a client that connects then gets the
// greeting heartbeat, a ping's heartbeat, the debug image query, a refusal
// of a command family the programs do not speak, and frames carrying the
// debug images it asked for.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "CameraInterfaceTestUtil.h"
#include "ConnectionCmd.h"
#include "Frame.h"
#include "FrameRequest.h"
#include "Heartbeat.h"
#include "TrackerCmd.h"
#include "zu_process.h"
#include "zu_program_home.h"
#include "zu_program_run.h"
#include "zu_raw_peer.h"
#include "zusl_Command.h"
#include "zusl_Ping.h"
#include "zusl_Result.h"

namespace {

const zutl::url kCamera("scopara://machine.localsite/Embedded");
// The emulator and a loaded machine are slow; a well-behaved exchange never
// comes near this.
const int kAnswerMs = 30000;

TEST(MotionWardenPort, ClientIsGreetedAnsweredAndSentTheImagesItAskedFor)
{
    zutest::ProgramHome home;
    ASSERT_TRUE(home.writeSettings());
    const int blocker = zutest::holdPort(0);
    ASSERT_GE(blocker, 0);
    const std::string port = std::to_string(zutest::localPort(blocker));
    zutest::ChildProgram child;
    // The scene starts over at its end, so the program runs until stopped.
    ASSERT_TRUE(zutest::startProgram(child, ZU_MOTION_WARDEN, home, {"CSDK_SIM_END=loop"}, {"-port", port}));
    ASSERT_TRUE(child.waitForOutput("WARN Port " + port + " is busy: trying again", zutest::kProgramWaitMs))
        << child.output();
    // The program analyses frames meanwhile; the port is tried every 100 ms.
    ASSERT_TRUE(child.waitForOutput("Min Width", zutest::kProgramWaitMs)) << child.output();
    EXPECT_EQ(0u, zutest::count(child.output(), "Listening"));
    ::close(blocker);
    ASSERT_TRUE(child.waitForOutput("INFO Listening on port " + port, zutest::kProgramWaitMs)) << child.output();

    // Listened on from that line on: the first connection is greeted.
    camtest::AskingClient client(static_cast<uint16_t>(std::stoi(port)));
    Heartbeat greeting;
    ASSERT_TRUE(client.read(greeting, kAnswerMs)) << child.output();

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
    const std::string output = child.output();
    EXPECT_EQ(1u, zutest::count(output, "is busy")) << output;
    EXPECT_EQ(1u, zutest::count(output, "Listening on port")) << output;
}

}  // namespace
