/*
 * Parses the geometry fragments by wrapping each in a root element, parsing it with a scoped
 * SettingsTree and walking the nodes. Points are checked for exactly x then y, and both
 * coordinates must be finite floats. readZonesValue and readLineValue first set blank text apart,
 * then classify what the parser made of the rest.
 */
#include "SettingsGeometry.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "SettingsTree.h"

namespace {

// The leading decimal number of the text as a float; false when it is not
// finite there (strtod reads "nan", "inf" and overflows to infinity, and a
// large double overflows the float).
bool readCoordinate(const char* text, float& value)
{
    // strtod with no end pointer reads the leading number: "0.5abc" gives 0.5 and "abc" gives 0.
    // The double 1e39 is finite, but as a float it becomes infinity.
    const float v = static_cast<float>(strtod(text, nullptr));
    if (!std::isfinite(v))
        return false;
    value = v;
    return true;
}

// Null-safe, so a missing child simply fails the name test.
bool isNamed(const treeNode* node, const char* name) { return node != nullptr && strcmp(node->name, name) == 0; }

}  // namespace

bool parsePoint(const treeNode* node, zuml::Point2D<float>& point)
{
    // Exactly two children, in that order: y before x fails.
    if (node == nullptr || node->childNum != 2 || !isNamed(node->children[0], "x") || !isNamed(node->children[1], "y"))
        return false;
    float x = 0.0f;
    float y = 0.0f;
    if (!readCoordinate(node->children[0]->text, x) || !readCoordinate(node->children[1]->text, y))
        return false;
    point.x = x;
    point.y = y;
    return true;
}

bool parseZones(const zutl::String& xml, zusl::List<zuml::Polygon2D<float>>& zones)
{
    // The wrapper gives several polygons one root, and an empty fragment becomes
    // "<zones></zones>": a root with no children, which answers true.
    const zutl::String document = "<zones>" + xml + "</zones>";
    SettingsTree tree;
    if (!tree.parse(document.c_str()))
        return false;
    const treeNode& root = tree.root();
    for (int32_t i = 0; i < root.childNum && i < kTreeNodeMaxChildren; ++i) {
        const treeNode* polygonNode = root.children[i];
        // Polygons already pushed stay in the list when a later element fails.
        if (!isNamed(polygonNode, "polygon"))
            return false;
        zuml::Polygon2D<float> polygon;
        // No more than kTreeNodeMaxChildren children are ever read from one node.
        for (int32_t j = 0; j < polygonNode->childNum && j < kTreeNodeMaxChildren; ++j) {
            const treeNode* pointNode = polygonNode->children[j];
            zuml::Point2D<float> point;
            if (!isNamed(pointNode, "point") || !parsePoint(pointNode, point))
                return false;
            polygon.addVertex(point);
        }
        // A polygon is appended only after all its points have read.
        zones.push_back(polygon);
    }
    return true;
}

bool parseLine(const zutl::String& xml, zuml::LineSegment2D<float>& line)
{
    const zutl::String document = "<line>" + xml + "</line>";
    SettingsTree tree;
    if (!tree.parse(document.c_str()))
        return false;
    const treeNode& root = tree.root();
    if (root.childNum != 2 || !isNamed(root.children[0], "first") || !isNamed(root.children[1], "second"))
        return false;
    zuml::Point2D<float> first;
    zuml::Point2D<float> second;
    if (!parsePoint(root.children[0], first) || !parsePoint(root.children[1], second))
        return false;
    // Both points are read before either is written, so a failure leaves the segment as it was.
    line.a = first;
    line.b = second;
    return true;
}

GeometryValue readZonesValue(const zutl::String& xml, zusl::List<zuml::Polygon2D<float>>& zones)
{
    // Blank text is classified before any parse, so it never counts as broken.
    if (readsAsEmpty(xml))
        return GeometryValue::kBlank;
    // The list may already hold polygons, so the count is taken first: with 2 before and 2 after,
    // the answer is kNothing.
    const size_t before = zones.size();
    if (!parseZones(xml, zones))
        return GeometryValue::kBroken;
    return zones.size() > before ? GeometryValue::kFound : GeometryValue::kNothing;
}

GeometryValue readLineValue(const zutl::String& xml, zuml::LineSegment2D<float>& line)
{
    if (readsAsEmpty(xml))
        return GeometryValue::kBlank;
    return parseLine(xml, line) ? GeometryValue::kFound : GeometryValue::kBroken;
}
