/*
 * Implements zutl::String, a std::string that is also a zusl::Serializable. It provides
 * printf-style builders, parsing and case helpers, HTML entity escaping, element replacement and
 * quote-aware splitting, plus binary, XML and file forms. The helpers in the anonymous namespace
 * do most of the work: fixedDecimals gives fromFloat an exact fast path before vsnprintf, toInt32
 * backs every integer reading, and findOpening with findClosing walk tags for replaceElement.
 * tokenize takes its split positions from findAll, and toXML and sanitize reuse encodeHtml and
 * trim.
 */
#include "zutl_String.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "zu_cstring.h"
#include "zusl_ByteOrder.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"
#include "zutl_ReplaceFile.h"
#include "zutl_WholeFile.h"
#include "zuxml_DomIterator.h"

namespace zutl {

namespace {

// The characters trim strips from both ends; sanitize reaches them through trim.
const char* const kBlanks = " \t\n\r";

// Replaces every from by to, searching on after each inserted text.
void replaceAll(std::string& text, const char* from, const char* to)
{
    const size_t fromLength = strlen(from);
    const size_t toLength = strlen(to);
    size_t pos = text.find(from);
    while (pos != std::string::npos) {
        text.replace(pos, fromLength, to);
        // Resuming after the inserted text keeps a replacement that contains from, as "&" becoming
        // "&amp;", from being matched again and replaced without end.
        pos = text.find(from, pos + toLength);
    }
}

// "%.*f" of a float with 0 to 9 decimals, written as printf writes it: the
// float's exact value rounded to the nearest, ties to the even last digit.
// Objects and frames carry such numbers every frame, and the C library's
// multi-precision path costs more than the rest of the work on them. A
// float is M * 2^E with M below 2^24, so value * 10^decimals is an integer
// of at most 54 bits shifted by E: exact in 64 bits while the value stays
// below 2^31. Answers false (nothing written) for NaN, the infinities and
// larger magnitudes; out must hold 32 bytes.
bool fixedDecimals(float value, int decimals, char* out)
{
    uint32_t bits;
    // memcpy reads the float's IEEE 754 bits without breaking aliasing rules: sign in bit 31,
    // biased exponent in bits 23 to 30, fraction in the low 23 bits.
    memcpy(&bits, &value, sizeof bits);
    const uint32_t biased = (bits >> 23) & 0xFFu;
    // An all-ones exponent is NaN or an infinity; decimals outside 0 to 9 would push scale past
    // the 54-bit bound the product relies on.
    if (biased == 0xFFu || decimals < 0 || decimals > 9)
        return false;
    // Subnormals (biased 0) have no hidden bit and the fixed exponent -149, while normal numbers
    // add the hidden 2^23 bit, so value = significand * 2^exponent. For example, 1.5f has biased
    // 127, significand 0xC00000 and exponent -23.
    const uint64_t significand = biased == 0 ? (bits & 0x7FFFFFu) : ((bits & 0x7FFFFFu) | 0x800000u);
    const int32_t exponent = biased == 0 ? -149 : static_cast<int32_t>(biased) - 150;
    // A normal significand is at least 2^23, so any exponent above 7 already reaches 2^31; testing
    // that first avoids oversized shifts before the exact magnitude test.
    if (exponent > 7 || (exponent >= 0 && (significand << exponent) >= (UINT64_C(1) << 31)))
        return false;
    uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const uint64_t scaled = significand * scale;  // below 2^54
    uint64_t rounded = 0;
    // With a non-negative exponent the value is an integer and the shifted product is exact, with
    // no rounding.
    if (exponent >= 0) {
        rounded = scaled << exponent;
    } else if (-exponent < 60) {
        // A negative exponent divides by 2^shift. The dropped bits are compared with half of
        // 2^shift, and a tie rounds the kept quotient to even. For 1.5f with 2 decimals, 12582912
        // * 100 >> 23 is exactly 150. For 0.125f the quotient is 12.5, a tie that stays at the
        // even 12, giving "0.12".
        const int32_t shift = -exponent;
        rounded = scaled >> shift;
        const uint64_t rest = scaled & ((UINT64_C(1) << shift) - 1);
        const uint64_t half = UINT64_C(1) << (shift - 1);
        if (rest > half || (rest == half && (rounded & 1) != 0))
            ++rounded;
    }  // else below 2^-59 * 2^54: rounds to 0
    // Splitting by scale gives the integer part and the decimals: 150 with scale 100 is 1 and 50,
    // printed "1.50".
    const uint64_t whole = rounded / scale;
    uint64_t fraction = rounded % scale;
    char* p = out;
    // The sign bit is written even when the result rounds to zero, as printf writes "-0.00".
    if ((bits >> 31) != 0)
        *p++ = '-';
    char digits[24];
    int n = 0;
    uint64_t w = whole;
    // Integer digits come out least significant first and are copied back reversed; the do loop
    // writes "0" for a zero integer part.
    do {
        digits[n++] = static_cast<char>('0' + w % 10);
        w /= 10;
    } while (w != 0);
    while (n > 0)
        *p++ = digits[--n];
    if (decimals > 0) {
        *p++ = '.';
        // Decimal digits fill their fixed slots right to left, which keeps leading zeros: fraction
        // 5 with 2 decimals becomes "05".
        for (int i = decimals - 1; i >= 0; --i) {
            p[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        p += decimals;
    }
    *p = '\0';
    return true;
}

// The strtol of the 32-bit camera on every host: read 64 bits, clamp to 32.
int32_t toInt32(const char* text)
{
    // Reading 64 bits and then clamping gives the same answer whatever the width of long.
    // "5000000000" reads as INT32_MAX, and text without leading digits reads as 0.
    const long long value = strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// One opening tag found by findOpening; selfClosing marks "<tag/>" or "<tag .../>", which has no
// closing tag to balance.
struct Opening {
    size_t pos;  // the "<" of the opening tag
    size_t end;  // its closing ">"
    bool selfClosing;
};

// The next opening of tag at or after from; false when there is none.
bool findOpening(const std::string& text, const std::string& tag, size_t from, Opening& found)
{
    // The character after "<tag" decides the case. A blank starts attributes, "/>" or ">" ends the
    // tag, and anything else is a longer name, as "<tags" when tag is "tag".
    const std::string needle = "<" + tag;
    size_t q = text.find(needle, from);
    while (q != std::string::npos) {
        const size_t after = q + needle.size();
        // When "<tag" ends the text there is no next character, and the search moves on and finds
        // nothing more.
        if (after < text.size()) {
            const char c = text[after];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                // With attributes the tag ends at the next ">" and is self-closing when "/" comes
                // right before it; a missing ">" ends the search for good.
                const size_t gt = text.find('>', after);
                if (gt == std::string::npos)
                    return false;
                found = Opening{q, gt, text[gt - 1] == '/'};
                return true;
            }
            if (c == '/' && after + 1 < text.size() && text[after + 1] == '>') {
                found = Opening{q, after + 1, true};
                return true;
            }
            if (c == '>') {
                found = Opening{q, after, false};
                return true;
            }
        }
        q = text.find(needle, after);  // a longer element name: skip it
    }
    return false;
}

// The position of the closing tag that balances an opening ending before
// from, counting nested openings; npos when there is none.
size_t findClosing(const std::string& text, const std::string& tag, size_t from)
{
    // depth starts at 1 for the opening already read. Each pass compares the next closing tag with
    // the next opening: an opening before it nests one level deeper unless self-closing, and a
    // closing before any opening ends a level. For tag b in "<b><b></b></b>" read from 3, the
    // inner opening raises depth to 2, the first "</b>" drops it to 1, and the second reaches 0
    // and is returned.
    const std::string closing = "</" + tag + ">";
    size_t depth = 1;
    size_t pos = from;
    for (;;) {
        const size_t close = text.find(closing, pos);
        if (close == std::string::npos)
            return std::string::npos;
        Opening nested;
        if (findOpening(text, tag, pos, nested) && nested.pos < close) {
            if (!nested.selfClosing)
                ++depth;
            pos = nested.end + 1;
            continue;
        }
        if (--depth == 0)
            return close;
        pos = close + closing.size();
    }
}

}  // namespace

String::String() = default;
// A null pointer becomes the empty text instead of reaching std::string, which needs a valid C
// string.
String::String(const char* text) : std::string(text ? text : "") {}
String::String(const std::string& text) : std::string(text) {}
String::String(std::string&& text) : std::string(std::move(text)) {}
String::String(const String& other) = default;
String::String(String&& other) noexcept = default;
String::~String() = default;

String& String::operator=(const char* text)
{
    std::string::operator=(text ? text : "");
    return *this;
}

String& String::operator=(const std::string& text)
{
    std::string::operator=(text);
    return *this;
}

String& String::operator=(std::string&& text)
{
    std::string::operator=(std::move(text));
    return *this;
}

String& String::operator=(const String& other) = default;
String& String::operator=(String&& other) noexcept = default;

String String::fromFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    String text = fromVAList(format, args);
    va_end(args);
    return text;
}

String String::fromVAList(const char* format, va_list args)
{
    // One pass into a buffer on the stack serves every short text (the
    // numbers that frames and objects carry every frame) and costs no heap
    // request; a longer one is measured there and written again at its
    // length. Each pass walks its own copy of the arguments.
    char buffer[64];
    va_list copy;
    va_copy(copy, args);
    // vsnprintf answers the full length the text needs even when the buffer is smaller, and a
    // negative value on an encoding error, which gives the empty text.
    const int length = vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (length < 0)
        return String();
    // The text ends at its first NUL, as a C string would ("%c" with 0).
    if (static_cast<size_t>(length) < sizeof buffer)
        return String(buffer);
    String text;
    text.resize(static_cast<size_t>(length));
    va_copy(copy, args);
    // The size given counts the NUL, which lands on the terminator slot after the length
    // characters that resize made.
    vsnprintf(&text[0], static_cast<size_t>(length) + 1, format, copy);
    va_end(copy);
    // Cutting at an embedded NUL makes the long path end where the short path's String(buffer)
    // does.
    text.resize(strlen(text.c_str()));
    return text;
}

String String::fromInteger(int value) { return fromFormat("%d", value); }

String String::fromFloat(float value, int decimals)
{
    char text[32];
    // The exact fast path covers finite values below 2^31 with 0 to 9 decimals. Other values, such
    // as NaN or 12 decimals, go through vsnprintf with the float widened to double, which is
    // exact.
    if (fixedDecimals(value, decimals, text))
        return String(text);
    return fromFormat("%.*f", decimals, static_cast<double>(value));
}

String String::fromEnvVarible(const String& name)
{
    // getenv gives null for an unset variable, which the const char* constructor turns into the
    // empty text.
    const char* value = getenv(name.c_str());
    return String(value);
}

String::operator SmartArray<char>() const
{
    // size() + 1 leaves room for the NUL; the count is narrowed to 32 bits for SmartArray, and
    // embedded NULs are copied too.
    SmartArray<char> copy(static_cast<uint32_t>(size() + 1));
    memcpy(copy.get(), data(), size());
    copy.get()[size()] = '\0';
    return copy;
}

String String::operator+(const String& right) const
{
    String result(*this);
    result.append(right);
    return result;
}

String String::operator+(const std::string& right) const
{
    String result(*this);
    result.append(right);
    return result;
}

String String::operator+(std::string&& right) const
{
    String result(*this);
    result.append(right);
    return result;
}

String String::operator+(const char* right) const
{
    String result(*this);
    // A null right side appends nothing, so the result equals this text.
    if (right)
        result.append(right);
    return result;
}

int String::iCompare(const String& other) const { return zu_stricmp(c_str(), other.c_str()); }

bool String::hasPrefix(const String& prefix) const
{
    // Checking the size first keeps compare from reaching past a shorter text; an empty prefix
    // always matches.
    return size() >= prefix.size() && compare(0, prefix.size(), prefix) == 0;
}

bool String::isNumeric(bool& isInteger) const
{
    isInteger = true;
    if (empty())
        return false;
    // content is set by the first digit, sign or point, and trailing by a blank after content. A
    // digit after trailing blanks, a second point, a sign after content or any other character
    // fails at once. " 12.5 " is numeric with isInteger false, "1 2" is not, and blanks alone
    // answer false.
    bool content = false;
    bool trailing = false;
    for (const char c : *this) {
        if (c == ' ' || c == '\t') {
            trailing = content;
        } else if (c >= '0' && c <= '9') {
            if (trailing)
                return false;
            content = true;
        } else if ((c == '+' || c == '-') && !content) {
            content = true;
        } else if (c == '.' && isInteger && !trailing) {
            isInteger = false;
            content = true;
        } else {
            return false;
        }
    }
    return content;
}

bool String::toBool() const
{
    // The words are compared without case through iCompare. Any other text counts by its number,
    // so "2" is true and "no" or "0" is false.
    static const char* const words[] = {"true", "t", "yes", "y", "on"};
    for (const char* word : words)
        if (iCompare(word) == 0)
            return true;
    return toInt() != 0;
}

int String::toInt() const { return toInt32(c_str()); }

unsigned int String::toUnsignedInt() const
{
    const int value = toInt();
    // Negative values clamp to 0 instead of wrapping to large unsigned numbers.
    return value < 0 ? 0u : static_cast<unsigned int>(value);
}

String String::toLower() const
{
    // The copy is built from c_str(), so it ends at the first NUL; its characters are then
    // converted in place.
    String result(c_str());
    if (!result.empty())
        zu_strlwr(&result[0]);
    return result;
}

String String::toUpper() const
{
    String result(c_str());
    if (!result.empty())
        zu_strupr(&result[0]);
    return result;
}

String String::trim() const
{
    // No non-blank character means the text is empty or all blanks, so the answer is empty;
    // otherwise last is never before first.
    const size_t first = find_first_not_of(kBlanks);
    if (first == npos)
        return String();
    const size_t last = find_last_not_of(kBlanks);
    return String(substr(first, last - first + 1));
}

String String::padEnd(size_t length, char c) const
{
    String result(*this);
    if (result.size() < length)
        result.append(length - result.size(), c);
    return result;
}

String String::abbreviate(size_t length) const
{
    // Three characters go to the "..." itself: abbreviate(5) of "abcdefgh" gives "ab...". A length
    // of at least the size returns the text unchanged.
    if (length < 3)
        return String();
    if (length >= size())
        return *this;
    return String(substr(0, length - 3) + "...");
}

String String::extract(const String& start, const String& end) const
{
    // The end marker is searched only after the start marker: extract("[", "]") of "a[bc]d" gives
    // "bc". A missing marker on either side gives empty.
    const size_t from = find(start);
    if (from == npos)
        return String();
    const size_t begin = from + start.size();
    const size_t to = find(end, begin);
    if (to == npos)
        return String();
    return String(substr(begin, to - begin));
}

String String::sanitize(const String& text, const char* allowed)
{
    // A null allowed list keeps nothing. Blanks survive only when allowed lists them, and trim
    // then removes those at the ends.
    const std::string keep(allowed ? allowed : "");
    String result;
    for (const char c : text)
        if (keep.find(c) != npos)
            result.push_back(c);
    return result.trim();
}

String String::encodeHtml(const String& text)
{
    std::string result(text);
    // "&" goes first so that the ampersands of the entities added after it are not escaped again.
    replaceAll(result, "&", "&amp;");
    replaceAll(result, "<", "&lt;");
    replaceAll(result, ">", "&gt;");
    replaceAll(result, "'", "&apos;");
    replaceAll(result, "\"", "&quot;");
    return String(std::move(result));
}

String String::decodeHtml(const String& text)
{
    std::string result(text);
    replaceAll(result, "&amp;", "&");
    replaceAll(result, "&lt;", "<");
    replaceAll(result, "&gt;", ">");
    replaceAll(result, "&apos;", "'");
    replaceAll(result, "&quot;", "\"");
    return String(std::move(result));
}

String String::replaceElement(const String& tag, const String& replacement) const
{
    String result;
    size_t p = 0;
    while (p < size()) {
        Opening opening;
        if (!findOpening(*this, tag, p, opening))
            break;
        // Text before each element is copied unchanged. The element itself, from its "<" through
        // its balancing closing tag, or only the self-closing tag, is replaced.
        result.append(*this, p, opening.pos - p);
        size_t end = opening.end + 1;
        if (!opening.selfClosing) {
            const size_t close = findClosing(*this, tag, end);
            if (close == npos) {
                // Unbalanced: keep the opening tag and go on after it.
                result.append(*this, opening.pos, end - opening.pos);
                p = end;
                continue;
            }
            // "</" plus tag plus ">" is tag.size() + 3 characters, so end points just past the
            // closing tag.
            end = close + tag.size() + 3;
        }
        result.append(replacement);
        p = end;
    }
    // Copies the tail after the last element, or the whole text when tag never occurs.
    if (p < size())
        result.append(*this, p, npos);
    return result;
}

std::vector<size_t> String::findAll(const String& delimiters, const String& quotes) const
{
    std::vector<size_t> positions;
    // Delimiters before the next quote are recorded until that quote is passed. With no quotes q
    // stays npos, which is larger than every position, so all delimiters are kept. With "," and a
    // double quote, a,"b,c",d answers 1 and 7; the comma inside the quoted run is skipped.
    size_t d = find_first_of(delimiters);
    size_t q = quotes.empty() ? npos : find_first_of(quotes);
    while (d != npos) {
        while (q > d) {
            positions.push_back(d);
            d = find_first_of(delimiters, d + 1);
            if (d == npos)
                return positions;
        }
        // A quoted run starts at q: find its end.
        const char c = (*this)[q];
        // The run ends at the next copy of its own opening quote character; a backslash is stopped
        // at too as a possible escape.
        const char stops[] = {'\\', c, '\0'};
        size_t k = q + 1;
        size_t e;
        for (;;) {
            k = find_first_of(stops, k);
            if (k == npos)
                return positions;  // open to the end of the text
            if ((*this)[k] == c) {
                e = k;
                break;
            }
            // The character after the escaped one; raises std::out_of_range
            // past the end.
            if (at(k + 2) == c) {
                e = k + 2;
                break;
            }
            // Neither the escaped character nor the one after it closed the run, so the search
            // resumes three past the backslash.
            k += 3;
        }
        // Both searches restart after the closing quote, so delimiters inside the run never reach
        // positions.
        d = find_first_of(delimiters, e + 1);
        q = quotes.empty() ? npos : find_first_of(quotes, e + 1);
    }
    return positions;
}

std::vector<String> String::tokenize(const String& delimiters, const String& quotes) const
{
    std::vector<String> tokens;
    if (empty())
        return tokens;
    // No delimiters means one token, the whole text up to its first NUL.
    if (delimiters.empty()) {
        tokens.push_back(String(c_str()));
        return tokens;
    }
    size_t begin = 0;
    for (const size_t pos : findAll(delimiters, quotes)) {
        // Adjacent delimiters leave no empty token: "a,,b" with "," gives "a" and "b". Each piece
        // goes through c_str(), so it ends at its first NUL.
        if (pos > begin)
            tokens.push_back(String(substr(begin, pos - begin).c_str()));
        begin = pos + 1;
    }
    if (begin < size())
        tokens.push_back(String(substr(begin).c_str()));
    return tokens;
}

uint32_t String::getTypeId() const { return zusl::TypeIds::String; }

std::string String::getTypeName() const { return "zutl_String"; }

std::string String::toXML() const { return toXML("zutl_String"); }

std::string String::toXML(const char* tag) const
{
    if (!tag)
        return std::string();
    if (empty())
        return std::string("<") + tag + "/>";
    return std::string("<") + tag + ">" + encodeHtml(*this) + "</" + tag + ">";
}

bool String::fromXML(const char* xml)
{
    const zuxml::DomIterator root = zuxml::DomIterator::parse(String(xml));
    if (root.atEnd())
        return false;
    *this = root.getValue();
    return true;
}

uint32_t String::getBinLength() const { return static_cast<uint32_t>(size()) + 5; }

uint32_t String::toBin(unsigned char* out) const
{
    const uint32_t n = static_cast<uint32_t>(size());
    zusl::putU32(out, n);
    // out must hold getBinLength() bytes, since the NUL follows the n text bytes.
    memcpy(out + 4, data(), n);
    out[4 + n] = 0;
    return n + 5;
}

uint32_t String::fromBin(const unsigned char* data, uint32_t length)
{
    if (length < 5)
        throw Exception(zusl::kFromBinFailed);
    const uint32_t n = zusl::getU32(data);
    // length is at least 5 here, so length - 5 cannot wrap, and n <= length - 5 keeps data[4 + n]
    // inside the given bytes.
    if (n > length - 5 || data[4 + n] != 0)
        throw Exception(zusl::kFromBinFailed);
    assign(reinterpret_cast<const char*>(data + 4), n);
    return n + 5;
}

bool String::toFile(const char* path) const
{
    try {
        // Any exception from replaceFile becomes false.
        return replaceFile(path, data(), size());
    } catch (...) {
        return false;
    }
}

bool String::fromFile(const char* path)
{
    try {
        // The text is emptied first so that a failed open leaves it empty.
        clear();
        WholeFile file;
        if (!file.open(path, UINT32_MAX))
            return false;
        // The string is sized to the file and filled in place; a failed read empties it again.
        resize(file.size());
        if (!file.readInto(reinterpret_cast<unsigned char*>(&(*this)[0]))) {
            clear();
            return false;
        }
        return true;
    } catch (...) {
        clear();
        return false;
    }
}

uint32_t String::copyString(char* buffer, uint32_t count) const
{
    // Answers the number of characters copied, without the NUL: count 3 for "hello" writes "hel"
    // and answers 3.
    const uint32_t n = size() < count ? static_cast<uint32_t>(size()) : count;
    memcpy(buffer, data(), n);
    buffer[n] = '\0';
    return n;
}

}  // namespace zutl
