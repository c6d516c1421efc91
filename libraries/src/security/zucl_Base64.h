// Base64 coding with the standard alphabet (A-Z, a-z, 0-9, "+", "/") and "="
// as the fill character, without line breaks.
//
// The functions hold no state and may be called from any thread. Decoding
// checks the whole text before it writes a single byte: a text that is not
// made of whole groups of four alphabet characters (with "=" only as the last
// one or two characters of the last group) decodes to nothing and answers 0.
#pragma once

#include <cstdint>
#include <string>

namespace zucl {

// Bytes of one decoded block and characters of one encoded block.
constexpr uint32_t BASE64_DECODED_BLOCK = 3;
constexpr uint32_t BASE64_ENCODED_BLOCK = 4;

class base64 {
public:
    // Characters that n bytes encode to: ((n + 2) / 3) * 4. Inputs whose
    // encoding does not fit 32 bits answer 0.
    static uint32_t encodeLength(uint32_t n);

    // Room that decoding a text of n characters needs: (n / 4) * 3 when n is a
    // multiple of 4, else 0.
    static uint32_t decodeSize(uint32_t n);

    // Writes the encoding of n bytes and a NUL to out, which must hold
    // encodeLength(n) + 1 characters; answers the characters written without
    // the NUL. A null out, null bytes or n = 0 answer 0 and write nothing.
    static uint32_t encode(char* out, const unsigned char* bytes, uint32_t n);

    // The encoding of n bytes as a string; empty when n is 0 or bytes is null.
    static std::string encode(const unsigned char* bytes, uint32_t n);

    // Decodes length characters of text into out, which must hold
    // decodeSize(length) bytes (every group writes three bytes, also where
    // fill characters stand); answers the bytes the text stands for. Answers 0
    // and writes nothing for a null out or text, length 0, or a text that is
    // not valid base64.
    static uint32_t decode(unsigned char* out, const char* text, uint32_t length);

    // The same over the whole string.
    static uint32_t decode(unsigned char* out, const std::string& text);

private:
    // True when length characters of text form valid base64 (see above).
    static bool isValid(const char* text, uint32_t length);
};

}  // namespace zucl
