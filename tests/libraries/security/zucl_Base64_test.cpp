/*
 * Checks the Base64 helpers: encode to a std::string or into a caller buffer with a terminating
 * NUL, the size helpers encodeLength and decodeSize, and decode, which accepts only padded text
 * from the standard alphabet with no whitespace. decode writes three bytes per group but returns
 * the count of real bytes. For empty, null or malformed input it returns zero and writes nothing.
 */
#include "zucl_Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Lets string literals serve as byte input.
const unsigned char* bytesOf(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

TEST(Base64Test, EncodesWholeAndPartialGroups)
{
    struct Case {
        const char* plain;
        const char* encoded;
    };
    const Case cases[] = {
        {"ABC", "QUJD"}, {"AB", "QUI="}, {"A", "QQ=="}, {"ABCD", "QUJDRA=="}, {"foobar", "Zm9vYmFy"},
    };
    for (const Case& c : cases) {
        const uint32_t n = static_cast<uint32_t>(std::strlen(c.plain));
        EXPECT_EQ(c.encoded, zucl::base64::encode(bytesOf(c.plain), n)) << c.plain;
        // encodeLength gives the text size without the NUL, hence the extra slot; the 'x' fill
        // shows that the NUL is written.
        std::vector<char> out(zucl::base64::encodeLength(n) + 1, 'x');
        EXPECT_EQ(std::strlen(c.encoded), zucl::base64::encode(out.data(), bytesOf(c.plain), n));
        EXPECT_STREQ(c.encoded, out.data());
    }
}

TEST(Base64Test, EncodeLengthAndDecodeSize)
{
    // Four characters per started group of three bytes: 1 to 3 bytes give 4, and 4 bytes give 8.
    EXPECT_EQ(4u, zucl::base64::encodeLength(1));
    EXPECT_EQ(4u, zucl::base64::encodeLength(2));
    EXPECT_EQ(4u, zucl::base64::encodeLength(3));
    EXPECT_EQ(8u, zucl::base64::encodeLength(4));
    EXPECT_EQ(0u, zucl::base64::encodeLength(0));
    EXPECT_EQ(6u, zucl::base64::decodeSize(8));
    // Only multiples of four decode: 8 characters give 6 bytes, and 6 characters give 0.
    EXPECT_EQ(0u, zucl::base64::decodeSize(6));
    EXPECT_EQ(0u, zucl::base64::decodeSize(0));
    // No wrap near the top of the 32-bit range.
    EXPECT_EQ(0u, zucl::base64::encodeLength(UINT32_MAX));
    // UINT32_MAX - 3 is a multiple of four, so the result is three quarters of it, written
    // UINT32_MAX / 4 * 3 to stay in range.
    EXPECT_EQ(UINT32_MAX / 4 * 3, zucl::base64::decodeSize(UINT32_MAX - 3));
}

TEST(Base64Test, EncodeOfNothingWritesNothing)
{
    char out[8] = "unused";
    EXPECT_EQ(0u, zucl::base64::encode(out, bytesOf("A"), 0));
    // A null output and a null input both count as nothing to do.
    EXPECT_EQ(0u, zucl::base64::encode(nullptr, bytesOf("A"), 1));
    EXPECT_EQ(0u, zucl::base64::encode(out, nullptr, 1));
    EXPECT_STREQ("unused", out);
    EXPECT_EQ("", zucl::base64::encode(bytesOf("A"), 0));
}

TEST(Base64Test, DecodesAndCountsFill)
{
    struct Case {
        const char* text;
        uint32_t count;
        const char* plain;
    };
    const Case cases[] = {
        {"QQ==", 1, "A"}, {"QUI=", 2, "AB"}, {"QUJD", 3, "ABC"}, {"Zm9vYmFy", 6, "foobar"}, {"QUJDRA==", 4, "ABCD"},
    };
    for (const Case& c : cases) {
        unsigned char out[16];
        std::memset(out, 0xEE, sizeof out);
        const uint32_t len = static_cast<uint32_t>(std::strlen(c.text));
        // The count leaves out fill: "QQ==" yields 1 byte, though its group writes 3.
        EXPECT_EQ(c.count, zucl::base64::decode(out, c.text, len)) << c.text;
        EXPECT_EQ(0, std::memcmp(out, c.plain, c.count)) << c.text;
        // Every group writes three bytes, nothing beyond decodeSize.
        EXPECT_EQ(0xEE, out[zucl::base64::decodeSize(len)]) << c.text;
        EXPECT_EQ(c.count, zucl::base64::decode(out, std::string(c.text)));
    }
}

TEST(Base64Test, RejectsInvalidTextWithoutWriting)
{
    struct Case {
        std::string text;
        const char* why;
    };
    const Case cases[] = {
        {"QUJ", "length not a multiple of 4"},
        {"QUJDQ", "length not a multiple of 4"},
        {"QU!D", "character outside the alphabet"},
        {"QU D", "blank"},
        {"QUJD\n", "line break"},
        {std::string("QU\0D", 4), "NUL"},
        {"QU\xC3\x84", "byte of 128 and above"},
        {"=QUJ", "fill in the first place"},
        {"Q=JD", "fill in the second place"},
        {"QU=D", "fill in the third place without one in the fourth"},
        {"QQ==QUJD", "fill before the last group"},
        {"====", "fill only"},
        {"Q===", "three fill characters"},
    };
    for (const Case& c : cases) {
        unsigned char out[16];
        std::memset(out, 0xEE, sizeof out);
        // Invalid text must be caught before any byte is written, so all sixteen bytes keep their
        // 0xEE fill.
        EXPECT_EQ(0u, zucl::base64::decode(out, c.text)) << c.why;
        for (unsigned char b : out)
            EXPECT_EQ(0xEE, b) << c.why;
    }
}

TEST(Base64Test, DecodeOfNothingAnswersZero)
{
    unsigned char out[4];
    EXPECT_EQ(0u, zucl::base64::decode(out, "", 0));
    EXPECT_EQ(0u, zucl::base64::decode(nullptr, "QUJD", 4));
    EXPECT_EQ(0u, zucl::base64::decode(out, nullptr, 4));
}

TEST(Base64Test, RoundTripsEveryByteValue)
{
    std::vector<unsigned char> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<unsigned char>(i);
    // Lengths step by 37 up to 222, so groups left with 1, 2 and 0 bytes all occur, as 37, 74 and
    // 111 show.
    for (uint32_t n = 0; n <= all.size(); n += 37) {
        const std::string text = zucl::base64::encode(all.data(), n);
        ASSERT_EQ(zucl::base64::encodeLength(n), text.size());
        std::vector<unsigned char> back(zucl::base64::decodeSize(static_cast<uint32_t>(text.size())) + 1);
        EXPECT_EQ(n, zucl::base64::decode(back.data(), text));
        EXPECT_EQ(0, std::memcmp(back.data(), all.data(), n));
    }
}

}  // namespace
