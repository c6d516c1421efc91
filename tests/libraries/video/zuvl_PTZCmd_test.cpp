// The pan-tilt-zoom command: the URL check, the preset argument read
// without consuming it, the names (bounded), and the command read back from
// its record form into the empty command.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zu_raised_text.h"
#include "zusl_MemIOStream.h"
#include "zutl_Exception.h"
#include "zuvl_PTZCmd.h"

namespace {

// Exact text raised when the constructor rejects a URL; the test compares the whole string, so any
// change to the raised message text breaks it.
const char* const kInvalid = "../../../../../libraries/src/video/zuvl_PTZCmd (28): zuvl::PTZCmd::Invalid PTZ Command";
// Text raised by getPreset on a command that carries no preset; the query and a plain pan both
// raise it.
const char* const kNoPreset =
    "../../../../../libraries/src/video/zuvl_PTZCmd (63): zuvl::PTZCmd::getPreset() - Only valid for a "
    "GotoPreset and AddPreset Command.";

// Only the lowercase dvc scheme with a host passes, with or without a path and query; an uppercase
// scheme, a path with no host, another scheme, a bare name and empty text all raise kInvalid.
TEST(PTZCmdTest, OnlyDvcWithAHostIsAccepted)
{
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {{"dvc://cam1", true},
                          {"dvc://cam1/ptz?x=1", true},
                          {"DVC://cam1", false},
                          {"dvc:/path-only", false},
                          {"scopara://m.s/cam", false},
                          {"cam1", false},
                          {"", false}};
    for (const Case& c : cases) {
        // raisedText returns kNothingRaised when the lambda returns normally and the exception
        // text otherwise; a null argument pointer is accepted for a pan.
        const std::string thrown =
            zutest::raisedText([&] { zuvl::PTZCmd p(zuvl::PTZCmd::PAN_LEFT, nullptr, zutl::url(c.url)); });
        EXPECT_EQ(c.ok ? zutest::kNothingRaised : kInvalid, thrown) << c.url;
    }
}

TEST(PTZCmdTest, BuildersNamesAndPresets)
{
    // The builder takes the URL as plain text; a query has subtype 0 and an empty argument stream.
    const zuvl::PTZCmd query = zuvl::PTZCmd::queryPresets("dvc://cam1");
    EXPECT_EQ(2005, query.mCommandType.getValue());
    EXPECT_EQ(0u, query.getCommandSubType());
    EXPECT_TRUE(query.mArgs->isEmpty());
    EXPECT_EQ("PTZCmd::QueryPresets", std::string(query.getCommandString()));
    EXPECT_EQ(kNoPreset, zutest::raisedText([&] { query.getPreset(); }));

    const zuvl::PTZCmd go = zuvl::PTZCmd::gotoPreset("gate", "dvc://cam1");
    EXPECT_EQ(2u, go.getCommandSubType());
    EXPECT_EQ("gate", std::string(go.getPreset()));
    // Reading the preset twice gives the same name, so getPreset reads the argument stream without
    // consuming it.
    EXPECT_EQ("gate", std::string(go.getPreset())) << "the preset stays in the stream";

    const zutl::String preset("door");
    // Passing ADD_PRESET with a string pointer stores that string as the preset argument, read
    // back the same way as with the gotoPreset builder.
    const zuvl::PTZCmd add(zuvl::PTZCmd::ADD_PRESET, &preset, zutl::url("dvc://cam1"));
    EXPECT_EQ("door", std::string(add.getPreset()));

    const zuvl::PTZCmd pan(zuvl::PTZCmd::PAN_LEFT, nullptr, zutl::url("dvc://cam1"));
    EXPECT_EQ(kNoPreset, zutest::raisedText([&] { pan.getPreset(); }));

    struct Name {
        uint32_t subType;
        const char* name;
    };
    // Known subtypes map to fixed names; any other number yields "Undefined(n)" with that number
    // in the parentheses.
    const Name names[] = {
        {0, "QueryPresets"}, {3, "PanLeft"}, {8, "ZoomOut"}, {9, "Undefined(9)"}, {255, "Undefined(255)"}};
    for (const Name& n : names)
        EXPECT_EQ(n.name, std::string(pan.getCommandSubName(n.subType)));
}

TEST(PTZCmdTest, ReadsBackIntoTheEmptyCommand)
{
    // The default command has the bare dvc:/ URL and -1 in both type fields; it is the target that
    // a stream read fills.
    const zuvl::PTZCmd empty;
    EXPECT_EQ("dvc:/", std::string(empty.mURL));
    EXPECT_EQ(-1, empty.mCommandType.getValue());
    EXPECT_EQ(-1, empty.mSubType.getValue());

    zusl::MemIOStream stream;
    // Writing the built command and reading it into an empty one restores the type, the URL and
    // the preset argument.
    stream << zuvl::PTZCmd::gotoPreset("gate", "dvc://cam1");
    zuvl::PTZCmd back;
    stream >> back;
    EXPECT_EQ(2005, back.mCommandType.getValue());
    EXPECT_EQ("dvc://cam1", std::string(back.mURL));
    EXPECT_EQ("gate", std::string(back.getPreset()));
}

}  // namespace
