/*
 * Holds the settings, URL and record fuzz checks, and the lookup that turns a corpus folder name
 * into its check. The settings check parses the input with xml2Tree, walks the tree through
 * checkRecord, releases it, and then runs the settings, zone and line readers on the same text.
 * The records check uses the input's first byte to pick a reader from kRecordReaders. One of those
 * readers, readStream, walks a record stream, using readIfType to pick a reader for each record's
 * type. Each check answers null when the input was handled soundly, or else a short description of
 * the broken property.
 */
#include "zu_fuzz_checks.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "SettingsFile.h"
#include "SettingsGeometry.h"
#include "xml2Tree.h"
#include "zusl_List.h"
#include "zusl_Map.h"
#include "zusl_MemIOStream.h"
#include "zusl_Set.h"
#include "zutl_Buffer.h"
#include "zutl_Double.h"
#include "zutl_ElapsedTime.h"
#include "zutl_Exception.h"
#include "zutl_Integer.h"
#include "zutl_String.h"
#include "zutl_Url.h"
#include "zu_fuzz_record.h"

namespace {

// ---------------------------------------------------------------- settings

const char* checkRecord(const treeNode* node, int depth, bool complete)
{
    // Checked first, since both loops below index children up to childNum.
    if (node->childNum < 0 || node->childNum > kTreeNodeMaxChildren)
        return "child count out of range";
    // The name and text are fixed arrays, and a NUL inside each keeps any string read of them
    // within the field.
    if (!memchr(node->name, '\0', sizeof node->name) || !memchr(node->text, '\0', sizeof node->text))
        return "name or text not terminated inside its field";
    // The root counts as depth 1, so a tree may be one level deeper than the nesting cap.
    if (depth > kTreeMaxDepth + 1)
        return "tree deeper than the nesting cap";
    // Only for a document that parsed fully with a closed root: every record below the root must
    // be closed, and its level must be one less than its depth, so a child of the root has level
    // 1.
    if (complete && depth > 1 && (node->closed != 1 || node->level != depth - 1))
        return "record of an accepted document left open";
    for (int32_t i = 0; i < node->childNum; ++i) {
        if (!node->children[i])
            return "null child below childNum";
        if (const char* problem = checkRecord(node->children[i], depth + 1, complete))
            return problem;
    }
    // The slots past the child count must stay null, since nothing that follows childNum would
    // reach a pointer left there.
    for (int32_t i = node->childNum; i < kTreeNodeMaxChildren; ++i) {
        if (node->children[i])
            return "child pointer past childNum";
    }
    return nullptr;
}

// ---------------------------------------------------------------- records

using zufuzz::readRecord;

// Reads one record of the stream into a value of its type (when it is one
// of the types below) or skips it.
template <class T>
bool readIfType(zusl::MemIOStream& stream, uint16_t type)
{
    // The value is built only to ask its type id and to receive the read.
    T value;
    if (type != static_cast<uint16_t>(value.getTypeId()))
        return false;
    try {
        stream.read(value);
    } catch (const zutl::Exception&) {
        // Without this skip, a broken record would stay next, and readStream would try to read it
        // again on every turn.
        stream.skip();  // a broken payload: the read position stayed
    }
    // True means the record was consumed, whether it was read or skipped.
    return true;
}

// An in-memory stream: read it from its binary form, then walk its records
// with the readers of the types it names.
const char* readStream(const uint8_t* data, size_t size)
{
    // The stream's own binary reader is first checked like any other record.
    if (const char* problem = readRecord<zusl::MemIOStream>(data, size))
        return problem;
    zusl::MemIOStream stream;
    try {
        // fromBin takes a 32-bit length, so a larger input is cut to UINT32_MAX bytes.
        stream.fromBin(data, size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size));
    } catch (const zutl::Exception&) {
        return nullptr;
    }
    const uint32_t records = stream.count();
    uint32_t walked = 0;
    while (!stream.isEmpty()) {
        // Each turn consumes one record, so more turns than count() answered is a fault; the check
        // also bounds the loop.
        if (++walked > records)
            return "the stream held more records than count() answered";
        const uint16_t type = stream.getNextType();
        // The types are tried in this order, and short-circuiting stops at the first one whose id
        // matches.
        const bool read = readIfType<zutl::String>(stream, type) || readIfType<zutl::Integer>(stream, type) ||
                          readIfType<zusl::StringMap<zutl::String>>(stream, type) ||
                          readIfType<zusl::IntMap<zutl::String>>(stream, type) ||
                          readIfType<zusl::List<zutl::String>>(stream, type) ||
                          readIfType<zusl::Set<zutl::Integer>>(stream, type) || readIfType<zutl::Buffer>(stream, type);
        if (!read)
            stream.skip();
    }
    return nullptr;
}

// A buffer's base64 text form: a refused text leaves the buffer as it was;
// an accepted one prints back to a text that decodes to the same bytes.
const char* readBase64(const uint8_t* data, size_t size)
{
    // The text is built with an explicit size, so bytes after a zero byte are kept.
    const zutl::String text(std::string(reinterpret_cast<const char*>(data), size));
    static const unsigned char kBefore[] = {1, 2, 3};
    // The buffer starts with known bytes, so a refused text can be seen to have left it unchanged.
    zutl::Buffer buffer(kBefore, sizeof kBefore);
    if (!buffer.fromString(text)) {
        if (buffer.getLength() != sizeof kBefore || memcmp(buffer.getData(), kBefore, sizeof kBefore) != 0)
            return "a refused base64 text changed the buffer";
        return nullptr;
    }
    // For example, an accepted 6-character text fails here.
    if (text.size() % 4 != 0)
        return "a base64 text whose length is no multiple of 4 was accepted";
    const zutl::String printed = buffer.toString();
    zutl::Buffer again;
    if (!again.fromString(printed))
        return "the printed base64 text was refused";
    // The lengths are compared first, and memcmp runs only when there are bytes to compare.
    if (again.getLength() != buffer.getLength() ||
        (buffer.getLength() > 0 && memcmp(again.getData(), buffer.getData(), buffer.getLength()) != 0))
        return "the printed base64 text decodes to other bytes";
    return nullptr;
}

typedef const char* (*RecordReader)(const uint8_t* data, size_t size);

// The leading byte of an input indexes this table; new readers go at the end
// so that kept inputs keep their meaning.
const RecordReader kRecordReaders[] = {
    readRecord<zutl::String>,
    readRecord<zutl::Integer>,
    readRecord<zutl::Double>,
    readRecord<zutl::ElapsedTime>,
    readRecord<zusl::StringMap<zutl::String>>,
    readRecord<zusl::StringMap<zutl::Integer>>,
    readRecord<zusl::StringMap<zutl::Double>>,
    readRecord<zusl::IntMap<zutl::String>>,
    readRecord<zusl::IntMap<zutl::ElapsedTime>>,
    readRecord<zusl::List<zutl::String>>,
    readRecord<zusl::List<zutl::Integer>>,
    readRecord<zusl::Set<zutl::String>>,
    readRecord<zusl::Set<zutl::Integer>>,
    readStream,
    readRecord<zutl::Buffer>,
    readBase64,
};

}  // namespace

// Runs the tree parser, then the settings readers, on one NUL-terminated text.
const char* zuFuzzSettings(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated by c_str
    treeNode root;
    // The pattern makes any root field the parser fails to set show up as nonsense to checkRecord.
    memset(&root, 0x5A, sizeof root);  // the parser clears the root itself
    const int result = xml2Tree(text.c_str(), &root);
    const char* problem = nullptr;
    if (result != 0 && result != -1)
        problem = "xml2Tree answered other than 0 or -1";
    else
        problem = checkRecord(&root, 1, result == 0 && root.closed == 1);
    // The tree is released before any fault is answered, so no path keeps it; afterwards its child
    // count must be 0.
    releaseTree(&root);
    if (!problem && root.childNum != 0)
        problem = "releaseTree left children";
    if (problem)
        return problem;

    // The settings readers on the same text: every value is cut from the
    // document as written, and no coordinate read is other than finite.
    SettingsMap settings;
    // Each value must appear in the text exactly as written, meaning it was cut from the text and
    // not decoded.
    if (readSettingsText(text, settings)) {
        for (const auto& entry : settings)
            if (text.find(entry.second) == std::string::npos)
                return "a settings value is not a piece of the text";
    }
    zusl::List<zuml::Polygon2D<float>> zones;
    parseZones(text, zones);
    for (const zuml::Polygon2D<float>& zone : zones)
        for (const zuml::Point2D<float>& p : zone.getVertices())
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                return "a zone holds a coordinate that is not finite";
    zuml::LineSegment2D<float> line;
    if (parseLine(text, line) &&
        !(std::isfinite(line.a.x) && std::isfinite(line.a.y) && std::isfinite(line.b.x) && std::isfinite(line.b.y)))
        return "the line holds a coordinate that is not finite";
    return nullptr;
}

const char* zuFuzzUrl(const uint8_t* data, size_t size)
{
    const zutl::String text(std::string(reinterpret_cast<const char*>(data), size));
    const zutl::url parsed = zutl::url::parse(text);
    const zutl::String printed = parsed;
    for (const char c : printed) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            return "the text form holds a raw control byte";
    }
    // The printed form is parsed again to exercise the parser on its own output; the result is not
    // used.
    const zutl::url copy(printed);
    const zutl::String query = parsed.query();
    for (const char c : query) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            return "the query text holds a raw control byte";
    }
    // Whatever the reserved set, decoding undoes encoding.
    static const char* const kReserved[] = {":", "@:/", "@:/?", "?", "=&+", "&+", ""};
    // The input's size picks the reserved set: for example, size 9 gives 9 % 7 = 2, which is
    // "@:/?".
    const char* reserved = kReserved[size % (sizeof kReserved / sizeof kReserved[0])];
    if (zutl::url::decode(zutl::url::encode(text, reserved), false) != text)
        return "decode does not undo encode";
    (void)copy;
    return nullptr;
}

const char* zuFuzzRecords(const uint8_t* data, size_t size)
{
    if (size == 0)
        return nullptr;
    const size_t count = sizeof kRecordReaders / sizeof kRecordReaders[0];
    // The first byte, taken modulo the 16 readers, picks one: for example, byte 29 gives 13, which
    // is readStream. The remaining bytes are that reader's input.
    return kRecordReaders[data[0] % count](data + 1, size - 1);
}

// Answers null for a null or unknown name; each known name maps to exactly one check.
ZuFuzzCheck zuFuzzCheckFor(const char* target)
{
    if (!target)
        return nullptr;
    if (strcmp(target, "settings") == 0)
        return zuFuzzSettings;
    if (strcmp(target, "url") == 0)
        return zuFuzzUrl;
    if (strcmp(target, "records") == 0)
        return zuFuzzRecords;
    if (strcmp(target, "scene") == 0)
        return zuFuzzScene;
    if (strcmp(target, "model") == 0)
        return zuFuzzModel;
    if (strcmp(target, "cgi") == 0)
        return zuFuzzCgi;
    if (strcmp(target, "protocol") == 0)
        return zuFuzzProtocol;
    return nullptr;
}
