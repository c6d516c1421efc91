/*
 * Holds one int32 and converts it to and from XML text, through a zuxml DOM parse, and to and from
 * a fixed 4-byte binary form, through the zusl byte-order helpers.
 */
#include "zutl_Integer.h"

#include "zusl_ByteOrder.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"
#include "zutl_String.h"
#include "zuxml_DomIterator.h"

namespace zutl {

Integer::Integer() : mValue(0) {}
Integer::Integer(int32_t value) : mValue(value) {}
Integer::Integer(const Integer& other) = default;
Integer& Integer::operator=(const Integer& other) = default;
Integer::~Integer() = default;

Integer& Integer::operator=(int32_t value)
{
    mValue = value;
    return *this;
}

uint32_t Integer::getTypeId() const { return zusl::TypeIds::Integer; }

std::string Integer::getTypeName() const { return "Integer"; }

std::string Integer::toXML() const { return toXML("Integer"); }

std::string Integer::toXML(const char* tag) const
{
    // A null tag gives an empty string; the value -7 with tag "n" gives "<n>-7</n>".
    if (!tag)
        return std::string();
    return std::string("<") + tag + ">" + std::to_string(mValue) + "</" + tag + ">";
}

bool Integer::fromXML(const char* xml)
{
    const zuxml::DomIterator root = zuxml::DomIterator::parse(String(xml));
    // With no root element the answer is false and the value keeps what it held.
    if (root.atEnd())
        return false;
    mValue = root.getValue().toInt();
    return true;
}

uint32_t Integer::getBinLength() const { return 4; }

uint32_t Integer::toBin(unsigned char* out) const
{
    zusl::putI32(out, mValue);
    return 4;
}

uint32_t Integer::fromBin(const unsigned char* data, uint32_t length)
{
    // The length is checked before any byte is read, so a short buffer throws with the value
    // unchanged; the answer is the 4 bytes consumed.
    if (length < 4)
        throw Exception(zusl::kFromBinFailed);
    mValue = zusl::getI32(data);
    return 4;
}

}  // namespace zutl
