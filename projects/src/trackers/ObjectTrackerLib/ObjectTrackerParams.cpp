/*
 * Builds the tracking stage's parameter set: constructor defaults, a variant for the pipeline, and
 * reading and writing of the values both as a binary payload and as XML text. load copies the base
 * fields of a plain set, then decodes the payload, and falls back to the XML when the payload is
 * empty or refused. The writers must therefore keep the field order and element names that the
 * readers expect. generateOcclusions turns the loaded zones into pixel segments for a given frame
 * size and skips zones without enough points.
 */
#include "ObjectTrackerParams.h"

#include <list>

#include "zuml_Line2d.h"
#include "zuml_Point2d.h"
#include "zuxml_DomIterator.h"

// The default resurrection window is negative, not positive. Every flag starts at 0 and no
// occlusion zones are set.
ObjectTrackerParams::ObjectTrackerParams()
    : resurrectionWindow(-15000),
      resurrectionDistance(25),
      resurrectionConfidence(0.6),
      removeFalseObjects(0),
      advancedHistograms(0),
      advancedObjectFeatures(0),
      invalidWindow(10000),
      deferTime(1000),
      alwaysUpdateHistograms(0),
      minTrackLength(5),
      maxTrackMerges(5)
{
    type = "ObjectTracker";
    name = "ObjectTracker";
}

ObjectTrackerParams ObjectTrackerParams::programDefaults()
{
    // Starts from the constructor defaults, so the resurrection values, false-object removal,
    // advanced histograms and the empty zone list keep those defaults.
    ObjectTrackerParams p;
    p.advancedObjectFeatures = 0;
    p.invalidWindow = zutl::ElapsedTime(15000);
    p.alwaysUpdateHistograms = 1;
    p.minTrackLength = 2;
    p.maxTrackMerges = 5;
    p.deferTime = zutl::ElapsedTime(0);
    return p;
}

bool ObjectTrackerParams::load(const ProcessParams& params, ObjectTrackerParams& loaded, bool* binaryRefused)
{
    *binaryRefused = false;
    // Decoding goes into a scratch copy, so loaded changes only when the whole read succeeds. Any
    // exception from copying or decoding answers false.
    ObjectTrackerParams read;
    try {
        read = params;
        bool ok = false;
        if (!read.payload.isEmpty()) {
            ok = read.binUnserialize(read.payload);
            *binaryRefused = !ok;
        }
        // When the payload fails part way, the values decoded before the failing record stay in
        // read, and the XML then overrides only the elements it contains. The XML is also used
        // when the payload is empty, and in that case the payload is not marked as refused.
        if (!ok && !read.xmlUnserialize(read.xml))
            return false;
    } catch (...) {
        return false;
    }
    loaded = read;
    return true;
}

ObjectTrackerParams::ObjectTrackerParams(const ObjectTrackerParams& other) = default;

ObjectTrackerParams& ObjectTrackerParams::operator=(const ObjectTrackerParams& other) = default;

ObjectTrackerParams& ObjectTrackerParams::operator=(const ProcessParams& other)
{
    ProcessParams::operator=(other);
    return *this;
}

ObjectTrackerParams::~ObjectTrackerParams() {}

zusl::MemIOStream ObjectTrackerParams::binSerialize() const
{
    zusl::MemIOStream stream;
    // The write order must match binUnserialize record for record. Moving or adding a field here
    // without the same change there misreads every later record.
    stream << resurrectionWindow << resurrectionDistance << resurrectionConfidence << removeFalseObjects
           << advancedHistograms << invalidWindow << deferTime << occlusionZones << advancedObjectFeatures
           << alwaysUpdateHistograms << minTrackLength << maxTrackMerges;
    return stream;
}

bool ObjectTrackerParams::binUnserialize(zusl::MemIOStream& stream)
{
    if (stream.isEmpty())
        return false;
    zusl::MemIOStream in(stream);
    try {
        in >> resurrectionWindow >> resurrectionDistance >> resurrectionConfidence >> removeFalseObjects >>
            advancedHistograms >> invalidWindow >> deferTime >> occlusionZones >> advancedObjectFeatures >>
            alwaysUpdateHistograms >> minTrackLength >> maxTrackMerges;
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

zutl::String ObjectTrackerParams::xmlSerialize() const
{
    std::string out;
    out += resurrectionWindow.toXML("resurrection-window") + "\n";
    out += resurrectionDistance.toXML("resurrection-distance") + "\n";
    out += resurrectionConfidence.toXML("resurrection-confidence") + "\n";
    // Flags appear only when set, as empty elements. xmlUnserialize clears them before reading, so
    // a missing element reads back as 0.
    if (removeFalseObjects != 0)
        out += "<remove-false-objects/>\n";
    if (advancedHistograms != 0)
        out += "<advanced-histograms/>\n";
    if (advancedObjectFeatures != 0)
        out += "<advanced-object-features/>\n";
    out += invalidWindow.toXML("invalid-window") + "\n";
    out += deferTime.toXML("defer-time") + "\n";
    if (alwaysUpdateHistograms != 0)
        out += "<always-update-histograms/>\n";
    out += minTrackLength.toXML("min-track-length") + "\n";
    out += maxTrackMerges.toXML("max-track-merges") + "\n";
    // An empty zone list is still written, as an empty element, which xmlUnserialize hands to
    // occlusionZones.fromXML like any other.
    if (occlusionZones.empty()) {
        out += "<occlusion-zones/>\n";
    } else {
        out += "<occlusion-zones>";
        for (const zuml::Polygon2D<float>& zone : occlusionZones)
            out += zone.toXML("zone", "vertex");
        out += "</occlusion-zones>\n";
    }
    return zutl::String(out);
}

bool ObjectTrackerParams::xmlUnserialize(const zutl::String& text)
{
    // Wrapping the text in one outer element lets the several sibling elements parse as a single
    // document.
    zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String("<TempTag>" + text + "</TempTag>"));
    if (root.atEnd())
        return false;
    // Numeric values absent from the text keep their current values. Zones and flags are reset, so
    // their absence means none and off. Unknown child elements are ignored.
    occlusionZones.clear();
    removeFalseObjects = 0;
    advancedHistograms = 0;
    advancedObjectFeatures = 0;
    alwaysUpdateHistograms = 0;
    for (zuxml::DomIterator child = root.childrenBegin(); !child.atEnd(); child.nextSibling()) {
        const zutl::String childName = child.getName();
        const std::string childXml = child.toXML();
        if (childName == "resurrection-confidence")
            resurrectionConfidence.fromXML(childXml.c_str());
        else if (childName == "resurrection-window")
            resurrectionWindow.fromXML(childXml.c_str());
        else if (childName == "invalid-window")
            invalidWindow.fromXML(childXml.c_str());
        else if (childName == "defer-time")
            deferTime.fromXML(childXml.c_str());
        else if (childName == "resurrection-distance")
            resurrectionDistance.fromXML(childXml.c_str());
        else if (childName == "min-track-length")
            minTrackLength.fromXML(childXml.c_str());
        else if (childName == "max-track-merges")
            maxTrackMerges.fromXML(childXml.c_str());
        else if (childName == "occlusion-zones")
            occlusionZones.fromXML(childXml.c_str());
        else if (childName == "remove-false-objects")
            removeFalseObjects = 1;
        else if (childName == "advanced-histograms")
            advancedHistograms = 1;
        else if (childName == "advanced-object-features")
            advancedObjectFeatures = 1;
        else if (childName == "always-update-histograms")
            alwaysUpdateHistograms = 1;
    }
    return true;
}

bool ObjectTrackerParams::skipsZone(const zuml::Polygon2D<float>& zone) { return !zone.isValid(); }

bool ObjectTrackerParams::skipsAnyZone(const ZoneList& zones)
{
    for (const zuml::Polygon2D<float>& zone : zones)
        if (skipsZone(zone))
            return true;
    return false;
}

bool ObjectTrackerParams::generateOcclusions(uint32_t width, uint32_t height, double scale, const ZoneList& zones,
                                             std::vector<zu_segment>& segments, uint32_t* skipped)
{
    // Returns before clearing, so a zero size leaves the earlier segments in place.
    if (width == 0 || height == 0)
        return false;
    segments.clear();
    const double frameWidth = scale * width;
    const double frameHeight = scale * height;
    std::list<zuml::LineSegment2D<int>> edges;
    for (const zuml::Polygon2D<float>& zone : zones) {
        // A zone of fewer than three points encloses nothing: leaving it out
        // keeps the other zones working instead of failing every frame.
        if (skipsZone(zone)) {
            if (skipped != nullptr)
                ++*skipped;
            continue;
        }
        // A single point outside 0..1 makes the whole zone be taken in pixels. For example, at
        // width 640, height 480 and scale 0.5, the normalised point (0.5, 0.25) becomes (160, 60).
        bool normalised = true;
        for (size_t i = 0; i < zone.size(); ++i)
            normalised = normalised && zone[i].isNormalized();
        zuml::Polygon2D<int> pixels;
        for (size_t i = 0; i < zone.size(); ++i) {
            if (normalised) {
                const zuml::Point2D<double> p = zone[i].denormalize<double>(frameWidth, frameHeight);
                pixels.addVertex(zuml::roundCoordinate<int>(p.x), zuml::roundCoordinate<int>(p.y));
            } else {
                pixels.addVertex(zuml::roundCoordinate<int>(zone[i].x), zuml::roundCoordinate<int>(zone[i].y));
            }
        }
        pixels.getSegments(edges);
        for (const zuml::LineSegment2D<int>& edge : edges) {
            zu_segment s;
            // Each polygon edge becomes one segment, from its first endpoint to its second.
            zu_set_segment(&s, edge.a.x, edge.a.y, edge.b.x, edge.b.y);
            segments.push_back(s);
        }
    }
    return true;
}
