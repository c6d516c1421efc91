// The camera configuration records: the camera map (status words, filters,
// the exact Query Cameras answer), the camera group (membership at the
// camera level, its forms), the camera parameters (process-list edits,
// video-URL options, forms), with golden byte forms and readers that refuse
// every short form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CameraGroup.h"
#include "CameraMap.h"
#include "CameraParams.h"
#include "ScoparaAddress.h"
#include "zu_record_test_util.h"
#include "zu_test_support.h"
#include "zutl_Platform.h"

// Passes only when compareGolden returns an empty string, so any text it returns is what the
// failure reports.
#define EXPECT_GOLDEN(name, bytes) EXPECT_EQ("", zutest::compareGolden(name, bytes))

namespace {

// ------------------------------------------------------------ camera map

TEST(CameraMapTest, StatusWords)
{
    // One row type serves both directions: in toText the status is the input and the text is
    // expected, and in fromText it is the other way round.
    struct Case {
        uint32_t status;
        const char* text;
    };
    // Several status words map to the same text and some map to an empty string, so statusToString
    // cannot be read back to the word it came from.
    const Case toText[] = {
        {0x12, "enabled|online"},  {0x03, "disabled"}, {0x30, "online"}, {0x82, "enabled|unregistered"}, {0x08, ""},
        {0x11, "disabled|online"}, {0x06, "enabled"},  {0x00, ""},       {0x1FF, "disabled|online"}};
    for (const Case& c : toText)
        EXPECT_EQ(c.text, std::string(CameraMap::statusToString(c.status))) << c.status;
    // Parsing ignores case and empty pieces between separators ("Enabled||ONLINE" gives 0x12),
    // words it does not know add nothing ("sideways" gives 0), and an empty string gives 0.
    const Case fromText[] = {
        {0x12, "Enabled||ONLINE"}, {0x80, "unregistered"}, {0, "sideways"}, {0, ""}, {0x14, "deleted|online|nonsense"}};
    for (const Case& c : fromText)
        EXPECT_EQ(c.status, CameraMap::statusFromString(c.text)) << c.text;
    // Neither 0x10 nor 0x02 counts as running by itself, while 0x12 and 0x13 do.
    EXPECT_TRUE(CameraMap::cameraRunning(0x12));
    EXPECT_TRUE(CameraMap::cameraRunning(0x13));
    EXPECT_FALSE(CameraMap::cameraRunning(0x10));
    EXPECT_FALSE(CameraMap::cameraRunning(0x02));
}

TEST(CameraMapTest, MachinesAndCameras)
{
    // The checks below all run on the state built up here, in this order.
    CameraMap map;
    EXPECT_TRUE(map.addMachine("m1", 0x12));
    // A machine name already present is refused, and a camera for an unknown machine is refused
    // without creating that machine, as the size of 1 shows.
    EXPECT_FALSE(map.addMachine("m1", 0x21));
    EXPECT_FALSE(map.addCamera("m9", "c", 0x12));
    EXPECT_EQ(1u, map.mMachines.size());
    EXPECT_TRUE(map.addCamera("m1", "gate", 0x12));
    EXPECT_TRUE(map.addCamera("m1", "door", 0x13));
    // removeCamera reports true for a known machine even when the camera is absent; only an
    // unknown machine gives false.
    EXPECT_TRUE(map.removeCamera("m1", "absent"));
    EXPECT_FALSE(map.removeCamera("m9", "gate"));
    EXPECT_TRUE(map.addMachine("m2", 0x13));
    EXPECT_TRUE(map.addCamera("m2", "gate", 0x21));

    zusl::StringMap<zutl::Integer> machines;
    // Filters by status: 0x12 keeps only m1 because m2 was added with 0x13, while 0 keeps both,
    // and the map is refilled on each call.
    map.getMachines(machines, 0x12);
    ASSERT_EQ(1u, machines.size());
    EXPECT_EQ(1u, machines.count("m1"));
    map.getMachines(machines, 0);
    EXPECT_EQ(2u, machines.size());

    EXPECT_EQ(1u, map.getCameras("m1", 0x12).size());
    EXPECT_EQ(0u, map.getCameras("m9", 0).size());
    // An empty machine name gathers cameras from every machine keyed by camera name alone, so the
    // two "gate" cameras collapse into one entry.
    const zusl::StringMap<zutl::Integer> all = map.getCameras("", 0);
    EXPECT_EQ(2u, all.size());
    EXPECT_EQ(0x21, all.find("gate")->second.getValue()) << "the later machine wins";

    // This overload returns addresses tagged with site "localsite"; with status 0 all three
    // cameras come back, both gates included, because each address keeps its machine.
    const CameraGroup group = map.getCameras(0x12);
    ASSERT_EQ(1u, group.mAddresses.size());
    EXPECT_EQ("gate", std::string(group.mAddresses.front().cameraName));
    EXPECT_EQ("m1", std::string(group.mAddresses.front().machineName));
    EXPECT_EQ("localsite", std::string(group.mAddresses.front().siteName));
    EXPECT_EQ(3u, map.getCameras(0u).mAddresses.size());

    // The check looks up the camera under the named machine: m2's gate has status 0x21, which is
    // not running, and an unknown camera gives false.
    EXPECT_TRUE(map.cameraRunning(ScoparaAddress("door", "", "m1")));
    EXPECT_FALSE(map.cameraRunning(ScoparaAddress("gate", "", "m2")));
    EXPECT_FALSE(map.cameraRunning(ScoparaAddress("none", "", "m1")));
    // An empty machine name searches every machine (the last gate is m2's).
    EXPECT_FALSE(map.cameraRunning(ScoparaAddress("gate", "", "")));
    EXPECT_TRUE(map.cameraRunning(ScoparaAddress("door", "", "")));

    zusl::StringMap<zutl::String> attributes;
    attributes["ip"] = "10.0.0.1";
    EXPECT_TRUE(map.setMachineAttrs("m1", attributes));
    EXPECT_FALSE(map.setMachineAttrs("m9", attributes));
    zutl::Attributes out;
    out.setAttribute("stale", "1");
    // A successful read replaces the contents of out, so the "stale" key set beforehand is gone.
    EXPECT_TRUE(map.getMachineAttrs("m1", out));
    EXPECT_EQ("10.0.0.1", std::string(out.getAttribute("ip")));
    EXPECT_TRUE(out.getAttribute("stale").empty());
    // A failed read leaves out as it was, with ip still present.
    EXPECT_FALSE(map.getMachineAttrs("m9", out));
    EXPECT_EQ("10.0.0.1", std::string(out.getAttribute("ip")));
}

TEST(CameraMapTest, FormsAndTheQueryCamerasAnswer)
{
    const CameraMap empty;
    // The binary length is the 23 characters of this XML plus 5 bytes of framing.
    EXPECT_EQ("<CameraMap></CameraMap>", empty.toXML());
    EXPECT_EQ(23u + 5u, empty.getBinLength());

    // The answer the programs give, for this host.
    const zutl::String host = zutl::getMachineName();
    CameraMap answer;
    answer.addMachine(host.c_str(), CameraMap::STATUS_ENABLED | CameraMap::STATUS_ONLINE);
    answer.addCamera(host.c_str(), "Embedded", 0x12);
    // The expected text must match exactly, including the spacing in the camera element's
    // attribute.
    const std::string expected = "<CameraMap><machine status=\"enabled|online\">" + std::string(host) +
                                 "<camera status =\"enabled|online\">Embedded</camera></machine></CameraMap>";
    EXPECT_EQ(expected, answer.toXML());
    const std::vector<uint8_t> form = zutest::binaryOf(answer);
    // The binary form is the XML text with 4 bytes in front and 1 byte after it.
    ASSERT_EQ(expected.size() + 5, form.size());
    EXPECT_EQ(expected, std::string(form.begin() + 4, form.end() - 1));

    // A fixed machine name keeps the golden file the same on every host.
    CameraMap fixed;
    fixed.addMachine("cam01", 0x12);
    fixed.addCamera("cam01", "Embedded", 0x12);
    zusl::StringMap<zutl::String> attributes;
    attributes["site"] = "north";
    fixed.setMachineAttrs("cam01", attributes);
    EXPECT_GOLDEN("CameraMap_cam01.bin", zutest::binaryOf(fixed));

    // The null XML iterator reads nothing back: every read is refused and
    // leaves the map as it was.
    CameraMap back;
    // The "kept" machine is seeded so the test can show that refused reads leave it in place.
    back.addMachine("kept", 1);
    EXPECT_EQ("zusl::Serializable::fromBin() - Failed!", zutest::raisedText([&] { zutest::readFrom(back, form); }));
    EXPECT_FALSE(back.fromXML(expected.c_str()));
    EXPECT_EQ(1u, back.mMachines.count("kept"));
    // Every short prefix of the form, from empty up to four bytes, must also raise.
    for (size_t n = 0; n < 5; ++n)
        EXPECT_NE(zutest::kNothingRaised, zutest::raisedText([&] { zutest::readFrom(back, form, n); })) << n;
}

// ------------------------------------------------------------ camera group

ScoparaAddress camera(const char* name, const char* machine = "m1") { return ScoparaAddress(name, "", machine); }

TEST(CameraGroupTest, MembersAreUniqueAtTheCameraLevel)
{
    CameraGroup group;
    // add returns end() when it refuses an address and any other iterator when it stores it.
    EXPECT_NE(group.end(), group.add(camera("gate")));
    // Same camera and machine with a new GUID is still refused as a duplicate.
    ScoparaAddress sameOtherGuid = camera("gate");
    sameOtherGuid.setGUID(ScoparaAddress::CAMERA, zutl::UUID(true));
    EXPECT_EQ(group.end(), group.add(sameOtherGuid));
    EXPECT_EQ(group.end(), group.add(ScoparaAddress("", "", "m1"))) << "no camera name, no GUID";
    // The same camera name on another machine is a different member and is accepted.
    EXPECT_NE(group.end(), group.add(camera("gate", "m2")));
    EXPECT_NE(group.end(), group.add(camera("door")));
    EXPECT_EQ(3u, group.mAddresses.size());
    EXPECT_TRUE(group.exists(camera("door"), ScoparaAddress::CAMERA));
    // At machine level only the machine has to match, so any camera on m2 counts as present.
    EXPECT_TRUE(group.exists(camera("x", "m2"), ScoparaAddress::MACHINE));
    EXPECT_FALSE(group.exists(camera("x", "m3"), ScoparaAddress::MACHINE));
    // Removal drops only m1's gate, and m2's gate then comes first because members keep their
    // insertion order.
    group.remove(camera("gate"));
    EXPECT_EQ(2u, group.mAddresses.size());
    EXPECT_EQ("m2", std::string(group.mAddresses.front().machineName));
    // Removing an address that is not a member changes nothing.
    group.remove(camera("absent"));
    EXPECT_EQ(2u, group.mAddresses.size());
}

TEST(CameraGroupTest, CompareNeedsNameCountAndOrder)
{
    // Both groups hold the same members in opposite order.
    CameraGroup a, b;
    a.mName = b.mName = "Lobby";
    a.add(camera("gate"));
    a.add(camera("door"));
    b.add(camera("door"));
    b.add(camera("gate"));
    // At camera level order matters, so the groups differ; at machine level every member is on m1,
    // so they match.
    EXPECT_FALSE(a.compare(b, ScoparaAddress::CAMERA));
    EXPECT_TRUE(a.compare(b, ScoparaAddress::MACHINE));
    // A copy compares equal, and changing only its name makes it differ.
    CameraGroup c = a;
    EXPECT_TRUE(a.compare(c, ScoparaAddress::CAMERA));
    c.mName = "Hall";
    EXPECT_FALSE(a.compare(c, ScoparaAddress::CAMERA));
}

TEST(CameraGroupTest, Forms)
{
    CameraGroup group;
    // The '<' in the name checks that it is escaped in the XML attribute.
    group.mName = "a<b";
    group.mSettings = zutl::Integer(3);
    EXPECT_EQ("<CameraGroup name=\"a&lt;b\" settings=\"3\">\n</CameraGroup>", group.toXML());
    EXPECT_EQ("", group.toXML(nullptr));
    EXPECT_FALSE(group.fromXML("<CameraGroup name=\"x\"/>")) << "the null iterator names no root";

    group.mName = "Lobby";
    group.add(camera("gate"));
    group.add(camera("door", "m2"));
    // The buffer is sized from getBinLength, and toBin must report writing exactly that many
    // bytes.
    std::vector<uint8_t> form(group.getBinLength());
    ASSERT_EQ(form.size(), group.toBin(form.data()));
    EXPECT_GOLDEN("CameraGroup_lobby.bin", form);
    CameraGroup back;
    // fromBin returns the number of bytes it consumed, and the settings value travels with the
    // members.
    EXPECT_EQ(form.size(), back.fromBin(form.data(), static_cast<uint32_t>(form.size())));
    EXPECT_TRUE(back.compare(group, ScoparaAddress::SPY));
    EXPECT_EQ(3, back.mSettings.getValue());
    // Every strict prefix, the empty one included, must raise and leave the name "kept", so a
    // failed read changes nothing.
    for (size_t n = 0; n < form.size(); ++n) {
        std::vector<uint8_t> cut(form.begin(), form.begin() + static_cast<std::ptrdiff_t>(n));
        CameraGroup x;
        x.mName = "kept";
        EXPECT_NE(zutest::kNothingRaised, zutest::raisedText([&] { x.fromBin(cut.data(), static_cast<uint32_t>(n)); }))
            << n;
        EXPECT_EQ("kept", std::string(x.mName)) << n;
    }

    // fromBin takes members as they come; remove then drops only the first.
    CameraGroup twice;
    // Pushing onto mAddresses directly skips add's duplicate check, which gives a form holding the
    // same member twice.
    twice.mAddresses.push_back(camera("gate"));
    twice.mAddresses.push_back(camera("gate"));
    std::vector<uint8_t> twin(twice.getBinLength());
    twice.toBin(twin.data());
    CameraGroup read;
    read.fromBin(twin.data(), static_cast<uint32_t>(twin.size()));
    ASSERT_EQ(2u, read.mAddresses.size());
    read.remove(camera("gate"));
    EXPECT_EQ(1u, read.mAddresses.size());
}

// ------------------------------------------------------------ camera params

ProcessParams process(const char* name, const char* mode, const char* xml = "")
{
    // Name and type are set to the same value; only name, mode and xml affect namesOf.
    ProcessParams p;
    p.name = name;
    p.type = name;
    p.mode = mode;
    p.xml = xml;
    return p;
}

// Renders the list as "name/mode" with an apostrophe when xml is set, joined by commas:
// process("tracker","day","x") gives "tracker/day'".
std::string namesOf(const CameraParams& params)
{
    std::string out;
    for (const ProcessParams& p : params.getProcesses())
        out += std::string(out.empty() ? "" : ",") + p.name + (p.mode.empty() ? "" : "/" + p.mode) +
               (p.xml.empty() ? "" : "'");
    return out;
}

CameraParams withProcesses(std::initializer_list<ProcessParams> processes)
{
    CameraParams params("Gate", zutl::TimeStamp(), zutl::UUID());
    zusl::List<ProcessParams> list(processes);
    params.setProcesses(list);
    return params;
}

TEST(CameraParamsTest, UpdateProcessReplacesInPlace)
{
    struct Case {
        std::initializer_list<ProcessParams> list;
        ProcessParams p;
        const char* want;
    };
    // A matching name and mode is replaced in place; with no match the new entry goes before the
    // first same-name entry; an empty list gets it appended; an empty mode leaves a single tracker
    // after a.
    const Case cases[] = {
        {{process("tracker", "day"), process("tracker", "night"), process("classifier", "")},
         process("tracker", "day", "x"),
         "tracker/day',tracker/night,classifier"},
        {{process("tracker", "night"), process("classifier", "")},
         process("tracker", "day", "x"),
         "tracker/day',tracker/night,classifier"},
        {{}, process("tracker", "day", "x"), "tracker/day'"},
        {{process("tracker", "day"), process("a", ""), process("tracker", "night")},
         process("tracker", "", "x"),
         "a,tracker'"},
        {{process("tracker", "night"), process("tracker", "day"), process("b", "")},
         process("tracker", "day", "x"),
         "tracker/night,tracker/day',b"},
    };
    for (const Case& c : cases) {
        CameraParams params = withProcesses(c.list);
        params.updateProcess(c.p);
        EXPECT_EQ(c.want, namesOf(params));
    }
}

TEST(CameraParamsTest, MergeAddRemoveRestrict)
{
    const ProcessParams a = process("A", ""), b = process("B", ""), c = process("C", ""), x = process("X", "");
    CameraParams params = withProcesses({a, b, c});
    // X is placed after A, its predecessor in the incoming list, giving A,X,B,C and a true result.
    EXPECT_TRUE(params.mergeProcesses(zusl::List<ProcessParams>({a, x, c})));
    EXPECT_EQ("A,X,B,C", namesOf(params));
    CameraParams ac = withProcesses({a, c});
    // An incoming order that contradicts the current one (C before A) is refused and the list is
    // left as it was.
    EXPECT_FALSE(ac.mergeProcesses(zusl::List<ProcessParams>({c, a})));
    EXPECT_EQ("A,C", namesOf(ac));
    // An incoming A whose xml differs from the stored A is also refused without change.
    EXPECT_FALSE(ac.mergeProcesses(zusl::List<ProcessParams>({process("A", "", "other")})));
    EXPECT_EQ("A,C", namesOf(ac));

    // An empty target or an unknown one ("nobody") appends, and a known name ("C") inserts before
    // it, which yields A,Y,C,B,X.
    ac.addProcess(b, "");
    ac.addProcess(x, "nobody");
    ac.addProcess(process("Y", ""), "C");
    EXPECT_EQ("A,Y,C,B,X", namesOf(ac));

    CameraParams modes = withProcesses({process("t", "day"), process("t", "night"), process("u", "")});
    EXPECT_TRUE(modes.hasProcessMode("night"));
    EXPECT_FALSE(modes.hasProcessMode("dusk"));
    // With a mode only that entry goes; with an empty mode every "t" entry goes.
    modes.removeProcess("t", "night");
    EXPECT_EQ("t/day,u", namesOf(modes));
    modes.removeProcess("t", "");
    EXPECT_EQ("u", namesOf(modes));
    CameraParams restrict = withProcesses({process("t", "day"), process("t", "night"), process("u", "")});
    // Keeps the entries with the given mode and entries that have no mode, so only t/day is
    // dropped.
    restrict.restrictProcessMode("night");
    EXPECT_EQ("t/night,u", namesOf(restrict));
    ProcessParams on = process("t", "day");
    on.enabled = true;
    ProcessParams off = process("t", "night");
    off.enabled = false;
    CameraParams enabled = withProcesses({off, on});
    EXPECT_TRUE(enabled.isProcessEnabled("t", "day"));
    // An empty mode does not match the enabled t/day entry, and an unknown name gives false.
    EXPECT_FALSE(enabled.isProcessEnabled("t", ""));
    EXPECT_FALSE(enabled.isProcessEnabled("z", ""));
}

TEST(CameraParamsTest, LogPathAndVideoOptions)
{
    CameraParams params("Gate", zutl::TimeStamp(), zutl::UUID());
    // With no log directory set the path is empty, even when a file name is given.
    EXPECT_EQ("", std::string(params.getLogPath("x.log")));
    params.setLogDirectory("D");
    // An empty file name falls back to "<name>-Camera.log", joined to the directory with a
    // backslash.
    EXPECT_EQ("D\\Gate-Camera.log", std::string(params.getLogPath("")));
    EXPECT_EQ("D\\x.log", std::string(params.getLogPath("x.log")));

    struct Case {
        const char* url;
        int64_t timeout;
        bool enabled;
        const char* home;
    };
    // Options come from the URL query: no auto-return gives -1, "abc" gives 0, an empty value
    // gives -1, "yes" enables PTZ, "0" does not, and the home preset is URL-decoded ("+" to space,
    // %41 to "A").
    const Case cases[] = {
        {"rtsp://cam/stream", -1, false, ""},
        {"rtsp://cam/s?zu-ptz-auto-return=abc", 0, false, ""},
        {"rtsp://cam/s?zu-ptz-auto-return=", -1, false, ""},
        {"rtsp://cam/s?zu-ptz-auto-return=2500&zu-ptz-enabled=yes&zu-home-preset=front+door", 2500, true, "front door"},
        {"rtsp://cam/s?zu-ptz-enabled=0&zu-home-preset=%41", -1, false, "A"},
    };
    for (const Case& c : cases) {
        // Each URL is read on its own: the fifth case turns PTZ off again after the fourth turned
        // it on.
        params.setVideoURL(c.url);
        EXPECT_EQ(c.timeout, params.getPTZTimeout().mMilliseconds) << c.url;
        EXPECT_EQ(c.enabled, params.isPTZEnabled()) << c.url;
        EXPECT_EQ(c.home, std::string(params.getHomePosition())) << c.url;
    }
}

TEST(CameraParamsTest, Forms)
{
    CameraParams plain("Gate", zutl::TimeStamp(), zutl::UUID());
    // The unset form starts with the root and name, writes no scale or port, always writes
    // gpu-device (0 here), and ends with the 15-character closing tag.
    const std::string xml = plain.toXML();
    EXPECT_EQ(0u, xml.find("<CameraParams name=\"Gate\">\n<revision"));
    EXPECT_EQ(std::string::npos, xml.find("scale"));
    EXPECT_EQ(std::string::npos, xml.find("port="));
    EXPECT_NE(std::string::npos, xml.find("<gpu-device>0</gpu-device>"));
    EXPECT_EQ(xml.size() - 15, xml.rfind("</CameraParams>"));

    zutl::UUID guid;
    ASSERT_TRUE(guid.fromString("01234567-89ab-cdef-0123-456789abcdef"));
    // A fixed time and GUID keep the golden bytes stable between runs.
    CameraParams full("Gate", zutl::TimeStamp(1700000000, 250, true), guid);
    full.mPort = zutl::Integer(8000);
    full.mScale = 0.5;
    full.mGpuDevice = zutl::Integer(2);
    full.setVideoURL("rtsp://cam/s?zu-ptz-enabled=1");
    full.setLogDirectory("logs");
    full.setAttribute("owner", "ops");
    full.setProcesses(zusl::List<ProcessParams>({process("ObjectTracker", "day")}));
    // The root element name is a parameter, and port and guid appear as attributes once they are
    // set.
    EXPECT_EQ(0u, full.toXML("Camera").find(
                      "<Camera name=\"Gate\" port=\"8000\" guid=\"01234567-89ab-cdef-0123-456789abcdef\">\n"));
    EXPECT_NE(std::string::npos, full.toXML().find("<scale>"));
    EXPECT_EQ("", full.toXML(nullptr));

    const std::vector<uint8_t> form = zutest::binaryOf(full);
    EXPECT_GOLDEN("CameraParams_full.bin", form);
    CameraParams back;
    // The read consumes the whole form, and writing back gives identical bytes, attributes
    // included.
    EXPECT_EQ(form.size(), zutest::readFrom(back, form));
    EXPECT_EQ(form, zutest::binaryOf(back));
    EXPECT_EQ("ops", std::string(back.getAttribute("owner")));
    // Every shorter prefix must raise.
    for (size_t n = 0; n < form.size(); ++n) {
        CameraParams x;
        EXPECT_NE(zutest::kNothingRaised, zutest::raisedText([&] { zutest::readFrom(x, form, n); })) << n;
    }
    EXPECT_FALSE(back.fromXML(full.toXML().c_str())) << "the null iterator finds no children";
    // The refused XML read leaves the binary read intact.
    EXPECT_EQ(form, zutest::binaryOf(back));
}

}  // namespace
