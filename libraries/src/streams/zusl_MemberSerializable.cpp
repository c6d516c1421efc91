/*
 * Builds the XML and binary forms of a member-described record from the members the subclass
 * names. Each call gets a fresh list and name map from fillSerializable(); const methods reach it
 * through members(). The binary forms walk the list in order and sum what each member answers. The
 * XML forms walk the map, so they need every listed member to have its own name.
 */
#include "zusl_MemberSerializable.h"

#include "zutl_Exception.h"
#include "zutl_String.h"
#include "zuxml_DomIterator.h"

namespace zusl {

MemberSerializable::MemberSerializable(const char* path, int line, const char* classText)
    : mPath(path), mLine(line), mClassText(classText)
{
}

MemberSerializable::~MemberSerializable() = default;

void MemberSerializable::members(MemberList& list, MemberMap& map) const
{
    // Only addresses are taken; nothing is written through them here.
    const_cast<MemberSerializable*>(this)->fillSerializable(list, map);
}

std::string MemberSerializable::toXML() const { return toXML(getTypeName().c_str()); }

std::string MemberSerializable::toXML(const char* tag) const
{
    MemberList list;
    MemberMap map;
    members(list, map);
    // Sizes differ when a listed member has no name or two members share one; the XML form then
    // raises at the subclass's location.
    if (map.size() != list.size())
        ZU_THROW_LOCATED(zutl::sourcePathWithoutExtension(mPath), mLine, mClassText, "toXML() - Not implemented");
    // The check comes before this, so a null tag still raises for an unnamed member.
    if (!tag)
        return std::string();
    std::string xml = std::string("<") + tag + ">";
    // Map order is ascending by name, whatever the list order is.
    for (const auto& member : map)
        xml += member.second->toXML(member.first.c_str());
    xml += std::string("</") + tag + ">";
    return xml;
}

bool MemberSerializable::fromXML(const char* xml)
{
    MemberList list;
    MemberMap map;
    fillSerializable(list, map);
    if (map.size() != list.size())
        ZU_THROW_LOCATED(zutl::sourcePathWithoutExtension(mPath), mLine, mClassText, "fromXML() - Not implemented");
    const zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String(xml));
    // A failed parse or an element with no children answers false and leaves every member as it
    // was.
    if (root.atEnd() || !root.hasChildren())
        return false;
    for (zuxml::DomIterator child = root.childrenBegin(); !child.atEnd(); child.nextSibling()) {
        // Child elements that name no member are ignored. A member with no element keeps its
        // value.
        const MemberMap::iterator member = map.find(child.getName());
        if (member != map.end())
            member->second->fromXML(child.toXML().c_str());
    }
    return true;
}

uint32_t MemberSerializable::getBinLength() const
{
    MemberList list;
    MemberMap map;
    members(list, map);
    uint32_t length = 0;
    for (const Serializable* member : list)
        length += member->getBinLength();
    return length;
}

uint32_t MemberSerializable::toBin(unsigned char* out) const
{
    MemberList list;
    MemberMap map;
    members(list, map);
    uint32_t pos = 0;
    for (const Serializable* member : list)
        pos += member->toBin(out + pos);
    return pos;
}

uint32_t MemberSerializable::fromBin(const unsigned char* data, uint32_t length)
{
    MemberList list;
    MemberMap map;
    fillSerializable(list, map);
    uint32_t used = 0;
    for (Serializable* member : list) {
        const uint32_t left = length - used;  // used never exceeds length
        const uint32_t n = member->fromBin(data + used, left);
        // Example: length 10, the first member uses 4 and leaves 6; a second member that answers 7
        // raises here, so used never passes length and the next subtraction cannot wrap.
        if (n > left)
            throw zutl::Exception(kFromBinFailed);
        used += n;
    }
    return used;
}

}  // namespace zusl
