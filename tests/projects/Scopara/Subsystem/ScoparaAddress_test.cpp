/*
 * Checks ScoparaAddress, a four-level name of site, machine, camera and spy that can also hold
 * UUIDs keyed by level name, through its URL, XML and binary forms. Tables of cases drive
 * createURL and parse. Round trips through toURL then show which names survive the dotted host.
 * Further tests cover validity by level, GUID handling, pretty names, comparison by level, and a
 * binary reader that must refuse any truncated input without touching its target. A golden file
 * and exact byte counts pin the binary layout.
 */
#include "ScoparaAddress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zu_record_test_util.h"
#include "zu_test_support.h"

namespace {

const char* const kCameraGuid = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";
const char* const kSpyGuid = "11111111-2222-3333-4444-555555555555";

// Parses a UUID text for the tables. If the text does not parse, the current test is marked failed
// but the default UUID is still returned, so the test goes on.
zutl::UUID uuidOf(const char* text)
{
    zutl::UUID id;
    EXPECT_TRUE(id.fromString(text));
    return id;
}

// The host is machine then site, joined by a dot, and an empty site becomes localsite. Reserved
// host and path characters are percent-escaped. The last case inserts spy before camera but
// expects camera-guid first, so the query order is not the insertion order.
TEST(ScoparaAddressTest, CreateUrlWritesHostPathAndGuidQuery)
{
    struct Case {
        const char* machine;
        const char* camera;
        const char* spy;
        const char* site;
        bool withGuids;
        const char* expected;
    };
    const Case cases[] = {
        {"m1", "front", "Zone 1", "", false, "scopara://m1.localsite/front/Zone 1"},
        {"", "", "", "", false, "scopara://.localsite//"},
        {"*", "*", "Rule", "", false, "scopara://*.localsite/*/Rule"},
        {"m1", "cam", "", "north", false, "scopara://m1.north/cam/"},
        // Reserved characters of the host and the path are escaped.
        {"a:b@c", "c?d%", "s", "", false, "scopara://a%3Ab%40c.localsite/c%3Fd%25/s"},
        {"m1", "front", "Zone 1", "", true,
         "scopara://m1.localsite/front/Zone 1?camera-guid=0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"
         "&spy-guid=11111111-2222-3333-4444-555555555555"},
    };
    for (const Case& c : cases) {
        zusl::StringMap<zutl::UUID> guids;
        if (c.withGuids) {
            guids["spy"] = uuidOf(kSpyGuid);
            guids["camera"] = uuidOf(kCameraGuid);
        }
        EXPECT_EQ(c.expected, zutl::String(ScoparaAddress::createURL(c.machine, c.camera, c.spy, c.site, guids)))
            << c.expected;
    }
}

// The last dot of the host splits site from machine, so a.b.c gives machine a.b and site c, and an
// empty piece between dots is dropped. Backslashes split the path like slashes, empty path pieces
// are skipped, and the scheme matches in any case.
TEST(ScoparaAddressTest, ParseSplitsHostAndPathIntoLevels)
{
    struct Case {
        const char* url;
        bool ok;
        const char* site;
        const char* machine;
        const char* camera;
        const char* spy;
        bool cameraGuid;
        bool spyGuid;
    };
    // Builds a URL with an empty host that carries only a camera GUID, and one that pairs a valid
    // spy GUID with a camera GUID text that is not a UUID.
    const std::string camGuid = std::string("camera-guid=") + kCameraGuid;
    const std::string spyGuid = std::string("spy-guid=") + kSpyGuid;
    const std::string withCamGuid = "scopara:///cam?" + camGuid;
    const std::string withSpyGuid = "scopara://m.s/c/r?" + spyGuid + "&camera-guid=not-a-uuid";
    const Case cases[] = {
        {"scopara://m1.localsite/front/Zone 1", true, "localsite", "m1", "front", "Zone 1", false, false},
        {"SCOPARA://m1.localsite/front", true, "localsite", "m1", "front", "", false, false},
        {"scopara://a.b.c/cam", true, "c", "a.b", "cam", "", false, false},
        {"scopara://a..b/cam", true, "b", "a", "cam", "", false, false},
        {"scopara://onlysite", true, "onlysite", "", "", "", false, false},
        {"scopara://m.s/cam\\rule", true, "s", "m", "cam", "rule", false, false},
        {"scopara://m.s//cam//rule/", true, "s", "m", "cam", "rule", false, false},
        // Three path pieces: refused, but what came before stays.
        {"scopara://m.s/a/b/c", false, "s", "m", "", "", false, false},
        // No host pieces: accepted only with a GUID.
        {withCamGuid.c_str(), true, "localsite", "", "cam", "", true, false},
        {"scopara:///cam", false, "localsite", "", "", "", false, false},
        // A value that is not a UUID is ignored; spy-guid goes under "spy".
        {withSpyGuid.c_str(), true, "s", "m", "c", "r", false, true},
    };
    for (const Case& c : cases) {
        ScoparaAddress a;
        EXPECT_EQ(c.ok, ScoparaAddress::parse(zutl::url(c.url), a)) << c.url;
        EXPECT_EQ(c.site, a.siteName) << c.url;
        EXPECT_EQ(c.machine, a.machineName) << c.url;
        EXPECT_EQ(c.camera, a.cameraName) << c.url;
        EXPECT_EQ(c.spy, a.spyName) << c.url;
        EXPECT_EQ(c.cameraGuid, a.hasGUID(ScoparaAddress::CAMERA)) << c.url;
        EXPECT_EQ(c.spyGuid, a.hasGUID(ScoparaAddress::SPY)) << c.url;
    }
    // spy-guid lands in guids under the key spy, the same key that hasGUID reads for the SPY
    // level.
    ScoparaAddress spy;
    ASSERT_TRUE(ScoparaAddress::parse(zutl::url(withSpyGuid), spy));
    EXPECT_EQ(uuidOf(kSpyGuid), spy.guids["spy"]);
}

// A foreign scheme, or a URL with no scheme, makes parse and fromURL answer false without changing
// any name. An address built from such a URL is not valid.
TEST(ScoparaAddressTest, ForeignSchemeLeavesTargetUntouched)
{
    ScoparaAddress a(zutl::String("cam"), zutl::String("rule"), zutl::String("m"));
    EXPECT_FALSE(ScoparaAddress::parse(zutl::url("dvc://m.s/other"), a));
    EXPECT_FALSE(a.fromURL(zutl::url("front/rule")));
    EXPECT_EQ("cam", a.cameraName);
    EXPECT_EQ("rule", a.spyName);
    EXPECT_EQ("m", a.machineName);
    EXPECT_FALSE(ScoparaAddress(zutl::url("http://m.s/cam")).isValid());
}

// toURL joins machine and site into one dotted host, and parse takes only the last piece as the
// site. A dotted machine therefore round-trips with its camera GUID, but site east.campus comes
// back as site campus with machine gate.north.east.
TEST(ScoparaAddressTest, MachineWithDotsSurvivesTheUrlButSiteWithDotsDoesNot)
{
    ScoparaAddress a(zutl::String("cam"), zutl::String("rule"), zutl::String("gate.north"));
    a.setGUID(ScoparaAddress::CAMERA, uuidOf(kCameraGuid));
    ScoparaAddress back(zutl::url(a.toURL()));
    EXPECT_EQ("gate.north", back.machineName);
    EXPECT_EQ("localsite", back.siteName);
    EXPECT_EQ("cam", back.cameraName);
    EXPECT_EQ("rule", back.spyName);
    EXPECT_EQ(uuidOf(kCameraGuid), back.getGUID(ScoparaAddress::CAMERA));

    a.siteName = "east.campus";
    ScoparaAddress cut(zutl::url(a.toURL()));
    EXPECT_EQ("campus", cut.siteName);
    EXPECT_EQ("gate.north.east", cut.machineName);
}

// Without a level, isValid accepts any camera name, even the wildcard. At a given level it refuses
// wildcards, as CAMERA and MACHINE show. getValidLevel falls back to SITE when nothing deeper
// holds. A camera GUID alone is enough to make a spy name valid at SPY. A level outside the enum,
// 7, is still accepted for the front/m1 address.
TEST(ScoparaAddressTest, ValidityByLevel)
{
    ScoparaAddress empty;
    EXPECT_FALSE(empty.isValid());
    EXPECT_EQ(ScoparaAddress::SITE, empty.getValidLevel());
    EXPECT_EQ("", empty.siteName);  // only assignment fills the site

    ScoparaAddress spyOnly;
    spyOnly.spyName = "rule";
    EXPECT_FALSE(spyOnly.isValid(ScoparaAddress::SPY));
    spyOnly.setGUID(ScoparaAddress::CAMERA, uuidOf(kCameraGuid));
    EXPECT_TRUE(spyOnly.isValid(ScoparaAddress::SPY));
    EXPECT_EQ(ScoparaAddress::SPY, spyOnly.getValidLevel());

    ScoparaAddress wild(zutl::String("*"), zutl::String("*"), zutl::String("*"));
    EXPECT_TRUE(wild.isValid());  // a camera name, even the wildcard
    EXPECT_FALSE(wild.isValid(ScoparaAddress::CAMERA));
    EXPECT_FALSE(wild.isValid(ScoparaAddress::MACHINE));
    EXPECT_TRUE(wild.isValid(ScoparaAddress::SITE));
    EXPECT_EQ(ScoparaAddress::SITE, wild.getValidLevel());

    ScoparaAddress cam(zutl::String("front"), zutl::String(""), zutl::String("m1"));
    EXPECT_EQ(ScoparaAddress::CAMERA, cam.getValidLevel());
    EXPECT_TRUE(cam.isValid(static_cast<ScoparaAddress::Level>(7)));
}

// Setting a default UUID through setGUID removes the entry. The level-and-UUID constructor, by
// contrast, keeps even a default UUID, so hasGUID answers true with one entry. A GUID alone, with
// no names, makes an address valid.
TEST(ScoparaAddressTest, GuidsAreSetRemovedAndKeptAsGiven)
{
    ScoparaAddress a;
    a.setGUID(ScoparaAddress::MACHINE, uuidOf(kSpyGuid));
    EXPECT_TRUE(a.hasGUID(ScoparaAddress::MACHINE));
    EXPECT_TRUE(a.isValid());
    a.setGUID(ScoparaAddress::MACHINE, zutl::UUID());
    EXPECT_FALSE(a.hasGUID(ScoparaAddress::MACHINE));
    EXPECT_FALSE(a.getGUID(ScoparaAddress::MACHINE).isValid());

    ScoparaAddress nil(ScoparaAddress::SPY, zutl::UUID());
    EXPECT_TRUE(nil.hasGUID(ScoparaAddress::SPY));
    EXPECT_EQ(1u, nil.guids.size());
}

// Both copy assignment and the copy constructor turn an empty site into localsite, while the
// source itself keeps its empty site.
TEST(ScoparaAddressTest, AssignmentFillsAnEmptySite)
{
    ScoparaAddress source;
    source.cameraName = "cam";
    ScoparaAddress target;
    target = source;
    EXPECT_EQ("localsite", target.siteName);
    EXPECT_EQ("cam", target.cameraName);
    ScoparaAddress copy(source);
    EXPECT_EQ("localsite", copy.siteName);
}

// With pretty names on, a wildcard camera reads by machine and spy. Machine zu-webserver with spy
// zu-auditspy gives Input Triggers. Any other machine with zu-auditspy gives System Events.
// Another spy name gives Compound Events, and a wildcard or empty spy gives All Cameras.
// abbreviate joins camera and spy with a colon and drops an empty spy. With an empty camera it
// falls back to the machine, then to localsite.
TEST(ScoparaAddressTest, PrettyNames)
{
    struct Case {
        const char* machine;
        const char* camera;
        const char* spy;
        const char* camPretty;
        const char* spyPretty;
        const char* abbrevPretty;
        const char* abbrevPlain;
    };
    const Case cases[] = {
        {"zu-webserver", "*", "zu-auditspy", "[Input Triggers]", "[Audit Events]", "[Input Triggers]:[Audit Events]",
         "*:zu-auditspy"},
        {"m1", "*", "zu-auditspy", "[System Events]", "[Audit Events]", "[System Events]:[Audit Events]",
         "*:zu-auditspy"},
        {"m1", "*", "rule", "[Compound Events]", "rule", "[Compound Events]:rule", "*:rule"},
        {"m1", "*", "*", "[All Cameras]", "[All Events]", "[All Cameras]:[All Events]", "*:*"},
        {"m1", "*", "", "[All Cameras]", "", "[All Cameras]", "*"},
        {"m1", "front", "*", "front", "[All Events]", "front:[All Events]", "front:*"},
        {"m1", "", "", "", "", "m1", "m1"},
        {"", "", "", "", "", "localsite", "localsite"},
    };
    for (const Case& c : cases) {
        const ScoparaAddress a(zutl::String(c.camera), zutl::String(c.spy), zutl::String(c.machine));
        EXPECT_EQ(c.camPretty, a.getCameraName(true)) << c.machine << "/" << c.camera << "/" << c.spy;
        EXPECT_EQ(c.camera, a.getCameraName(false));
        EXPECT_EQ(c.spyPretty, a.getSpyName(true));
        EXPECT_EQ(c.spy, a.getSpyName(false));
        EXPECT_EQ(c.abbrevPretty, a.abbreviate(true));
        EXPECT_EQ(c.abbrevPlain, a.abbreviate(false));
    }
}

// compare checks names from the top down to the given level. The spies differ, so SPY fails while
// CAMERA matches, and a level of -1 matches too. The site GUID on b plays no part. Camera names
// compare case-sensitively, so Cam fails at CAMERA but still matches at MACHINE.
TEST(ScoparaAddressTest, CompareGoesDownToTheLevelAndIgnoresGuids)
{
    const ScoparaAddress a(zutl::String("cam"), zutl::String("r1"), zutl::String("m1"));
    ScoparaAddress b(zutl::String("cam"), zutl::String("r2"), zutl::String("m1"));
    b.setGUID(ScoparaAddress::SITE, uuidOf(kCameraGuid));
    EXPECT_TRUE(a.compare(b, ScoparaAddress::CAMERA));
    EXPECT_FALSE(a.compare(b, ScoparaAddress::SPY));
    EXPECT_TRUE(a.compare(b, -1));
    b.cameraName = "Cam";
    EXPECT_FALSE(a.compare(b, ScoparaAddress::CAMERA));
    EXPECT_TRUE(a.compare(b, ScoparaAddress::MACHINE));
}

// Names are written in a fixed element order, the empty spy as a self-closing element and the site
// as localsite. A null tag gives an empty string. Element text is escaped, and a GUID adds a guids
// element. fromXML answers false here and leaves the address as it was.
TEST(ScoparaAddressTest, XmlFormAndNullReader)
{
    const ScoparaAddress a(zutl::String("front"), zutl::String(""), zutl::String("m1"));
    EXPECT_EQ(
        "<ScoparaAddress><camera-name>front</camera-name><machine-name>m1</machine-name>"
        "<site-name>localsite</site-name><spy-name/></ScoparaAddress>",
        a.toXML());
    EXPECT_EQ("", a.toXML(nullptr));

    ScoparaAddress g(zutl::String("a&b"), zutl::String("s"), zutl::String("m"));
    g.setGUID(ScoparaAddress::SPY, uuidOf(kSpyGuid));
    const std::string xml = g.toXML("Addr");
    EXPECT_NE(std::string::npos, xml.find("<camera-name>a&amp;b</camera-name>"));
    EXPECT_NE(std::string::npos, xml.find("<guids xmlns:zu="));
    EXPECT_EQ(0u, xml.find("<Addr>"));

    ScoparaAddress kept(a);
    EXPECT_FALSE(kept.fromXML(xml.c_str()));
    EXPECT_EQ("front", kept.cameraName);
}

// The sizes fit each string taking four bytes plus its characters plus one. That gives front 10,
// m1 7, localsite 14 and Zone 1 11, then the count 4, the key camera 11 and the 16 UUID bytes, 73
// in all.
TEST(ScoparaAddressTest, BinaryFormMatchesGoldenAndReadsBack)
{
    ScoparaAddress a(zutl::String("front"), zutl::String("Zone 1"), zutl::String("m1"));
    a.setGUID(ScoparaAddress::CAMERA, uuidOf(kCameraGuid));
    const std::vector<uint8_t> bytes = zutest::binaryOf(a);
    // camera, machine, site, spy strings, i32 count 1, "camera" string, 16 bytes.
    EXPECT_EQ(10u + 7 + 14 + 11 + 4 + 11 + 16, bytes.size());
    EXPECT_EQ(a.getBinLength(), bytes.size());
    ZU_EXPECT_GOLDEN("ScoparaAddress_front.bin", bytes);

    ScoparaAddress back;
    EXPECT_EQ(bytes.size(), zutest::readFrom(back, bytes));
    EXPECT_EQ("front", back.cameraName);
    EXPECT_EQ("m1", back.machineName);
    EXPECT_EQ("localsite", back.siteName);
    EXPECT_EQ("Zone 1", back.spyName);
    EXPECT_EQ(uuidOf(kCameraGuid), back.getGUID(ScoparaAddress::CAMERA));
    EXPECT_EQ(20u, back.getTypeId());
    EXPECT_EQ("ScoparaAddress", back.getTypeName());
}

// A default address writes four empty strings of 5 bytes each plus a 4-byte count, 24 bytes. The
// empty site is read back as localsite, and reading replaces every earlier name of the target.
TEST(ScoparaAddressTest, EmptySiteReadsAsLocalsite)
{
    ScoparaAddress a;
    const std::vector<uint8_t> bytes = zutest::binaryOf(a);
    EXPECT_EQ(24u, bytes.size());
    ScoparaAddress back(zutl::String("x"), zutl::String("y"), zutl::String("z"));
    EXPECT_EQ(24u, zutest::readFrom(back, bytes));
    EXPECT_EQ("localsite", back.siteName);
    EXPECT_EQ("", back.cameraName);
}

// Every prefix shorter than the full form must throw. After each failure the target must still
// hold its old names and have no spy GUID, so a failed read may store nothing.
TEST(ScoparaAddressTest, ReaderRefusesEveryTruncationAndLeavesTheAddress)
{
    ScoparaAddress a(zutl::String("front"), zutl::String("Zone 1"), zutl::String("m1"));
    a.setGUID(ScoparaAddress::SPY, uuidOf(kSpyGuid));
    const std::vector<uint8_t> bytes = zutest::binaryOf(a);
    for (size_t n = 0; n < bytes.size(); ++n) {
        ScoparaAddress target(zutl::String("keep"), zutl::String("me"), zutl::String("here"));
        EXPECT_THROW(zutest::readFrom(target, bytes, n), zutl::Exception) << n;
        EXPECT_EQ("keep", target.cameraName);
        EXPECT_FALSE(target.hasGUID(ScoparaAddress::SPY));
    }
    // A string length far beyond the bytes and a huge GUID count.
    std::vector<uint8_t> hugeLength(bytes);
    hugeLength[0] = 0xFF;
    hugeLength[3] = 0x7F;
    ScoparaAddress t1;
    EXPECT_THROW(zutest::readFrom(t1, hugeLength), zutl::Exception);
    std::vector<uint8_t> hugeCount(bytes);
    // The GUID count follows the four strings, 10 + 7 + 14 + 11 = 42 bytes in.
    const size_t countAt = 10 + 7 + 14 + 11;
    hugeCount[countAt + 3] = 0x7F;
    ScoparaAddress t2;
    EXPECT_THROW(zutest::readFrom(t2, hugeCount), zutl::Exception);
}

}  // namespace
