#include "cgiSettingsForm.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "AnalyticsPrograms.h"
#include "AssetRemoved.h"
#include "AssetRemovedPass.h"
#include "AssetRemovedSpy.h"
#include "ContraflowPass.h"
#include "Direction.h"
#include "FrameEventSpy.h"
#include "ObjectTrackerParams.h"
#include "PassSteps.h"
#include "PipelineParams.h"
#include "ProgramPass.h"
#include "SettingsFile.h"
#include "TripbeamPass.h"
#include "cgiRefusal.h"
#include "xml2Tree.h"
#include "zuml_Polygon2d.h"
#include "zutl_ElapsedTime.h"
#include "zuvl_Resolution.h"

namespace cgi {

namespace {

bool sameValue(const zutl::String& a, const zutl::String& b) { return a == b || (readsAsEmpty(a) && readsAsEmpty(b)); }

// The ASCII bytes of an XML element name: what the file can carry as a key.
bool isKeyByte(char c) { return isNameByte(c) || c == '.' || c == ':'; }

bool refuse(std::string* reason, const std::string& why)
{
    if (reason)
        *reason = why;
    return false;
}

// What to change for each text of a program's refusal (its ERR or WARN
// line, as passRefusal answers it): the key at fault, shown with the value
// the form sent, and the words. A text not listed is given as it stands.
struct ProgramRefusalWords {
    const char* text;
    const char* program;  // null: every program
    const char* key;
    const char* words;
};

const ProgramRefusalWords kProgramRefusalWords[] = {
    {kResolutionUnreadable, nullptr, "video_resolution",
     "not a size: send a width, a lower-case x and a height (320x240), or a name such as cif"},
    {pipelineRefusalText(PipelineRefusal::kSensitivity), nullptr, "sensitivity",
     "not from 0 to 100: send a whole number from 0 to 100"},
    {pipelineRefusalText(PipelineRefusal::kSceneSensitivity), nullptr, "light_sensitivity",
     "not from 0 to 100: send a whole number from 0 to 100"},
    {kZonesUnreadable, nullptr, "zones",
     "not zones the program reads: send polygon elements of point elements, each an x and a y, or an empty value "
     "for no zones"},
    {kZonesWithoutPolygon, nullptr, "zones", "text but no polygon: send polygons, or an empty value for no zones"},
    {AssetRemovedPass::kNoZones, nullptr, "zones", "no zone: send at least one polygon"},
    {FrameEventSpy::kZoneWithoutObjects, nullptr, "zones",
     "a zone of fewer than three points, which contains no object: give every polygon three points or more"},
    {ObjectTrackerParams::kSkippedZones, nullptr, "zones",
     "an exclusion zone of fewer than three points, which leaves nothing out: give every polygon three points or "
     "more"},
    {TripbeamPass::kLineUnreadable, nullptr, "line", "not a line: send a first and a second point, each an x and a y"},
    {TripbeamPass::kLineOfEqualPoints, nullptr, "line",
     "two equal points, which no object can cross: send two different points"},
    {pipelineRefusalText(PipelineRefusal::kEventDetector), "Tripbeam", "line_direction",
     "not 0, 1 or 2: send 0, 1 or 2"},
    // The window is counted in whole milliseconds, rounded: 0.0001 seconds
    // is 0 ms.
    {ContraflowPass::kZeroWindow, nullptr, "min_age",
     "with min_age_unit, a time window of 0 ms, counted in whole milliseconds: send a min_age that makes 1 ms or "
     "more"},
    {Direction::kWindowNotSet, nullptr, "min_age",
     "with min_age_unit, a time window below 0 ms: send a min_age that makes 1 ms or more"},
};

// The form and what the judge found on its way.
struct Judged {
    const Fields& fields;
    const ProgramJudgement& judgement;
};

std::string sizeText(const zuvl::Resolution& size) { return zutl::String(size); }

// Bytes of the sizes a list names before "and N more". A camera may offer
// up to 256 sizes; with two lists of this bound, sizes and a
// video_resolution at the bounds of an int and the zones value's 60 bytes
// all escaped, the zone's line still holds all of its words within 1024
// bytes (AcceptSettingsFormTest.AZoneLineAtItsLongestKeepsWhatToSend).
const size_t kListedSizeBytes = 70;

// "160x120, 176x144" of the sizes that pass, as many as fit in
// kListedSizeBytes, then "and N more" of the rest.
std::string sizeList(const std::set<zuvl::Resolution>& sizes, bool (*passes)(const zuvl::Resolution&))
{
    std::string list;
    size_t more = 0;
    for (const zuvl::Resolution& size : sizes) {
        if (!passes(size))
            continue;
        const std::string item = (list.empty() ? "" : ", ") + sizeText(size);
        if (more == 0 && list.size() + item.size() <= kListedSizeBytes)
            list += item;
        else
            ++more;
    }
    if (more != 0)
        list += " and " + std::to_string(more) + " more";
    return list;
}

bool anySize(const zuvl::Resolution&) { return true; }

// Whether a zone can give an area at the size: one over the whole frame,
// the largest there is, does.
bool zonesCanGiveArea(const zuvl::Resolution& size)
{
    zuml::Polygon2D<float> frame;
    frame.addVertex(0.0f, 0.0f);
    frame.addVertex(1.0f, 0.0f);
    frame.addVertex(1.0f, 1.0f);
    frame.addVertex(0.0f, 1.0f);
    return size.isPositive() && AssetRemoved::givesArea(frame, static_cast<unsigned int>(size.getWidth()),
                                                        static_cast<unsigned int>(size.getHeight()));
}

// An AssetRemoved zone that gives no area: the size it was judged at and
// why that one, and what to change, at that size or in video_resolution.
std::string zoneAreaWords(const Judged& judged)
{
    const ProgramJudgement& j = judged.judgement;
    const std::string why = " (fewer than three points, narrower or lower than 16 pixels, or outside the frame)";
    if (!j.frameSize.isPositive())
        return "a zone of fewer than three points, which gives no area at any size: give every zone three points or "
               "more";
    const std::string at = sizeText(j.frameSize);
    // The size the program takes when video_resolution is not offered: the
    // first of the sizes ordered by width, then height.
    const std::string narrowest = "the camera's narrowest size (the first by width, then height)";
    const bool answered = !j.offered.empty();
    const bool offeredAsked = answered && j.requested.isPositive() && j.offered.count(j.requested) != 0;
    std::string size;
    if (!answered)
        size = ", the form's video_resolution (the sizes the camera offers could not be had)";
    else if (offeredAsked)
        size = ", the video_resolution the program runs at";
    else if (!j.requested.isPositive())
        size = ", " + narrowest + ", which the program runs at for video_resolution " + sizeText(j.requested) +
               " (the camera offers " + sizeList(j.offered, &anySize) + ")";
    else
        size = ", " + narrowest + ", which the program runs at since the camera does not offer video_resolution " +
               sizeText(j.requested) + " (it offers " + sizeList(j.offered, &anySize) + ")";
    const std::string judgedAt = "a zone that gives no area" + why + " at " + at + size;
    if (!zonesCanGiveArea(j.frameSize)) {
        if (!answered)
            return judgedAt + ": no zone can at " + at + "; send a video_resolution of at least 16 by 16 pixels";
        const std::string larger = sizeList(j.offered, &zonesCanGiveArea);
        if (larger.empty())
            return judgedAt + ": no zone can at " + at +
                   ", and the camera offers no size of 16 by 16 pixels or more: no form for AssetRemoved can pass "
                   "on this camera";
        return judgedAt + ": no zone can at " + at + "; send a video_resolution the camera offers of at least 16 by " +
               "16 pixels (" + larger + ")";
    }
    return judgedAt + ": draw every zone at least 16 by 16 pixels at " + at + " inside the frame" +
           (answered && !offeredAsked ? ", or send a video_resolution the camera offers" : "");
}

// Contraflow's time window of 0 ms when the unit word is not one that
// counts: the word is at fault, not min_age. Empty when the word counts.
std::string unitWords(const Judged& judged)
{
    const auto unit = judged.fields.find("min_age_unit");
    const zutl::String word = unit == judged.fields.end() ? zutl::String() : unit->second;
    if (zutl::ElapsedTime::fromValUnit(1.0, word).mMilliseconds != 0)
        return std::string();
    return "not a unit word: send millisecond, second, minute, hour or day, or the plural, in any letter case";
}

// Words that depend on what was judged, looked at before the fixed ones:
// the key at fault and the words, or empty words when the row does not hold.
struct JudgedRefusalWords {
    const char* text;
    const char* key;
    std::string (*words)(const Judged& judged);
};

const JudgedRefusalWords kJudgedRefusalWords[] = {
    {AssetRemovedSpy::kRegionWithoutArea, "zones", &zoneAreaWords},
    {ContraflowPass::kZeroWindow, "min_age_unit", &unitWords},
};

// The form's value of key, as the line shows it.
std::string sentValue(const Fields& fields, const char* key)
{
    const auto it = fields.find(key);
    if (it == fields.end())
        return std::string(key) + " (not sent)";
    return std::string(key) + " " + quotedForLog(it->second);
}

// A classifier model file that stops MotionWarden, as the user knows it: by
// its name in the html folder. One that does not load may well be a model
// the web server's user cannot open: why it cannot is said, not that it is
// no model.
std::string modelWords(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string file = "the file " +
                             quotedForLog(slash == std::string::npos ? path : path.substr(slash + 1), 100) +
                             " in the html folder";
    const std::string loaded =
        "with classification in the form, every file there whose name holds \"bin\" is loaded "
        "as a classifier model";
    if (access(path.c_str(), R_OK) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return file + " does not exist (a link that points nowhere?), so it cannot be judged: " + loaded +
                   "; put the model there or remove the name, or leave classification out";
        if (error == EACCES || error == EPERM)
            return file + " cannot be read by the web server's user, so it cannot be judged: " + loaded +
                   "; let that user read the file, rename or remove it, or leave classification out";
        return file + " cannot be opened (" + std::strerror(error) + "), so it cannot be judged: " + loaded +
               "; rename or remove it, or leave classification out";
    }
    return file + " is no classifier model: " + loaded + "; rename or remove the file, or leave classification out";
}

// A program's refusal in the user's words, with the program's own text,
// which the settings reference lists.
std::string programRefusalWords(const std::string& program, const Fields& fields, const char* refused,
                                const ProgramJudgement& judgement)
{
    const std::string logged = std::string(" (the program would log: ") + refused + ")";
    if (!judgement.refusedModel.empty())
        return modelWords(judgement.refusedModel) + logged;
    const Judged judged{fields, judgement};
    for (const JudgedRefusalWords& w : kJudgedRefusalWords) {
        if (std::strcmp(w.text, refused) != 0)
            continue;
        const std::string words = w.words(judged);
        if (!words.empty())
            return sentValue(fields, w.key) + ": " + words + logged;
    }
    for (const ProgramRefusalWords& w : kProgramRefusalWords)
        if (std::strcmp(w.text, refused) == 0 && (w.program == nullptr || program == w.program))
            return sentValue(fields, w.key) + ": " + w.words + logged;
    return std::string("the program would stop on the form, or warn about one of its values: ") + refused;
}

const char* const kDiffers = "the settings file would read back other than the form";
// What to send for markup that reads back otherwise.
const char* const kOwnElements =
    ": send zones and line values made only of the elements the programs read there, each one closed (polygon, "
    "point, x and y; first, second, x and y)";

// Why the settings file would not read, in the user's words: the key and
// the bound of the programs' reader (xml2Tree.h) that its value passes; for
// markup the reader cannot follow, that the file would read back other than
// the form.
std::string unreadableFileWords(const Fields& fields, const xmlFault& fault)
{
    const std::string differs = std::string(kDiffers) + ": ";
    const std::string key = fault.rootChild;
    if (key.empty() || fields.find(key) == fields.end())
        return differs + "it would not read as a settings file" + kOwnElements;
    const std::string element = fault.element;
    const std::string in = element == key ? std::string() : " in " + quotedForLog(element);
    const std::string most = ", the most the programs' reader takes";
    switch (fault.kind) {
    case kXmlFaultChildren: {
        const std::string limit = std::to_string(kTreeNodeMaxChildren);
        if (key == "zones" && element == key)
            return "zones holds more than " + limit + " polygons" + most + ": send at most " + limit + " zones";
        if (key == "zones" && element == "polygon")
            return "zones holds a polygon of more than " + limit + " points" + most +
                   ": draw every zone with at most " + limit + " points";
        return key + " holds more than " + limit + " elements" + in + most + " in one element: send at most " + limit +
               " in each";
    }
    case kXmlFaultText: {
        const std::string limit = std::to_string(kTreeNodeTextSize - 1);
        return key + " holds a text of more than " + limit + " bytes" + in + most + " in one element: send at most " +
               limit + " bytes of text in each element";
    }
    case kXmlFaultTag:
        return key + " holds a tag of more than " + std::to_string(kTreeNodeNameSize - 1) + " bytes" + in + most +
               ": send tags of at most " + std::to_string(kTreeNodeNameSize - 1) + " bytes";
    case kXmlFaultName:
        return key + " holds an element name that is empty or longer than " + std::to_string(kTreeNodeMaxNameLength) +
               " bytes" + in + ", which the programs' reader does not take: send element names of 1 to " +
               std::to_string(kTreeNodeMaxNameLength) + " bytes";
    case kXmlFaultDepth:
        return key + " holds elements nested more than " + std::to_string(kTreeMaxDepth) +
               " deep in the file (its root and " + key + " counted), the deepest the programs' reader takes: send " +
               key + " with elements nested at most " + std::to_string(kTreeMaxDepth - 2) + " deep in it";
    default:
        return differs + key +
               " holds markup the programs' reader cannot follow (an element left open, a closing tag that names "
               "no open element, or a \"<\" without a \">\")" +
               kOwnElements;
    }
}

std::string jsonQuoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

zutl::String settingsText(const Fields& fields)
{
    std::string text = "<Settings>\n";
    for (const auto& f : fields) {
        const std::string& key = f.first;
        text += "  <" + key + ">" + static_cast<const std::string&>(f.second) + "</" + key + ">\n";
    }
    text += "</Settings>\n";
    return zutl::String(std::move(text));
}

zutl::String settingsJson(const Fields& fields)
{
    std::string text = "{\n";
    bool first = true;
    for (const auto& f : fields) {
        if (!first)
            text += ",\n";
        first = false;
        const std::string& value = f.second;
        text += jsonQuoted(f.first) + ": ";
        const bool raw = value.size() >= 2 && ((value.front() == '{' && value.back() == '}') ||
                                               (value.front() == '[' && value.back() == ']'));
        text += raw ? value + "\n" : jsonQuoted(value);
    }
    text += "}\n";
    return zutl::String(std::move(text));
}

bool checkSettingsForm(const Fields& fields, std::string* reason, SettingsMap* readBack)
{
    // The file is replaced whole: a request without any field (a bare URL, a
    // prefetch) would leave the programs with no settings at all.
    if (fields.empty())
        return refuse(reason,
                      "the request holds no field: the settings file would hold no settings; send every key of the "
                      "program");
    if (fields.size() > kMaxFormFields)
        return refuse(reason, "the form has " + std::to_string(fields.size()) + " fields, more than " +
                                  std::to_string(kMaxFormFields) + ": send only the keys of the program");
    for (const auto& f : fields) {
        const std::string& key = f.first;
        const std::string& value = f.second;
        if (key.empty())
            return refuse(reason, "a field has an empty name (a piece such as =1): send a name before every \"=\"");
        if (key.size() > kMaxKeyBytes)
            return refuse(reason, "the field name " + quotedForLog(key) + " is longer than " +
                                      std::to_string(kMaxKeyBytes) + " bytes: send only the keys of the program");
        for (const char c : key)
            if (!isKeyByte(c))
                return refuse(reason, "the field name " + quotedForLog(key) +
                                          " holds a byte other than ASCII letters, digits, \"_\", \"-\", \".\" and "
                                          "\":\": send only the keys of the program");
        if (value.find('\0') != std::string::npos)
            return refuse(reason, key +
                                      " holds a zero byte (%00, or an escape such as %GG): send no %00, and a "
                                      "\"%\" itself as %25");
        // The geometry itself is judged by the program that reads it.
        if (key != "zones" && key != "line") {
            if (value.size() > kMaxPlainValueBytes)
                return refuse(reason, key + " holds " + std::to_string(value.size()) + " bytes, more than " +
                                          std::to_string(kMaxPlainValueBytes) + ": send at most " +
                                          std::to_string(kMaxPlainValueBytes));
            if (value.find('<') != std::string::npos)
                return refuse(reason,
                              key + " " + quotedForLog(value) +
                                  " holds a \"<\": only zones and line take markup; send the value without \"<\"");
        }
    }
    // What the programs would read must be what the user sent.
    SettingsMap back;
    xmlFault fault;
    if (!readSettingsText(settingsText(fields), back, &fault))
        return refuse(reason, unreadableFileWords(fields, fault));
    if (back.size() != fields.size())
        return refuse(reason, std::string(kDiffers) + ": it would read as " + std::to_string(back.size()) +
                                  " fields, not " + std::to_string(fields.size()) +
                                  " (an element hidden in the zones or line value?)" + kOwnElements);
    for (const auto& f : fields) {
        const auto it = back.find(f.first);
        if (it == back.end() || !sameValue(it->second, f.second))
            return refuse(
                reason, std::string(kDiffers) + ": the value of " + f.first + " would read differently" + kOwnElements);
    }
    if (readBack)
        readBack->swap(back);
    return true;
}

bool acceptSettingsForm(const Fields& fields, const std::string& program, const OfferedSizes& offeredSizes,
                        std::string* reason)
{
    SettingsMap stored;
    if (!checkSettingsForm(fields, reason, &stored))
        return false;
    ProgramJudgement judgement;
    if (const char* refused = analyticsProgramRefusal(program, stored, "..", &judgement, offeredSizes))
        return refuse(reason, programRefusalWords(program, fields, refused, judgement));
    return true;
}

}  // namespace cgi
