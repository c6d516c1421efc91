// The camera command family: the builders' checks and payloads, the getters
// (non-destructive, refusing a wrong sub-type or a short payload), the
// revision rewrite that leaves a bad payload as it was, the audit texts and
// attributes, and commands rebuilt from their received record form.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CameraCmd.h"
#include "CommandTestUtil.h"
#include "ScoparaAddress.h"
#include "zu_raised_text.h"
#include "zutl_Exception.h"
#include "zutl_Integer.h"

namespace {

using cmdtest::endsWith;
using zutest::raisedText;

// The command as the receiving program sees it.
CameraCmd received(const zusl::Command& sent) { return CameraCmd(cmdtest::received(sent)); }

// Machine m1 and camera Gate: the form the checking builders need.
const zutl::url kCamera("scopara://m1.localsite/Gate");
// Another accepted scheme with no machine or camera, refused by the checking builders only.
const zutl::url kDevice("dvc://device1");
// A machine without a camera: reload takes it, remove refuses it.
const zutl::url kMachine("scopara://m1.localsite");

// The name matches kCamera's camera; revision 1000 is what SetRevisionRewritesOnlyTheRevision
// finds left in a broken command.
CameraParams gate() { return CameraParams("Gate", zutl::TimeStamp(1000), zutl::UUID()); }

TEST(CameraCmdTest, CheckingBuildersNeedACameraAddressOthersTakeAnyAcceptedUrl)
{
    const zutl::TimeStamp rev(1000);
    struct Case {
        const char* name;
        std::function<void(const zutl::url&)> build;
        const char* refusal;  // null: accepts a dvc URL
    };
    // Each case builds with one URL inside raisedText, so an error raised by a builder becomes
    // text and the loop goes on to the next case.
    const Case cases[] = {
        {"add", [&](const zutl::url& u) { CameraCmd::add(u, gate(), true); }, "Add"},
        {"remove", [](const zutl::url& u) { CameraCmd::remove(u); }, "Remove"},
        {"set", [&](const zutl::url& u) { CameraCmd::set(u, gate()); }, "Set"},
        {"set url", [&](const zutl::url& u) { CameraCmd::set(u, "rtsp://x", rev); }, "Set"},
        {"set list", [&](const zutl::url& u) { CameraCmd::set(u, zusl::List<ProcessParams>(), rev); }, "Set"},
        {"rename", [](const zutl::url& u) { CameraCmd::rename(u, "Door"); }, "Rename"},
        {"getParams", [](const zutl::url& u) { CameraCmd::getParams(u); }, "GetParams"},
        {"getImage", [](const zutl::url& u) { CameraCmd::getImage(u); }, "GetImage"},
        {"ptz", [](const zutl::url& u) { CameraCmd::ptz(u, zuvl::PTZCmd::queryPresets("dvc://c")); }, "PTZ"},
        {"status", [](const zutl::url& u) { CameraCmd::queryCameraStatus(u); }, "QueryCameraStatus"},
        {"load", [](const zutl::url& u) { CameraCmd::load(u, zusl::StringMap<CameraParams>()); }, nullptr},
        {"query", [](const zutl::url& u) { CameraCmd::query(u); }, nullptr},
        {"disable", [](const zutl::url& u) { CameraCmd::disable(u); }, nullptr},
        {"enable", [](const zutl::url& u) { CameraCmd::enable(u); }, nullptr},
        {"canAdd", [&](const zutl::url& u) { CameraCmd::canAdd(u, gate()); }, nullptr},
        {"getInfo", [](const zutl::url& u) { CameraCmd::getInfo(u); }, nullptr},
        {"summaries", [](const zutl::url& u) { CameraCmd::getSummaries(u, true); }, nullptr},
        {"enrollment", [](const zutl::url& u) { CameraCmd::queryEnrollmentCameras(u); }, nullptr},
        {"move", [](const zutl::url& u) { CameraCmd::move(u, "Door"); }, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zutest::kNothingRaised, raisedText([&] { c.build(kCamera); })) << c.name;
        // The dvc URL splits the cases: builders with a refusal name must raise "CameraCmd::<name>
        // - must provide a valid machine and camera.", and the rest build without raising.
        const std::string dvc = raisedText([&] { c.build(kDevice); });
        if (c.refusal == nullptr)
            EXPECT_EQ(zutest::kNothingRaised, dvc) << c.name;
        else
            EXPECT_TRUE(
                endsWith(dvc, std::string("CameraCmd::") + c.refusal + " - must provide a valid machine and camera."))
                << c.name << ": " << dvc;
        // No builder takes a foreign scheme.
        EXPECT_TRUE(endsWith(raisedText([&] { c.build(zutl::url("http://x/y")); }), "Unable to validate URL.") ||
                    c.refusal != nullptr)
            << c.name;
    }
    // reload needs only a machine yet refuses dvc; remove needs a camera too.
    EXPECT_EQ(zutest::kNothingRaised, raisedText([] { CameraCmd::reload(kMachine); }));
    EXPECT_TRUE(
        endsWith(raisedText([] { CameraCmd::remove(kMachine); }), "Remove - must provide a valid machine and camera."));
    EXPECT_NE(zutest::kNothingRaised, raisedText([] { CameraCmd::reload(kDevice); }));
}

TEST(CameraCmdTest, NameChecks)
{
    // "gate" differs from the URL's "Gate" only in case, and both add and set refuse it, so the
    // name comparison is case-sensitive.
    CameraParams lower("gate", zutl::TimeStamp(), zutl::UUID());
    EXPECT_TRUE(endsWith(raisedText([&] { CameraCmd::add(kCamera, lower, false); }),
                         "CameraCmd::URI camera name does not match params name."));
    EXPECT_TRUE(endsWith(raisedText([&] { CameraCmd::set(kCamera, lower); }),
                         "CameraCmd::URI camera name does not match params name."));
    EXPECT_TRUE(endsWith(raisedText([] { CameraCmd::rename(kCamera, ""); }),
                         "CameraCmd::rename - must provide a valid camera name."));
    // Renaming to the current name raises nothing and gives an empty command: type and sub-type
    // -1, a site-only URL and no arguments.
    const CameraCmd same = CameraCmd::rename(kCamera, "Gate");
    EXPECT_EQ(-1, same.mCommandType.getValue());
    EXPECT_EQ(-1, same.mSubType.getValue());
    EXPECT_EQ("scopara://localsite", std::string(same.mURL));
    EXPECT_TRUE(same.mArgs->isEmpty());
}

TEST(CameraCmdTest, BuildersSetAuditTimeoutAndSummaryAddress)
{
    // Commands that change a camera are audited; queries are not.
    EXPECT_TRUE(CameraCmd::add(kCamera, gate(), false).getAudit());
    EXPECT_FALSE(CameraCmd::query(kCamera).getAudit());
    const CameraCmd move = CameraCmd::move(kCamera, "Door");
    EXPECT_TRUE(move.getAudit());
    // move also gets a 30000 ms timeout and no audit description.
    EXPECT_EQ(30000, move.mTimeout.mMilliseconds);
    EXPECT_EQ("", std::string(move.getCommandDescription()));
    // Built from a SummaryQuery alone, the URL has * for machine and camera within the site, and
    // the sub-type is 13.
    const CameraCmd q = CameraCmd::querySummaries(SummaryQuery());
    EXPECT_EQ("scopara://*.localsite/*/", std::string(q.mURL));
    EXPECT_EQ(13u, q.getCommandSubType());
    EXPECT_EQ("Query Track Summaries", std::string(q.getCommandString()));
    // Sub-type 19 has a name; 20 has none and falls back to "Undefined(20)".
    EXPECT_EQ("Undefined(20)", std::string(q.getCommandSubName(20)));
    EXPECT_EQ("Move Camera", std::string(q.getCommandSubName(19)));
}

TEST(CameraCmdTest, GettersReadTheReceivedPayloadAgainAndAgain)
{
    // received() turns the command into its record form and back, as a receiving program gets it.
    const CameraCmd add = received(CameraCmd::add(kCamera, gate(), true));
    EXPECT_TRUE(add.getBoolean());
    // A second read gives the same flag and both records stay in place, so the getters only peek.
    EXPECT_TRUE(add.getBoolean());
    EXPECT_EQ("Gate", std::string(add.getParams().mName));
    EXPECT_EQ(2u, add.mArgs->count());

    EXPECT_FALSE(received(CameraCmd::getSummaries(kCamera, false)).getBoolean());
    EXPECT_EQ("Door", std::string(received(CameraCmd::rename(kCamera, "Door")).getNewName()));
    EXPECT_EQ("Door", std::string(received(CameraCmd::move(kCamera, "Door")).getNewName()));
    SummaryQuery query;
    // Shows only that getQuery accepts a countSummaries command.
    received(CameraCmd::countSummaries(SummaryQuery())).getQuery(query);
    const zuvl::PTZCmd ptz = received(CameraCmd::ptz(kCamera, zuvl::PTZCmd::gotoPreset("p1", "dvc://c"))).getPTZCmd();
    EXPECT_EQ("p1", std::string(ptz.getPreset()));
    zusl::StringMap<CameraParams> cameras;
    cameras["Gate"] = gate();
    zusl::StringMap<CameraParams> back;
    received(CameraCmd::load(kCamera, cameras)).getCameraMap(back);
    ASSERT_EQ(1u, back.size());
    EXPECT_EQ("Gate", std::string(back["Gate"].mName));
    // The URL form of set builds full parameters: the name comes from the address's camera and the
    // video URL from the argument.
    const CameraParams viaUrl = received(CameraCmd::set(kCamera, "rtsp://cam", zutl::TimeStamp(5))).getParams();
    EXPECT_EQ("Gate", std::string(viaUrl.mName));
    EXPECT_EQ("rtsp://cam", std::string(viaUrl.mVideoURL));
}

TEST(CameraCmdTest, GettersRefuseOtherSubTypesAndShortPayloads)
{
    const CameraCmd query = CameraCmd::query(kCamera);
    struct Case {
        std::function<void()> get;
        const char* text;
    };
    SummaryQuery q;
    zusl::StringMap<CameraParams> m;
    // Each getter checks the sub-type first and raises with its own text; the texts differ in
    // form, some ending with a space and getNewName's with a period.
    const Case cases[] = {
        {[&] { query.getParams(); }, "getParams - only usable with a set/add Command "},
        {[&] { query.getBoolean(); }, "getBoolean - only usable with a summaries or add Command "},
        {[&] { query.getCameraMap(m); }, "getCameraMap - only usable with a load Command "},
        {[&] { query.getNewName(); }, "getNewName() - only usable with a rename/move commands."},
        {[&] { query.getQuery(q); }, "getQuery - only usable with a summaries Command "},
        {[&] { query.getPTZCmd(); }, "getPTZCmd - only usable with a PTZ Command "},
    };
    // Only the end of the raised text is compared.
    for (const Case& c : cases)
        EXPECT_TRUE(endsWith(raisedText(c.get), std::string("CameraCmd::") + c.text)) << c.text;

    // An Add Camera that lost its flag record: no flag is made up.
    zusl::Command shortAdd = CameraCmd::add(kCamera, gate(), true);
    // Replaces the payload with a stream holding only the parameters, as an Add Camera that lost
    // its flag record.
    shortAdd.mArgs = zutl::SmartPtr<zusl::MemIOStream>(new zusl::MemIOStream());
    *shortAdd.mArgs << gate();
    // getBoolean raises rather than answering a default.
    EXPECT_NE(zutest::kNothingRaised, raisedText([&] { CameraCmd(shortAdd).getBoolean(); }));
    // Payloads missing or of another kind.
    EXPECT_NE(zutest::kNothingRaised,
              raisedText([] { received(CameraCmd(kCamera, CameraCmd::RENAME_CAMERA, true)).getNewName(); }));
    // Built directly, so the sub-type is right but the payload holds an Integer where parameters
    // belong.
    zusl::Command mistyped = CameraCmd(kCamera, CameraCmd::SET_CAMERA, true);
    *mistyped.mArgs << zutl::Integer(3);
    EXPECT_NE(zutest::kNothingRaised, raisedText([&] { CameraCmd(mistyped).getParams(); }));
}

TEST(CameraCmdTest, SetRevisionRewritesOnlyTheRevision)
{
    CameraCmd set = CameraCmd::set(kCamera, gate());
    // setRevision reads the parameters, stamps the new revision and writes them back: still one
    // record, with the name kept.
    ASSERT_TRUE(set.setRevision(zutl::TimeStamp(2000)));
    EXPECT_EQ(1u, set.mArgs->count());
    EXPECT_EQ(2000, static_cast<long>(set.getParams().mRevision));
    EXPECT_EQ("Gate", std::string(set.getParams().mName));

    CameraCmd add = CameraCmd::add(kCamera, gate(), true);
    // For add, the flag record after the parameters survives the rewrite.
    ASSERT_TRUE(add.setRevision(zutl::TimeStamp(3000)));
    EXPECT_EQ(2u, add.mArgs->count());
    EXPECT_EQ(3000, static_cast<long>(add.getParams().mRevision));
    EXPECT_TRUE(add.getBoolean());

    // setRevision reports failures on stdout, captured here to check the text.
    testing::internal::CaptureStdout();
    CameraCmd empty(kCamera, CameraCmd::SET_CAMERA, true);
    // No parameters in the payload leaves nothing to rewrite, so the answer is false.
    EXPECT_FALSE(empty.setRevision(zutl::TimeStamp(1)));
    // An Add Camera without its flag: refused, the parameters left in place.
    zusl::Command shortAdd = CameraCmd::add(kCamera, gate(), true);
    shortAdd.mArgs = zutl::SmartPtr<zusl::MemIOStream>(new zusl::MemIOStream());
    *shortAdd.mArgs << gate();
    CameraCmd broken(shortAdd);
    EXPECT_FALSE(broken.setRevision(zutl::TimeStamp(4000)));
    const std::string out = testing::internal::GetCapturedStdout();
    // find returning 0 means the output starts with this text.
    EXPECT_EQ(0u, out.find("Caught exception when setting revision: ")) << out;
    // After the refusal the payload still holds its one record, with revision 1000 from gate()
    // rather than 4000.
    EXPECT_EQ(1u, broken.mArgs->count());
    CameraParams kept;
    broken.mArgs->peek(kept);
    EXPECT_EQ(1000, static_cast<long>(kept.mRevision));
}

TEST(CameraCmdTest, AuditTextsAndAttributes)
{
    struct Case {
        CameraCmd command;
        const char* description;
    };
    // One description per changing command, naming the camera from the URL and, for rename, the
    // new name; query has none.
    const Case cases[] = {
        {CameraCmd::add(kCamera, gate(), false), "Add camera [Gate]"},
        {CameraCmd::remove(kCamera), "Remove camera [Gate]"},
        {CameraCmd::set(kCamera, gate()), "Set camera [Gate]"},
        {CameraCmd::rename(kCamera, "Door"), "Rename camera [Gate] to [Door]"},
        {CameraCmd::disable(kCamera), "Disable camera [Gate]"},
        {CameraCmd::enable(kCamera), "Enable camera [Gate]"},
        {CameraCmd::query(kCamera), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.description, std::string(c.command.getCommandDescription()));

    zusl::StringMap<zutl::String> attributes;
    attributes["other"] = "1";
    // A plain camera address adds no attribute, and the existing "other" entry is kept.
    CameraCmd::query(kCamera).getCommandAttributes(attributes);
    EXPECT_EQ(1u, attributes.size());
    const zutl::UUID guid(true);
    ScoparaAddress address("Gate", "", "m1");
    address.setGUID(ScoparaAddress::CAMERA, guid);
    // An address carrying a camera GUID adds "camera-guid" with that GUID as text.
    CameraCmd::query(zutl::url(address.toURL())).getCommandAttributes(attributes);
    EXPECT_EQ(2u, attributes.size());
    EXPECT_EQ(guid.toString(), attributes["camera-guid"]);
}

}  // namespace
