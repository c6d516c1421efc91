/*
 * Tests zutl::Buffer, a block of bytes with a length and a separate capacity. Its binary form is a
 * 4-byte little-endian length followed by the bytes, its text form is base64, its XML form wraps
 * the base64 text in a tag with an encoding attribute, and its file form is the bare bytes. Reads
 * that fail keep the content, and for a bad length or bad text they also keep the block.
 */
#include "zutl_Buffer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zu_record_test_util.h"
#include "zu_test_support.h"
#include "zutl_Exception.h"

namespace {

const unsigned char* bytesOf(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

std::vector<uint8_t> contentOf(const zutl::Buffer& b)
{
    return std::vector<uint8_t>(b.getData(), b.getData() + b.getLength());
}

std::vector<uint8_t> binaryOf(const zutl::Buffer& b)
{
    std::vector<uint8_t> out(b.getBinLength());
    // toBin returns the number of bytes it wrote, which must equal getBinLength.
    EXPECT_EQ(out.size(), b.toBin(out.data()));
    return out;
}

TEST(BufferTest, BinaryAndXmlFormsOfThreeBytes)
{
    zutl::Buffer b(bytesOf("ABC"), 3);
    // 4 length bytes plus 3 content bytes.
    EXPECT_EQ(7u, b.getBinLength());
    const std::vector<uint8_t> bytes = binaryOf(b);
    EXPECT_EQ((std::vector<uint8_t>{3, 0, 0, 0, 0x41, 0x42, 0x43}), bytes);
    ZU_EXPECT_GOLDEN("zutl_Buffer_ABC.bin", bytes);
    EXPECT_EQ("<png encoding=\"base64\">QUJD</png>", b.toXML("png"));
    EXPECT_EQ("<zutl_Buffer encoding=\"base64\">QUJD</zutl_Buffer>", b.toXML());
    // A null tag yields an empty string, while the call with no argument uses the type name as the
    // tag.
    EXPECT_EQ("", b.toXML(nullptr));
    EXPECT_EQ(506u, b.getTypeId());
    EXPECT_EQ("zutl_Buffer", b.getTypeName());
}

TEST(BufferTest, ReadsItsBinaryFormBack)
{
    const std::vector<uint8_t> form = {3, 0, 0, 0, 0x41, 0x42, 0x43, 0x99};
    zutl::Buffer b;
    // The trailing 0x99 lies past the declared length of 3, so fromBin returns 7 and ignores it.
    EXPECT_EQ(7u, b.fromBin(form.data(), static_cast<uint32_t>(form.size())));
    EXPECT_EQ("ABC", b.rawString());
    const uint8_t empty[] = {0, 0, 0, 0};
    EXPECT_EQ(4u, b.fromBin(empty, 4));
    EXPECT_EQ(0u, b.getLength());
}

TEST(BufferTest, RejectsLengthsBeyondTheInputUnchanged)
{
    struct Case {
        std::vector<uint8_t> bytes;
        const char* why;
    };
    // In the two wrapping cases, 0xFFFFFFFF plus the 4-byte field, and 0xFFFFFFFD plus 4, overflow
    // 32 bits. The second sum wraps to 1, which would seem to fit in the 7 bytes given. Every case
    // must raise.
    const Case cases[] = {
        {{}, "no bytes"},
        {{3, 0, 0}, "short length field"},
        {{4, 0, 0, 0, 1, 2, 3}, "one byte short"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 1}, "length that wraps"},
        {{0xFD, 0xFF, 0xFF, 0xFF, 1, 2, 3}, "length that wraps with the field"},
        {{0, 0, 0, 0x80}, "length beyond the signed range"},
    };
    for (const Case& c : cases) {
        zutl::Buffer b(bytesOf("keep"), 4);
        try {
            zutest::readFrom(b, c.bytes);
            ADD_FAILURE() << c.why << ": nothing raised";
        } catch (const zutl::Exception& e) {
            EXPECT_STREQ("zusl::Serializable::fromBin() - Failed!", e.what()) << c.why;
        }
        EXPECT_EQ("keep", b.rawString()) << c.why;
        // The capacity stays at 4, which shows the length is checked before any memory is
        // reserved.
        EXPECT_EQ(4u, b.getCapacity()) << c.why;  // nothing reserved
    }
}

TEST(BufferTest, Base64TextForms)
{
    zutl::Buffer b;
    EXPECT_EQ("", b.toString());
    EXPECT_TRUE(b.fromString("QUI="));
    EXPECT_EQ("AB", b.rawString());
    EXPECT_EQ("QUI=", b.toString());
    EXPECT_TRUE(b.fromString(""));
    EXPECT_EQ(0u, b.getLength());
}

TEST(BufferTest, InvalidBase64LeavesTheBufferUnchanged)
{
    // The texts include a length that is not a multiple of 4, a bad character, padding in the
    // middle, data after padding, non-ASCII bytes and an embedded space.
    const char* const texts[] = {"QUJ", "QU!D", "Q=JD", "QU=D", "QQ==QUJD", "QUJD\xC3\x84\xC3\x84", "QUJDQUJD QUJD"};
    for (const char* text : texts) {
        zutl::Buffer b(bytesOf("xyz"), 3);
        const unsigned char* before = b.getData();
        EXPECT_FALSE(b.fromString(text)) << text;
        EXPECT_EQ("xyz", b.rawString()) << text;
        EXPECT_EQ(3u, b.getCapacity()) << text;
        // The data pointer is unchanged, so no block was allocated or swapped on failure.
        EXPECT_EQ(before, b.getData()) << text;
    }
}

TEST(BufferTest, DecodingIntoTheOldBlockOrANewOne)
{
    zutl::Buffer small(bytesOf("x"), 1);
    EXPECT_TRUE(small.fromString("Zm9vYmFy"));
    EXPECT_EQ("foobar", small.rawString());
    // Six decoded bytes do not fit the one-byte block, so a new block of exactly 6 bytes is taken.
    // For the 32-byte buffer the single byte goes into the old block, and the capacity stays 32.
    EXPECT_EQ(6u, small.getCapacity());

    zutl::Buffer large(32);
    EXPECT_TRUE(large.fromString("QQ=="));
    EXPECT_EQ("A", large.rawString());
    EXPECT_EQ(32u, large.getCapacity());
}

TEST(BufferTest, GrowsToExactlyTheNeededSize)
{
    zutl::Buffer b(bytesOf("abc"), 3);
    EXPECT_EQ(3u, b.getCapacity());
    EXPECT_EQ(5u, b.append(bytesOf("de"), 2));
    EXPECT_EQ(5u, b.getCapacity());
    EXPECT_EQ("abcde", b.rawString());

    // reserve(4, 8) makes room for 4 bytes starting at offset 8, so the capacity becomes 12 and
    // the returned pointer is data + 8. The length is not changed.
    unsigned char* at = b.reserve(4, 8);
    EXPECT_EQ(12u, b.getCapacity());
    EXPECT_EQ(b.getData() + 8, at);
    EXPECT_EQ(5u, b.getLength());
    b.reserve(1, 0);
    EXPECT_EQ(12u, b.getCapacity());  // never shrinks

    zutl::Buffer ab(bytesOf("AB"), 2);
    // The fill value covers all four bytes, including the two that held "AB". Shrinking with
    // resize(1) keeps the capacity of 4.
    ab.resize(4, 0);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), contentOf(ab));
    ab.resize(1);
    EXPECT_EQ(1u, ab.getLength());
    EXPECT_EQ(4u, ab.getCapacity());
}

TEST(BufferTest, SizesBeyondTheBinaryFormRaiseAndChangeNothing)
{
    zutl::Buffer b(bytesOf("abc"), 3);
    // Each request gives a size whose binary form, with its 4-byte length field, no longer fits in
    // 32 bits. For the append, 3 + UINT32_MAX - 5 = UINT32_MAX - 2, and adding 4 passes 2^32.
    EXPECT_THROW(b.reserve(UINT32_MAX, 8), std::bad_alloc);
    EXPECT_THROW(b.resize(UINT32_MAX), std::bad_alloc);
    EXPECT_THROW(b.append(bytesOf("abc"), UINT32_MAX - 5), std::bad_alloc);
    EXPECT_EQ("abc", b.rawString());
    EXPECT_EQ(3u, b.getCapacity());
}

TEST(BufferTest, CopiesAssignmentsAndOverlappingSources)
{
    zutl::Buffer b(16);
    b.set(bytesOf("hello"), 5);
    zutl::Buffer copy(b);
    // A copy takes the source's length of 5 as its capacity, not the source's capacity of 16.
    EXPECT_EQ(5u, copy.getCapacity());
    EXPECT_EQ("hello", copy.rawString());
    zutl::Buffer& self = copy;  // self-assignment, through a name the compiler does not flag
    copy = self;
    EXPECT_EQ("hello", copy.rawString());

    zutl::Buffer target(bytesOf("a much longer text"), 18);
    target = b;
    EXPECT_EQ("hello", target.rawString());
    // Assigning into a larger block reuses that block, so the capacity stays 18.
    EXPECT_EQ(18u, target.getCapacity());

    // Appending a buffer to itself, with and without growth.
    b.append(b.getData(), b.getLength());
    EXPECT_EQ("hellohello", b.rawString());
    zutl::Buffer tight(bytesOf("ab"), 2);
    tight.append(tight.getData(), tight.getLength());
    EXPECT_EQ("abab", tight.rawString());
    // The source starts inside the buffer's own data, at offset 1 of "abab", so the overlapping
    // copy must give "ba".
    tight.set(tight.getData() + 1, 2);
    EXPECT_EQ("ba", tight.rawString());

    unsigned char out[16];
    EXPECT_EQ(2u, tight.copy(out));
    EXPECT_EQ(0, std::memcmp(out, "ba", 2));
}

TEST(BufferTest, XmlReaderWithTheNullXmlLayerEmptiesTheBuffer)
{
    zutl::Buffer b(bytesOf("abc"), 3);
    // fromXML returns true, but with the XML layer this build uses it produces no content, so the
    // buffer ends up empty.
    EXPECT_TRUE(b.fromXML("<png encoding=\"base64\">QUJD</png>"));
    EXPECT_EQ(0u, b.getLength());
}

TEST(BufferTest, FileFormIsTheBareContent)
{
    const std::string dir = zutest::makeTempDir();
    const std::string path = dir + "/content.bin";
    const unsigned char bytes[] = {0, 1, 2, 0xFF, 0x80};
    zutl::Buffer b(bytes, 5);
    ASSERT_TRUE(b.toFile(path.c_str()));
    std::vector<uint8_t> onDisk;
    ASSERT_TRUE(zutest::readFile(path, onDisk));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 5), onDisk);

    zutl::Buffer back(bytesOf("old content"), 11);
    EXPECT_TRUE(back.fromFile(path.c_str()));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 5), contentOf(back));

    // The failed read keeps the previous 5 bytes. Writing into a folder that does not exist fails,
    // and the folder is not created.
    EXPECT_FALSE(back.fromFile((dir + "/missing").c_str()));
    EXPECT_EQ(5u, back.getLength());
    EXPECT_FALSE(b.toFile((dir + "/no/such/folder/x").c_str()));

    zutl::Buffer empty;
    // An empty buffer writes an empty file, which reads back with length 0.
    ASSERT_TRUE(empty.toFile(path.c_str()));
    EXPECT_TRUE(back.fromFile(path.c_str()));
    EXPECT_EQ(0u, back.getLength());
    remove(path.c_str());
    rmdir(dir.c_str());
}

TEST(BufferTest, FileFormRefusesAFifoAndKeepsTheContent)
{
    const std::string dir = zutest::makeTempDir();
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    zutl::Buffer b(bytesOf("kept"), 4);
    // fromFile refuses both a FIFO and the device /dev/null and keeps the existing content.
    EXPECT_FALSE(b.fromFile(fifo.c_str()));
    EXPECT_EQ(std::vector<uint8_t>({'k', 'e', 'p', 't'}), contentOf(b));
    EXPECT_FALSE(b.fromFile("/dev/null"));
    EXPECT_EQ(4u, b.getLength());
    remove(fifo.c_str());
    rmdir(dir.c_str());
}

}  // namespace
