// zutl::String: the text type of every interface. It is a standard string
// (all of its operations, byte-wise equality and order) and a
// zusl::Serializable (type id 501, "zutl_String"). Binary form, packed and
// little-endian: u32 length n, the n bytes, one NUL (n + 5 bytes). XML form:
// "<tag>" escaped text "</tag>", or "<tag/>" for the empty text. toFile and
// fromFile hold the bare text. A value type: operations that give a new text
// leave this one unchanged.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "zusl_Serializable.h"
#include "zutl_SmartArray.h"

namespace zutl {

class String : public std::string, public zusl::Serializable {
public:
    using std::string::string;
    using std::string::operator=;

    String();
    // A null pointer gives the empty text.
    String(const char* text);
    String(const std::string& text);
    String(std::string&& text);
    String(const String& other);
    String(String&& other) noexcept;
    ~String() override;

    String& operator=(const char* text);
    String& operator=(const std::string& text);
    String& operator=(std::string&& text);
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;

    // printf-style construction.
    static String fromFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static String fromVAList(const char* format, va_list args);
    static String fromInteger(int value);                // "%d"
    static String fromFloat(float value, int decimals);  // "%.*f"
    // The variable's value; empty when it is not set.
    static String fromEnvVarible(const String& name);

    // A new NUL-terminated copy of length() + 1 characters.
    operator SmartArray<char>() const;

    String operator+(const String& right) const;
    String operator+(const std::string& right) const;
    String operator+(std::string&& right) const;
    String operator+(const char* right) const;

    // Case-insensitive comparison: negative, 0 or positive.
    int iCompare(const String& other) const;
    // True when the text begins with prefix (always for an empty prefix).
    bool hasPrefix(const String& prefix) const;
    // Whether the text is one decimal number (blanks around it allowed);
    // isInteger tells whether it has no decimal point.
    bool isNumeric(bool& isInteger) const;
    // "true", "t", "yes", "y", "on" (any case), else a non-zero number.
    bool toBool() const;
    // The leading decimal number as the 32-bit camera reads it (strtol,
    // base 10, clamped to the signed 32-bit range); 0 without digits.
    int toInt() const;
    // toInt(), with negative values as 0.
    unsigned int toUnsignedInt() const;

    String toLower() const;
    String toUpper() const;
    // Without leading and trailing blanks, tabs, line feeds, carriage returns.
    String trim() const;
    // Padded with c up to length; longer texts unchanged.
    String padEnd(size_t length, char c) const;
    // Cut to length characters ending in "..."; empty for length below 3.
    String abbreviate(size_t length) const;
    // The text between the first start and the next end after it; else empty.
    String extract(const String& start, const String& end) const;
    // text without characters outside allowed, then trimmed.
    static String sanitize(const String& text, const char* allowed);
    // &, <, >, ', " to and from their XML entities.
    static String encodeHtml(const String& text);
    static String decodeHtml(const String& text);
    // Every element named tag (nested ones counted, self-closing included)
    // replaced by replacement.
    String replaceElement(const String& tag, const String& replacement) const;

    // Ascending positions of the delimiter characters outside quoted runs.
    // A backslash inside a quoted run with fewer than two characters after it
    // raises std::out_of_range.
    std::vector<size_t> findAll(const String& delimiters, const String& quotes) const;
    // The non-empty pieces between those positions, in order.
    std::vector<String> tokenize(const String& delimiters, const String& quotes = String()) const;
    // Adds the pieces of text to container (appended in order for a vector).
    template <class Container>
    static void tokenize(const String& text, const String& delimiters, Container& container,
                         const String& quotes = String());
    // The elements' text forms (as written to a std::ostream) separated by
    // separator; empty for an empty container.
    template <class Container>
    static String join(const Container& container, const String& separator);

    // Serializable
    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    // With the null XML iterator the text becomes empty and the answer is true.
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    // Takes n from the length word; raises "zusl::Serializable::fromBin() -
    // Failed!" when fewer than n + 5 bytes are given or byte 4 + n is not 0.
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;
    // Replaces the file with the bare text (through a temporary file in the
    // same folder); false on any failure, the old file then untouched.
    bool toFile(const char* path) const override;
    // Empties the text, then reads the whole file; false when it cannot be
    // read or is no regular file (a FIFO or a device is refused at once).
    bool fromFile(const char* path) override;
    // Copies at most count characters and a NUL; buffer holds count + 1 bytes.
    virtual uint32_t copyString(char* buffer, uint32_t count) const;
};

// Where tokenize puts a piece; further containers add overloads.
inline void addToken(std::vector<String>& container, const String& token) { container.push_back(token); }

template <class Container>
void String::tokenize(const String& text, const String& delimiters, Container& container, const String& quotes)
{
    for (const String& piece : text.tokenize(delimiters, quotes))
        addToken(container, piece);
}

template <class Container>
String String::join(const Container& container, const String& separator)
{
    std::ostringstream out;
    bool first = true;
    for (const auto& element : container) {
        if (!first)
            out << static_cast<const std::string&>(separator);
        first = false;
        out << element;
    }
    return String(out.str());
}

}  // namespace zutl
