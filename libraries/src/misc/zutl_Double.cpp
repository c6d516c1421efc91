/*
 * Implements zutl::Double. XML text is written either through a classic-locale stream or through
 * String::fromFormat with a fixed number of decimals, and read back with zuxml::DomIterator and
 * strtod. The binary form goes through zusl::putF64 and zusl::getF64.
 */
#include "zutl_Double.h"

#include <cstdlib>
#include <locale>
#include <sstream>

#include "zusl_ByteOrder.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"
#include "zuxml_DomIterator.h"

namespace zutl {

Double::Double() : mValue(0.0) {}
Double::Double(double value) : mValue(value) {}
Double::Double(const Double& other) = default;
Double& Double::operator=(const Double& other) = default;
Double::~Double() = default;

Double& Double::operator=(double value)
{
    mValue = value;
    return *this;
}

uint32_t Double::getTypeId() const { return zusl::TypeIds::Double; }

std::string Double::getTypeName() const { return "Double"; }

std::string Double::toXML() const { return toXML("Double"); }

std::string Double::toXML(const char* tag) const
{
    if (!tag)
        return std::string();
    std::ostringstream out;
    // The classic locale keeps the decimal point a '.' whatever the global locale is.
    out.imbue(std::locale::classic());
    out << "<" << tag << ">" << mValue << "</" << tag << ">";
    return out.str();
}

std::string Double::toXML(const char* tag, uint16_t decimals) const
{
    if (!tag)
        return std::string();
    return std::string("<") + tag + ">" + toString(decimals) + "</" + tag + ">";
}

String Double::toString(uint16_t decimals) const
{
    // The precision comes from the argument through "*", so 3.14159 with decimals 2 gives "3.14".
    return String::fromFormat("%.*f", static_cast<int>(decimals), mValue);
}

bool Double::fromXML(const char* xml)
{
    const zuxml::DomIterator root = zuxml::DomIterator::parse(String(xml));
    if (root.atEnd())
        return false;
    // strtod gives 0.0 when the text holds no number, and the answer is still true.
    mValue = strtod(root.getValue().c_str(), nullptr);
    return true;
}

uint32_t Double::getBinLength() const { return 8; }

uint32_t Double::toBin(unsigned char* out) const
{
    zusl::putF64(out, mValue);
    return 8;
}

uint32_t Double::fromBin(const unsigned char* data, uint32_t length)
{
    if (length < 8)
        throw Exception(zusl::kFromBinFailed);
    mValue = zusl::getF64(data);
    return 8;
}

}  // namespace zutl
