/*
 * Checks how XML fragments of settings become geometry. parseZones appends each polygon element,
 * made of point children each with an x and a y, to a list. parseLine fills a segment from a first
 * and then a second element. readZonesValue and readLineValue sort a value into blank, found,
 * nothing or broken. Each case table runs in a loop and is compared through shapesOf, so a failure
 * names its case. Most calls get a fresh list or segment; one test appends to a list that already
 * holds a polygon.
 */
#include "SettingsGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each polygon as its vertices' (x, y) pairs, a form gtest can compare and print; an empty inner
// vector is a polygon read with no points.
typedef std::vector<std::vector<std::pair<float, float>>> Shapes;

Shapes shapesOf(const zusl::List<zuml::Polygon2D<float>>& zones)
{
    Shapes out;
    for (const zuml::Polygon2D<float>& polygon : zones) {
        out.emplace_back();
        for (const zuml::Point2D<float>& p : polygon.getVertices())
            out.back().emplace_back(p.x, p.y);
    }
    return out;
}

// Builds one point element with x and y inserted as raw text, so cases can feed non-numbers,
// blanks and out-of-range values.
std::string point(const char* x, const char* y)
{
    return std::string("<point><x>") + x + "</x><y>" + y + "</y></point>";
}

TEST(SettingsZones, ReadsPolygonsOrFailsAsTheFragmentSays)
{
    const std::string triangle =
        "<polygon>" + point("0.1", "0.2") + point("0.9", "0.2") + point("0.5", "0.8") + "</polygon>";
    const std::string square = "<polygon>\n  " + point("0", "0") + "\n  " + point("1", "0") + "\n  " + point("1", "1") +
                               "\n  " + point("0", "1") + "\n</polygon>\n";
    struct Case {
        const char* name;
        std::string xml;
        bool ok;
        Shapes shapes;  // appended, also on failure
    };
    // Most failing cases leave the list empty. The exception is a full triangle before the bad
    // polygon: it stays, while the partly read polygon and the triangle after it are dropped.
    // Values must fit a float: 1e39 fails though a double holds it, while 3.4e38 still reads.
    const Case cases[] = {
        {"empty fragment", "", true, {}},
        {"blanks only", " \n ", true, {}},
        {"one triangle", triangle, true, {{{0.1f, 0.2f}, {0.9f, 0.2f}, {0.5f, 0.8f}}}},
        {"two polygons with layout",
         square + triangle,
         true,
         {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0.1f, 0.2f}, {0.9f, 0.2f}, {0.5f, 0.8f}}}},
        {"polygon without points", "<polygon></polygon>", true, {{}}},
        {"self-closing polygon", "<polygon/>", true, {{}}},
        {"no number reads as 0, a leading number is read",
         "<polygon>" + point("abc", "0.25xyz") + point("", " -0.5") + "</polygon>",
         true,
         {{{0, 0.25f}, {0, -0.5f}}}},
        {"point outside a polygon", point("0.1", "0.2"), false, {}},
        {"other element at the top", "<poly></poly>", false, {}},
        {"other element in a polygon", "<polygon><pt><x>1</x><y>1</y></pt></polygon>", false, {}},
        {"y before x", "<polygon><point><y>1</y><x>1</x></point></polygon>", false, {}},
        {"third child", "<polygon><point><x>1</x><y>1</y><z>1</z></point></polygon>", false, {}},
        {"one child", "<polygon><point><x>1</x></point></polygon>", false, {}},
        {"broken fragment", "<polygon>", false, {}},
        {"polygons before a failure stay",
         triangle + "<polygon>" + point("0.3", "0.3") + "<point/></polygon>" + triangle,
         false,
         {{{0.1f, 0.2f}, {0.9f, 0.2f}, {0.5f, 0.8f}}}},
        {"nan", "<polygon>" + point("nan", "0") + "</polygon>", false, {}},
        {"infinity", "<polygon>" + point("0", "-inf") + "</polygon>", false, {}},
        {"beyond double", "<polygon>" + point("1e999", "0") + "</polygon>", false, {}},
        {"beyond float", "<polygon>" + point("0", "1e39") + "</polygon>", false, {}},
        {"largest float", "<polygon>" + point("3.4e38", "-3.4e38") + "</polygon>", true, {{{3.4e38f, -3.4e38f}}}},
    };
    for (const Case& c : cases) {
        // A fresh list for each case, so the shapes compared are only what this one call appended.
        zusl::List<zuml::Polygon2D<float>> zones;
        EXPECT_EQ(c.ok, parseZones(c.xml, zones)) << c.name;
        EXPECT_EQ(c.shapes, shapesOf(zones)) << c.name;
    }
}

TEST(SettingsZones, AppendsToTheList)
{
    // A list that already holds one polygon with no vertices; the parsed polygon must come after
    // it, not replace it.
    zusl::List<zuml::Polygon2D<float>> zones(1);
    ASSERT_TRUE(parseZones("<polygon>" + point("0.5", "0.5") + "</polygon>", zones));
    EXPECT_EQ((Shapes{{}, {{0.5f, 0.5f}}}), shapesOf(zones));
}

// Both elements must be present, first before second, each holding exactly x then y; a missing,
// swapped, extra or non-finite part fails.
TEST(SettingsLine, ReadsExactlyFirstThenSecond)
{
    const std::string first = "<first><x>0.1</x><y>0.2</y></first>";
    const std::string second = "<second><x>0.7</x><y>0.9</y></second>";
    struct Case {
        const char* name;
        std::string xml;
        bool ok;
    };
    const Case cases[] = {
        {"plain", first + second, true},
        {"with layout", "\n  " + first + "\n  " + second + "\n", true},
        {"swapped", second + first, false},
        {"first only", first, false},
        {"empty", "", false},
        {"third element", first + second + "<third/>", false},
        {"y before x", "<first><y>0.2</y><x>0.1</x></first>" + second, false},
        {"third coordinate", first + "<second><x>0.7</x><y>0.9</y><z>1</z></second>", false},
        {"nan", first + "<second><x>nan</x><y>0.9</y></second>", false},
        {"infinite", "<first><x>0.1</x><y>1e999</y></first>" + second, false},
        {"broken", first + "<second>", false},
    };
    for (const Case& c : cases) {
        // Starts from (5,6)-(7,8) so the else branch can show that a failing parse leaves the
        // segment unchanged, not half written.
        zuml::LineSegment2D<float> line(zuml::Point2D<float>(5, 6), zuml::Point2D<float>(7, 8));
        EXPECT_EQ(c.ok, parseLine(c.xml, line)) << c.name;
        if (c.ok) {
            EXPECT_EQ(std::make_pair(0.1f, 0.2f), std::make_pair(line.a.x, line.a.y)) << c.name;
            EXPECT_EQ(std::make_pair(0.7f, 0.9f), std::make_pair(line.b.x, line.b.y)) << c.name;
        } else {
            EXPECT_EQ(std::make_pair(5.0f, 6.0f), std::make_pair(line.a.x, line.a.y)) << c.name;
            EXPECT_EQ(std::make_pair(7.0f, 8.0f), std::make_pair(line.b.x, line.b.y)) << c.name;
        }
    }
}

// A value is blank, holds zones or a line, holds nothing, or does not read;
// the web page's settings program stores only the first two.
TEST(SettingsGeometryValue, TellsBlankFoundNothingAndBroken)
{
    const std::string triangle =
        "<polygon>" + point("0.1", "0.2") + point("0.9", "0.2") + point("0.5", "0.8") + "</polygon>";
    const std::string line = "<first><x>0.1</x><y>0.2</y></first><second><x>0.7</x><y>0.9</y></second>";
    struct Case {
        const char* name;
        std::string xml;
        GeometryValue zones;
        GeometryValue line;
        size_t polygons;
    };
    // Short names for the four outcomes, so each row of the table stays on one line.
    const GeometryValue blank = GeometryValue::kBlank, found = GeometryValue::kFound;
    const GeometryValue nothing = GeometryValue::kNothing, broken = GeometryValue::kBroken;
    // The zones reader accepts text around a polygon and calls markup-free text nothing. The line
    // reader calls every non-blank value that is not exactly a line broken. A lone control byte
    // counts as blank. The polygons column is how many polygons the zones reader left in the list.
    const Case cases[] = {
        {"empty", "", blank, blank, 0},
        {"blanks and line breaks", " \n\t\r ", blank, blank, 0},
        {"a control byte", "\x01", blank, blank, 0},
        {"a triangle", triangle, found, broken, 1},
        {"text around a polygon", "abc" + triangle + "def", found, broken, 1},
        {"a polygon without points", "<polygon></polygon>", found, broken, 1},
        {"a line", line, broken, found, 0},
        {"text", "abc", nothing, broken, 0},
        {"a number", "0.5", nothing, broken, 0},
        {"escaped markup", "&lt;polygon&gt;", nothing, broken, 0},
        {"a point outside a polygon", point("0.1", "0.2"), broken, broken, 0},
        {"a broken fragment", "<polygon>", broken, broken, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zusl::List<zuml::Polygon2D<float>> zones;
        EXPECT_EQ(c.zones, readZonesValue(c.xml, zones));
        EXPECT_EQ(c.polygons, zones.size());
        // Default-built segment; only the outcome is checked here, not the points read.
        zuml::LineSegment2D<float> segment;
        EXPECT_EQ(c.line, readLineValue(c.xml, segment));
    }
}

}  // namespace
