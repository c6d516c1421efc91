/*
 * Keeps the identifier as 16 raw bytes in mBytes. Construction zeroes them and may then fill them
 * from libuuid. Equality and ordering run memcmp over all 16 bytes. The text form is printed with
 * String::fromFormat and read back with sscanf. The XML form passes the element text through
 * String::fromXML and then fromString. The binary form is a straight copy of the bytes.
 */
#include "zutl_UUID.h"

#include <uuid/uuid.h>

#include <cstdio>
#include <cstring>

#include "zusl_TypeIds.h"
#include "zutl_Exception.h"

namespace zutl {

UUID::UUID(bool generateNew, bool random)
{
    // Zeroing first gives the nil UUID when generateNew is false; generate then overwrites all 16
    // bytes.
    std::memset(mBytes, 0, sizeof(mBytes));
    if (generateNew)
        generate(random);
}

UUID::UUID(const UUID& other) = default;

UUID& UUID::operator=(const UUID& other) = default;

UUID::~UUID() {}

void UUID::generate(bool random)
{
    if (random)
        uuid_generate(mBytes);
    else
        uuid_generate_time(mBytes);
}

bool UUID::isValid() const
{
    // Stops at the first non-zero byte, so only the all-zero nil value answers false.
    for (unsigned char b : mBytes) {
        if (b != 0)
            return true;
    }
    return false;
}

bool UUID::operator==(const UUID& other) const { return std::memcmp(mBytes, other.mBytes, sizeof(mBytes)) == 0; }

bool UUID::operator!=(const UUID& other) const { return !(*this == other); }

// memcmp compares bytes as unsigned char, so 0x80 sorts after 0x7F.
bool UUID::operator<(const UUID& other) const { return std::memcmp(mBytes, other.mBytes, sizeof(mBytes)) < 0; }

bool UUID::operator>(const UUID& other) const { return std::memcmp(mBytes, other.mBytes, sizeof(mBytes)) > 0; }

String UUID::toString() const
{
    const unsigned char* b = mBytes;
    // Each byte gives two lower-case digits: 32 digits plus four hyphens make 36 characters.
    return String::fromFormat("%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2],
                              b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

bool UUID::fromString(const String& text)
{
    // Twelve fields of at most two digits, then one of up to eight digits for
    // the last four bytes (most significant first).
    unsigned int f[13];
    // The last group of twelve digits is read as two 2-digit fields and one 8-digit field; for
    // "...-0123456789ab", f[10]=0x01, f[11]=0x23 and f[12]=0x456789ab.
    const int read = std::sscanf(text.c_str(), "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%08x", &f[0], &f[1],
                                 &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], &f[9], &f[10], &f[11], &f[12]);
    // The count is checked before mBytes is touched, so a partial match leaves the UUID as it was.
    if (read != 13)
        return false;
    for (int i = 0; i < 12; ++i)
        mBytes[i] = static_cast<unsigned char>(f[i]);
    // f[12] is split most significant byte first; 0x456789ab gives bytes 12 to 15 as 0x45, 0x67,
    // 0x89, 0xab.
    mBytes[12] = static_cast<unsigned char>(f[12] >> 24);
    mBytes[13] = static_cast<unsigned char>(f[12] >> 16);
    mBytes[14] = static_cast<unsigned char>(f[12] >> 8);
    mBytes[15] = static_cast<unsigned char>(f[12]);
    return true;
}

uint32_t UUID::getTypeId() const { return zusl::TypeIds::UUID; }

std::string UUID::getTypeName() const { return "UUID"; }

std::string UUID::toXML() const { return toXML("UUID"); }

std::string UUID::toXML(const char* tag) const
{
    if (tag == nullptr)
        return std::string();
    // The text form holds only hexadecimal digits and hyphens, so it goes into the element without
    // escaping.
    return std::string("<") + tag + ">" + toString() + "</" + tag + ">";
}

bool UUID::fromXML(const char* xml)
{
    String text;
    text.fromXML(xml);
    return fromString(text);
}

uint32_t UUID::getBinLength() const { return 16; }

uint32_t UUID::toBin(unsigned char* out) const
{
    std::memcpy(out, mBytes, sizeof(mBytes));
    return 16;
}

uint32_t UUID::fromBin(const unsigned char* data, uint32_t length)
{
    // The length is checked before the copy; bytes past the first 16 are left unread, and 16 is
    // returned as the count taken.
    if (length < getBinLength())
        throw Exception(zusl::kFromBinFailed);
    std::memcpy(mBytes, data, sizeof(mBytes));
    return 16;
}

}  // namespace zutl
