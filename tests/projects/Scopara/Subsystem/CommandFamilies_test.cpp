// The command families of the camera link: the URL check, names from the
// command's URL, the name tables (bounded), the builders' checks, the
// getters that read arguments without consuming them, and rebuilding a
// family object from a received command without the check.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CommandTestUtil.h"
#include "ConnectionCmd.h"
#include "FrameRequest.h"
#include "ScoparaCmd.h"
#include "TrackerCmd.h"
#include "zu_raised_text.h"
#include "zusl_MemIOStream.h"
#include "zutl_Exception.h"
#include "zutl_Integer.h"

namespace {

using cmdtest::endsWith;
using cmdtest::received;
using zutest::raisedText;

// The scheme must be scopara or dvc in any letter case; another scheme, no scheme, or an empty URL
// is rejected.
TEST(ScoparaCmdTest, ConstructorAcceptsOnlyScoparaAndDvc)
{
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {{"SCOPARA://m.s/cam", true}, {"DvC://device", true}, {"scopara://localsite", true},
                          {"http://m.s/cam", false},   {"m.s/cam", false},     {"", false}};
    for (const Case& k : cases) {
        EXPECT_EQ(k.ok, ScoparaCmd::validate(zutl::url(k.url))) << k.url;
        // The constructor throws for exactly the URLs validate rejects, with a message ending in
        // the class name and reason.
        const std::string thrown = raisedText([&] { ScoparaCmd c(3004, 0, zutl::url(k.url)); });
        if (k.ok)
            EXPECT_EQ(zutest::kNothingRaised, thrown) << k.url;
        else
            EXPECT_TRUE(endsWith(thrown, "ScoparaCmd::Unable to validate URL.")) << k.url << ": " << thrown;
    }
}

TEST(ScoparaCmdTest, NamesComeFromTheURL)
{
    struct Case {
        const char* url;
        const char* machine;
        const char* camera;
        const char* spy;
    };
    // The host gives the machine as "machine.site" and the path gives camera then spy; a dvc URL,
    // or a path with three segments, yields empty names.
    const Case cases[] = {
        {"scopara://m1.localsite/front/Zone 1", "m1", "front", "Zone 1"},
        {"dvc://device/x", "", "", ""},
        {"scopara://m.s/a/b/c", "", "", ""},
    };
    for (const Case& k : cases) {
        ScoparaCmd c(3012, 0, zutl::url(k.url));
        EXPECT_EQ(k.machine, c.getMachineName()) << k.url;
        EXPECT_EQ(k.camera, c.getCameraName(false)) << k.url;
        EXPECT_EQ(k.spy, c.getSpyName(false)) << k.url;
    }
    // A "*" camera reads as "[All Cameras]" when the readable form is asked for.
    ScoparaCmd star(3012, 0, zutl::url("scopara://m.s/*/*"));
    EXPECT_EQ("[All Cameras]", star.getCameraName(true));
    EXPECT_EQ("ScoparaCmd", star.getComandName());
}

TEST(ScoparaCmdTest, ReceivedCommandsRebuildWithoutTheCheck)
{
    // An http URL would fail the constructor check; the command carries one Integer argument.
    zusl::Command foreign("http://elsewhere", 3012, 1);
    *foreign.mArgs << zutl::Integer(42);
    const zusl::Command got = received(foreign);
    // Built from a received command, the family object skips the URL check, reads subtype 1 as
    // "Remove Object" and keeps the command's UUID; the id is read twice to show reading does not
    // consume it.
    TrackerCmd t(got);
    EXPECT_EQ("Remove Object", t.getCommandString());
    EXPECT_EQ(42u, t.getObjectID());
    EXPECT_EQ(42u, t.getObjectID());
    EXPECT_EQ("", t.getCameraName(false));
    EXPECT_EQ(got.mUUID, t.mUUID);
    ConnectionCmd c(got);
    // Assigning a default Command leaves a command type of -1.
    c = zusl::Command();  // assignment from a plain command works too
    EXPECT_EQ(-1, c.mCommandType.getValue());
}

TEST(ScoparaCmdTest, NameTablesAreBounded)
{
    struct Case {
        unsigned int subType;
        const char* connection;
        const char* tracker;
    };
    // The connection table has three names and the tracker table four; any subtype past the end
    // reads as "Undefined(n)".
    const Case cases[] = {
        {0, "Connect Camera", "Query Debug Images"}, {1, "Disconnect Camera", "Remove Object"},
        {2, "Request Frames", "Lock Tracking"},      {3, "Undefined(3)", "Unlock Tracking"},
        {4, "Undefined(4)", "Undefined(4)"},         {255, "Undefined(255)", "Undefined(255)"},
    };
    for (const Case& k : cases) {
        zusl::Command raw("scopara://x", 0, k.subType);
        EXPECT_EQ(k.connection, ConnectionCmd(raw).getCommandString()) << k.subType;
        EXPECT_EQ(k.tracker, TrackerCmd(raw).getCommandString()) << k.subType;
    }
    // Subtype 0x102 reads as "Request Frames", the name subtype 2 has.
    zusl::Command audited("scopara://x", 0, 0x102);
    EXPECT_EQ("Request Frames", ConnectionCmd(audited).getCommandString());
    EXPECT_EQ("ConnectionCmd", ConnectionCmd(audited).getCommandName());
    EXPECT_EQ("TrackerCmd", TrackerCmd(audited).getCommandName());
}

TEST(ConnectionCmdTest, BuildersCheckTheirURLs)
{
    struct Case {
        bool connect;
        const char* url;
        const char* error;  // the end of the message, or "" when built
    };
    const Case cases[] = {
        {true, "dvc://device", ""},
        {true, "scopara://m.s/cam", ""},
        {true, "dvc://", "Invalid Video URL:  Domain must be specified and scheme must be DVC or SCOPARA"},
        {true, "DVC://device", "Invalid Video URL:  Domain must be specified and scheme must be DVC or SCOPARA"},
        {true, "scopara://m.s", "Invalid Camera URL:  Machine and Camera must be set."},
        {false, "dvc://device", ""},
        {false, "dvc://", "Invalid Video URL:  Domain cannot be empty."},
        {false, "scopara://m.s", "Invalid Video  URL:  Machine and Camera must be set."},
        {false, "DVC://device", "Invalid Video  URL:  Machine and Camera must be set."},
    };
    for (const Case& k : cases) {
        const std::string thrown = raisedText([&] {
            const ConnectionCmd c =
                k.connect ? ConnectionCmd::connect(zutl::url(k.url)) : ConnectionCmd::disconnect(zutl::url(k.url));
            EXPECT_EQ(k.connect ? "Connect Camera" : "Disconnect Camera", c.getCommandString());
        });
        if (*k.error)
            EXPECT_TRUE(endsWith(thrown, std::string("ConnectionCmd::") + k.error)) << k.url << ": " << thrown;
        else
            EXPECT_EQ(zutest::kNothingRaised, thrown) << k.url;
    }
}

TEST(ConnectionCmdTest, FrameRequestReadsBackAndAgain)
{
    FrameRequest request("Processed Image");
    request.mTracks = 1;
    request.mFps = 12;
    request.mResolution = zuvl::Resolution(320, 240);
    const ConnectionCmd sent = ConnectionCmd::frameRequest(zutl::url("scopara://m.s/cam"), request);
    const ConnectionCmd c(received(sent));
    // The request is read twice to show getFrameRequest leaves the arguments in place.
    for (int i = 0; i < 2; ++i) {
        const FrameRequest got = c.getFrameRequest();
        EXPECT_EQ(1, got.mTracks.getValue());
        EXPECT_EQ(12, got.mFps.getValue());
        EXPECT_EQ(1u, got.mImageTypes.size());
        EXPECT_EQ(320, got.mResolution.getWidth());
    }
    // A command whose subtype is not a frame request throws.
    EXPECT_TRUE(endsWith(raisedText([] { ConnectionCmd::connect(zutl::url("dvc://d")).getFrameRequest(); }),
                         "getFrameRequest() - only usable on a FrameRequest Command"));
    // The right subtype with no arguments, or with just one Integer, still throws.
    ConnectionCmd empty(zutl::url("dvc://d"), ConnectionCmd::REQUEST_FRAMES);
    EXPECT_THROW(empty.getFrameRequest(), zutl::Exception);
    *empty.mArgs << zutl::Integer(1);
    EXPECT_THROW(empty.getFrameRequest(), zutl::Exception);
}

TEST(ConnectionCmdTest, MachineNameByScheme)
{
    // A dvc URL gives its host as the machine, a scopara URL gives the first host label, and an
    // upper-case "DVC" gives an empty name.
    EXPECT_EQ("device", ConnectionCmd(zutl::url("dvc://device"), 0).getMachineName());
    EXPECT_EQ("m1", ConnectionCmd(zutl::url("scopara://m1.s/cam"), 0).getMachineName());
    EXPECT_EQ("", ConnectionCmd(zutl::url("DVC://device"), 0).getMachineName());
}

TEST(TrackerCmdTest, BuildersAndObjectId)
{
    const zutl::url cam("scopara://m.s/cam");
    EXPECT_EQ("Query Debug Images", TrackerCmd::queryImages(cam).getCommandString());
    EXPECT_EQ("Lock Tracking", TrackerCmd::lock(cam).getCommandString());
    EXPECT_EQ("Unlock Tracking", TrackerCmd::unlock(cam).getCommandString());
    const TrackerCmd remove = TrackerCmd::removeObject(cam, 42);
    EXPECT_EQ("Remove Object", remove.getCommandString());
    EXPECT_EQ(42u, remove.getObjectID());
    EXPECT_EQ(42u, remove.getObjectID());
    // A query-images command carries no object id, so reading one throws.
    EXPECT_THROW(TrackerCmd::queryImages(cam).getObjectID(), zutl::Exception);
    // Lock needs both machine and camera: a scopara URL without a camera and a dvc URL are both
    // refused.
    for (const char* url : {"scopara://m.s", "dvc://device"}) {
        EXPECT_TRUE(endsWith(raisedText([&] { TrackerCmd::lock(zutl::url(url)); }),
                             "TrackerCmd::Invalid URL:  Camera and Machine field must be defined."))
            << url;
    }
}

}  // namespace
