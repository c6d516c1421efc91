/*
 * Tests of ProcessParams cover its default binary form, the XML attribute form, fromXML through
 * the reader that sees an empty root, copying a derived set into a plain one and reading it back,
 * the fallback from payload to XML text, and refusal of truncated or corrupted input. LevelParams
 * is a derived set holding one integer, whose overrides let a test see which reader ran.
 * binUnserialize reads the payload unless acceptPayload is false or the stream is empty.
 * xmlUnserialize records each call and its text and always returns false.
 */
#include "ProcessParams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zu_record_test_util.h"
#include "zu_test_support.h"
#include "zutl_Integer.h"

namespace {

// A derived set with one value, carried in the payload as an Integer record
// and in the XML text as "<level>N</level>".
class LevelParams : public ProcessParams {
public:
    // The type "Leveller" is what a plain copy carries in its type field.
    LevelParams() : level(0), acceptPayload(true), xmlCalls(0) { type = "Leveller"; }
    // Assigning from a plain set goes through the base operator, which stores xml and payload
    // without running either reader.
    LevelParams& operator=(const ProcessParams& other)
    {
        ProcessParams::operator=(other);
        return *this;
    }

    zusl::MemIOStream binSerialize() const override
    {
        zusl::MemIOStream out;
        out << zutl::Integer(level);
        return out;
    }
    bool binUnserialize(zusl::MemIOStream& stream) override
    {
        // Returning false here makes the base reader fall back to the XML text.
        if (!acceptPayload || stream.isEmpty())
            return false;
        zutl::Integer value;
        stream >> value;
        level = value;
        return true;
    }
    zutl::String xmlSerialize() const override { return zutl::String::fromFormat("<level>%d</level>", level); }
    bool xmlUnserialize(const zutl::String& text) override
    {
        ++xmlCalls;
        lastXml = text;
        // Because this always returns false, fromXML on a LevelParams reports failure.
        return false;
    }

    int level;
    bool acceptPayload;
    int xmlCalls;
    zutl::String lastXml;
};

TEST(ProcessParamsTest, DefaultSetWritesTwentyFiveBytes)
{
    const ProcessParams p;
    EXPECT_TRUE(p.enabled);
    EXPECT_EQ(37u, p.getTypeId());
    EXPECT_EQ("ProcessParams", p.getTypeName());
    const std::vector<uint8_t> bytes = zutest::binaryOf(p);
    // With enabled true, the expected form is a 1 byte followed by 24 zero bytes, and a golden
    // file pins the exact bytes.
    std::vector<uint8_t> expected(25, 0);
    expected[0] = 1;
    EXPECT_EQ(expected, bytes);
    EXPECT_EQ(25u, p.getBinLength());
    ZU_EXPECT_GOLDEN("ProcessParams_default.bin", bytes);
}

TEST(ProcessParamsTest, XmlFormAttributes)
{
    struct Case {
        bool enabled;
        const char* mode;
        const char* type;
        const char* name;
        const char* xml;
        const char* tag;
        const char* expected;
    };
    // A non-empty type wins over the tag, and a null tag with an empty type gives an empty tag.
    // mode appears only when non-empty, name only when it differs from type, and xml becomes child
    // content with a closing tag.
    const Case cases[] = {
        {true, "", "", "", "", "ProcessParams", "<ProcessParams enabled=\"true\"/>"},
        {false, "night", "Tracker", "Tracker", "", "X", "<Tracker enabled=\"false\" mode=\"night\"/>"},
        {true, "", "Tracker", "Main", "<a>1</a>", "X", "<Tracker enabled=\"true\" name=\"Main\"><a>1</a></Tracker>"},
        {true, "", "", "Named", "", nullptr, "< enabled=\"true\" name=\"Named\"/>"},
        {true, "", "Tracker", "Trackers", "", "X", "<Tracker enabled=\"true\" name=\"Trackers\"/>"},
    };
    for (const Case& c : cases) {
        ProcessParams p;
        p.enabled = c.enabled;
        p.mode = c.mode;
        p.type = c.type;
        p.name = c.name;
        p.xml = c.xml;
        EXPECT_EQ(c.expected, p.toXML(c.tag));
    }
    EXPECT_EQ("<ProcessParams enabled=\"true\"/>", ProcessParams().toXML());
}

TEST(ProcessParamsTest, FromXmlWithTheNullReaderClearsTheTextFields)
{
    ProcessParams p;
    p.mode = "m";
    p.type = "T";
    p.name = "N";
    p.xml = "<a/>";
    p.payload << zutl::Integer(3);
    // Null text returns false and leaves the fields as they were.
    EXPECT_FALSE(p.fromXML(nullptr));
    EXPECT_EQ("T", p.type);
    // The null reader sees a root without name, attributes or children.
    EXPECT_TRUE(p.fromXML("<T enabled=\"true\" mode=\"m\"><a/></T>"));
    // The text fields are cleared and enabled becomes false, yet the one-record payload is
    // untouched.
    EXPECT_FALSE(p.enabled);
    EXPECT_EQ("", p.mode);
    EXPECT_EQ("", p.type);
    EXPECT_EQ("", p.name);
    EXPECT_EQ("", p.xml);
    EXPECT_EQ(1u, p.payload.count());

    LevelParams derived;
    EXPECT_FALSE(derived.fromXML("<Leveller/>"));  // the derived reader's answer
    EXPECT_EQ(1, derived.xmlCalls);
}

TEST(ProcessParamsTest, CopyOfDerivedSetCarriesItsValues)
{
    LevelParams tracker;
    tracker.level = 42;
    tracker.name = "Main";
    // Copying a derived set stores its type, its xmlSerialize text and a one-record payload from
    // binSerialize.
    const ProcessParams plain(tracker);
    EXPECT_EQ("Leveller", plain.type);
    EXPECT_EQ("<level>42</level>", plain.xml);
    EXPECT_EQ(1u, plain.payload.count());

    // Sent as a plain set, rebuilt by the stage's own kind.
    const std::vector<uint8_t> bytes = zutest::binaryOf(plain);
    EXPECT_EQ(plain.getBinLength(), bytes.size());
    LevelParams received;
    // readFrom returns the bytes consumed; the received set rebuilds level from the payload and
    // never calls its XML reader.
    EXPECT_EQ(bytes.size(), zutest::readFrom(received, bytes));
    EXPECT_EQ(42, received.level);
    EXPECT_EQ("Main", received.name);
    EXPECT_EQ(0, received.xmlCalls);

    // Assignment into a derived set stores the values for its readers.
    LevelParams target;
    target = plain;
    // level stays 0 until binUnserialize runs on the stored payload.
    EXPECT_EQ(0, target.level);
    EXPECT_EQ("<level>42</level>", target.xml);
    EXPECT_TRUE(target.binUnserialize(target.payload));
    EXPECT_EQ(42, target.level);

    // The derived set's own current values are what it writes.
    tracker.level = 7;
    LevelParams again;
    // Serialising the derived set itself writes its current level, 7.
    zutest::readFrom(again, zutest::binaryOf(tracker));
    EXPECT_EQ(7, again.level);
}

TEST(ProcessParamsTest, RejectedPayloadFallsBackToTheXmlText)
{
    LevelParams source;
    source.level = 5;
    const std::vector<uint8_t> bytes = zutest::binaryOf(ProcessParams(source));
    LevelParams reader;
    reader.acceptPayload = false;
    // When the payload is refused, all bytes are still consumed, the XML reader runs once with the
    // stored text, and level stays 0.
    EXPECT_EQ(bytes.size(), zutest::readFrom(reader, bytes));
    EXPECT_EQ(1, reader.xmlCalls);
    EXPECT_EQ("<level>5</level>", reader.lastXml);
    EXPECT_EQ(0, reader.level);
}

TEST(ProcessParamsTest, ReaderRefusesTruncatedAndOversizedForms)
{
    ProcessParams p;
    p.enabled = false;
    p.mode = "day";
    p.type = "Tracker";
    p.name = "Main";
    p.payload << zutl::Integer(9);
    p.xml = "<a/>";
    const std::vector<uint8_t> bytes = zutest::binaryOf(p);

    ProcessParams back;
    EXPECT_EQ(bytes.size(), zutest::readFrom(back, bytes));
    EXPECT_FALSE(back.enabled);
    EXPECT_EQ("day", back.mode);
    EXPECT_EQ("Tracker", back.type);
    EXPECT_EQ("Main", back.name);
    EXPECT_EQ("<a/>", back.xml);
    EXPECT_EQ(1u, back.payload.count());

    // Every prefix shorter than the full form throws, and the target keeps its name and enabled
    // value, so nothing is assigned from a partial read.
    for (size_t n = 0; n < bytes.size(); ++n) {
        ProcessParams target;
        target.name = "kept";
        EXPECT_THROW(zutest::readFrom(target, bytes, n), zutl::Exception) << n;
        EXPECT_EQ("kept", target.name);
        EXPECT_TRUE(target.enabled);
    }

    // A payload length beyond the bytes, and payload bytes that are not records.
    const size_t payloadAt = 1 + 8 + 12 + 9;
    std::vector<uint8_t> hugePayload(bytes);
    hugePayload[payloadAt + 3] = 0x80;
    ProcessParams t1;
    EXPECT_THROW(zutest::readFrom(t1, hugePayload), zutl::Exception);
    std::vector<uint8_t> brokenRecord(bytes);
    brokenRecord[payloadAt + 4 + 4] = 0x40;  // the record's own length
    ProcessParams t2;
    EXPECT_THROW(zutest::readFrom(t2, brokenRecord), zutl::Exception);
    EXPECT_EQ("", t2.type);
}

}  // namespace
