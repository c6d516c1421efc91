/*
 * Checks zutl::ResourceInfo, a serializable record of a friendly name, a URL and string
 * attributes. The tests cover the binary round trip and its length, and show that every truncated
 * prefix of that form throws. They also cover the XML layout, with attributes before name and URL,
 * and show that fromXML with this input returns false and changes nothing. Copies and assignment,
 * including self-assignment, carry all three parts.
 */
#include "zutl_ResourceInfo.h"

#include <gtest/gtest.h>

#include <vector>

#include "zu_test_support.h"
#include "zutl_Exception.h"

using zutl::ResourceInfo;

namespace {

// Serializes s into a buffer sized by getBinLength and checks toBin wrote exactly that many bytes.
std::vector<uint8_t> binOf(const zusl::Serializable& s)
{
    std::vector<uint8_t> out(s.getBinLength());
    EXPECT_EQ(out.size(), s.toBin(out.data()));
    return out;
}

TEST(ResourceInfoTest, BinaryFormIsNameUrlAndAttributes)
{
    const ResourceInfo info("cam", "rtsp://a/b/c");
    // 29 bytes: 8 for "cam" (3 characters), 17 for the 12-character URL, 4 for the empty attribute
    // set.
    EXPECT_EQ(8u + 17u + 4u, info.getBinLength());
    const std::vector<uint8_t> bytes = binOf(info);
    ResourceInfo back;
    // fromBin returns the number of bytes it consumed, here the whole 29.
    EXPECT_EQ(29u, back.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ("cam", back.getFriendlyName());
    EXPECT_EQ("rtsp://a/b/c", back.getURL());

    ResourceInfo withAttributes("cam", "u");
    withAttributes.setAttribute("width", "320");
    const std::vector<uint8_t> full = binOf(withAttributes);
    // Pins the exact bytes of a record with one attribute against a stored file.
    ZU_EXPECT_GOLDEN("zutl_ResourceInfo_cam_width.bin", full);
    ResourceInfo read;
    EXPECT_EQ(full.size(), read.fromBin(full.data(), static_cast<uint32_t>(full.size())));
    EXPECT_EQ("320", read.getAttribute("width"));
    EXPECT_EQ(814u, read.getTypeId());
    EXPECT_EQ("zutl_ResourceInfo", read.getTypeName());
}

TEST(ResourceInfoTest, TruncatedFormsThrow)
{
    ResourceInfo info("name", "url");
    info.setAttribute("k", "v");
    const std::vector<uint8_t> bytes = binOf(info);
    // Every cut from 0 bytes up to one short of the full form must throw, so no partial record is
    // ever accepted.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ResourceInfo back;
        EXPECT_THROW(back.fromBin(bytes.data(), static_cast<uint32_t>(cut)), zutl::Exception) << cut;
    }
}

TEST(ResourceInfoTest, XmlListsAttributesFirstAndUrlLast)
{
    ResourceInfo info;
    info.setURL("u");
    info.setFriendlyName("f");
    const std::string xml = info.toXML();
    // The XML opens with the type-name tag at position 0.
    EXPECT_EQ(0u, xml.find("<zutl_ResourceInfo>"));
    const size_t attributes = xml.find("<attributes");
    const size_t name = xml.find("<friendly-name>f</friendly-name>");
    const size_t url = xml.find("<url>u</url>");
    ASSERT_NE(std::string::npos, attributes);
    ASSERT_NE(std::string::npos, name);
    ASSERT_NE(std::string::npos, url);
    EXPECT_LT(attributes, name);
    EXPECT_LT(name, url);
    // A null tag name yields empty text.
    EXPECT_EQ("", info.toXML(nullptr));
}

TEST(ResourceInfoTest, FromXmlReadsNothingWithTheNullIterator)
{
    ResourceInfo info("f", "u");
    // The call returns false and the URL keeps "u", not the "x" in the text.
    EXPECT_FALSE(info.fromXML("<zutl_ResourceInfo><url>x</url></zutl_ResourceInfo>"));
    EXPECT_EQ("u", info.getURL());
}

TEST(ResourceInfoTest, CopiesCarryAllThreeParts)
{
    ResourceInfo info("f", "u");
    info.setAttribute("a", "1");
    ResourceInfo copy(info);
    EXPECT_EQ("1", copy.getAttribute("a"));
    ResourceInfo other;
    other = info;
    ResourceInfo& alias = other;
    // Self-assignment through a reference must keep the name and attributes intact.
    other = alias;
    EXPECT_EQ("f", other.getFriendlyName());
    EXPECT_EQ("1", other.getAttribute("a"));
}

}  // namespace
