/*
 * Encodes bytes three at a time into four characters of kEncodeTable and decodes through a reverse
 * table that is built once. Decoding first runs isValid over the whole text, so the decoder itself
 * needs no range checks.
 */
#include "zucl_Base64.h"

namespace zucl {

namespace {

// Index 64 is the fill character, which lets the reverse table map it to kFill.
const char kEncodeTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

const uint8_t kFill = 64;
const uint8_t kInvalid = 255;

// Index of each character code below 128: 0..63 for the alphabet, 64 for
// "=", 255 for anything else.
struct DecodeTable {
    uint8_t index[128];
    DecodeTable()
    {
        for (uint8_t& v : index)
            v = kInvalid;
        // Fills 65 entries: the 64 alphabet characters, then "=" as kFill.
        for (uint8_t i = 0; i <= kFill; ++i)
            index[static_cast<uint8_t>(kEncodeTable[i])] = i;
    }
};

const DecodeTable& decodeTable()
{
    // Built on first use; C++ runs this construction once even when threads call at the same time.
    static const DecodeTable table;
    return table;
}

}  // namespace

uint32_t base64::encodeLength(uint32_t n)
{
    // Computed in 64 bits: n = UINT32_MAX gives 5726623060, which is above 32 bits, so the answer
    // is 0; n = 5 gives 8.
    const uint64_t len = (static_cast<uint64_t>(n) + 2) / 3 * 4;
    return len > UINT32_MAX ? 0 : static_cast<uint32_t>(len);
}

uint32_t base64::decodeSize(uint32_t n)
{
    return n % BASE64_ENCODED_BLOCK == 0 ? n / BASE64_ENCODED_BLOCK * BASE64_DECODED_BLOCK : 0;
}

uint32_t base64::encode(char* out, const unsigned char* bytes, uint32_t n)
{
    if (out == nullptr || bytes == nullptr || n == 0 || encodeLength(n) == 0)
        return 0;
    uint32_t w = 0;
    uint32_t i = 0;
    for (; n - i >= 3; i += 3) {
        const uint8_t b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2];
        out[w++] = kEncodeTable[b0 >> 2];
        out[w++] = kEncodeTable[((b0 & 3) << 4) | (b1 >> 4)];
        out[w++] = kEncodeTable[((b1 & 15) << 2) | (b2 >> 6)];
        out[w++] = kEncodeTable[b2 & 63];
    }
    // Example: "Ma" (0x4D 0x61) skips the loop and lands here: 0x4D >> 2 = 19 is 'T', (1 << 4) | 6
    // = 22 is 'W', 1 << 2 = 4 is 'E', then "=", giving "TWE=".
    if (n - i == 2) {
        const uint8_t b0 = bytes[i], b1 = bytes[i + 1];
        out[w++] = kEncodeTable[b0 >> 2];
        out[w++] = kEncodeTable[((b0 & 3) << 4) | (b1 >> 4)];
        out[w++] = kEncodeTable[(b1 & 15) << 2];
        out[w++] = '=';
    } else if (n - i == 1) {
        const uint8_t b0 = bytes[i];
        out[w++] = kEncodeTable[b0 >> 2];
        out[w++] = kEncodeTable[(b0 & 3) << 4];
        out[w++] = '=';
        out[w++] = '=';
    }
    out[w] = '\0';
    return w;
}

std::string base64::encode(const unsigned char* bytes, uint32_t n)
{
    const uint32_t len = encodeLength(n);
    if (bytes == nullptr || len == 0)
        return std::string();
    // One extra character holds the NUL that encode writes; resize then cuts the string to the
    // characters written.
    std::string text(len + 1, '\0');
    text.resize(encode(&text[0], bytes, n));
    return text;
}

bool base64::isValid(const char* text, uint32_t length)
{
    if (text == nullptr || length == 0 || length % BASE64_ENCODED_BLOCK != 0)
        return false;
    const DecodeTable& table = decodeTable();
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        // Codes of 128 and up fall outside the table and are refused before any indexing.
        if (c >= 128)
            return false;
        const uint8_t v = table.index[c];
        if (v == kInvalid)
            return false;
        if (v == kFill) {
            // Fill only in the last two places of the last group, and a fill in
            // the third place needs one in the fourth.
            const uint32_t fromEnd = length - i;
            if (fromEnd > 2)
                return false;
            if (fromEnd == 2 && static_cast<uint8_t>(text[i + 1]) != '=')
                return false;
        }
    }
    return true;
}

uint32_t base64::decode(unsigned char* out, const char* text, uint32_t length)
{
    if (out == nullptr || !isValid(text, length))
        return 0;
    const DecodeTable& table = decodeTable();
    uint32_t count = 0;
    uint32_t w = 0;
    for (uint32_t i = 0; i < length; i += BASE64_ENCODED_BLOCK) {
        const uint8_t i0 = table.index[static_cast<uint8_t>(text[i])];
        const uint8_t i1 = table.index[static_cast<uint8_t>(text[i + 1])];
        const uint8_t i2 = table.index[static_cast<uint8_t>(text[i + 2])];
        const uint8_t i3 = table.index[static_cast<uint8_t>(text[i + 3])];
        // A fill's index 64 adds no bits: i3 & 63 is 0, and for i2 both (64 >> 2) & 15 and the
        // uint8_t cast of 64 << 6 are 0.
        out[w++] = static_cast<uint8_t>((i0 << 2) | ((i1 >> 4) & 3));
        out[w++] = static_cast<uint8_t>((i1 << 4) | ((i2 >> 2) & 15));
        out[w++] = static_cast<uint8_t>((i2 << 6) | (i3 & 63));
        // Only the last group can hold fills, so "TWE=" counts 2 and "TQ==" counts 1.
        count += i3 != kFill ? 3 : (i2 != kFill ? 2 : 1);
    }
    return count;
}

uint32_t base64::decode(unsigned char* out, const std::string& text)
{
    // A std::string size may exceed 32 bits; such a text answers 0 rather than being cut.
    if (text.size() > UINT32_MAX)
        return 0;
    return decode(out, text.data(), static_cast<uint32_t>(text.size()));
}

}  // namespace zucl
