/*
 * Keeps a named, ordered list of camera addresses plus a settings integer, and writes it as XML or
 * as a binary layout of list, name and settings. Every membership test compares addresses at a
 * chosen ScoparaAddress level through one helper. add refuses invalid addresses and camera-level
 * duplicates, and fromXML sends each parsed child through add. fromBin decodes into a scratch
 * group and copies it over this one only when every member decoded.
 */
#include "CameraGroup.h"

#include <cstdlib>

#include "zusl_Serializable.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"
#include "zuxml_DomIterator.h"

namespace {

// The one comparison behind find, exists and compare, so all three share ScoparaAddress's rule for
// each level.
bool sameAt(const ScoparaAddress& a, const ScoparaAddress& b, ScoparaAddress::Level level)
{
    return a.compare(b, level);
}

}  // namespace

// Settings start at 0, the value toXML writes when nothing has set it.
CameraGroup::CameraGroup() : mSettings(0) {}

CameraGroup::~CameraGroup() {}

uint32_t CameraGroup::getTypeId() const { return zusl::TypeIds::CameraGroup; }

std::string CameraGroup::getTypeName() const { return "CameraGroup"; }

std::string CameraGroup::toXML() const { return toXML("CameraGroup"); }

std::string CameraGroup::toXML(const char* tag) const
{
    if (tag == nullptr)
        return std::string();
    // The name is HTML-encoded so that quotes or angle brackets in it cannot break the attribute;
    // settings print as a signed integer.
    std::string xml = zutl::String::fromFormat("<%s name=\"%s\" settings=\"%d\">\n", tag,
                                               zutl::String::encodeHtml(mName).c_str(), mSettings.getValue());
    for (const ScoparaAddress& address : mAddresses)
        xml += address.toXML();
    return xml + "</" + tag + ">";
}

bool CameraGroup::fromXML(const char* xml)
{
    if (xml == nullptr)
        return false;
    zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String(xml));
    if (root.atEnd() || root.getName() != "CameraGroup")
        return false;
    // Members are cleared only after the root name checks out, so a wrong document leaves the old
    // members in place.
    mAddresses.clear();
    mName = zutl::String::decodeHtml(root.getAttribute("name"));
    // strtol with base 10 reads a missing or non-numeric attribute as 0.
    mSettings = zutl::Integer(static_cast<int32_t>(std::strtol(root.getAttribute("settings").c_str(), nullptr, 10)));
    for (zuxml::DomIterator child = root.childrenBegin(); !child.atEnd(); child.nextSibling()) {
        ScoparaAddress address;
        // Children that do not parse as addresses are skipped, and add drops invalid or duplicate
        // ones; fromXML still answers true.
        if (address.fromXML(child.toXML().c_str()))
            add(address);
    }
    return true;
}

void CameraGroup::fillSerializable(MemberList& list, MemberMap&)
{
    // This order fixes the binary order that toBin writes and fromBin reads.
    list.push_back(&mAddresses);
    list.push_back(&mName);
    list.push_back(&mSettings);
}

uint32_t CameraGroup::getBinLength() const
{
    return mAddresses.getBinLength() + mName.getBinLength() + mSettings.getBinLength();
}

uint32_t CameraGroup::toBin(unsigned char* out) const
{
    uint32_t used = mAddresses.toBin(out);
    used += mName.toBin(out + used);
    used += mSettings.toBin(out + used);
    return used;
}

uint32_t CameraGroup::fromBin(const unsigned char* data, uint32_t length)
{
    // Into fresh fields, so a broken form changes nothing.
    CameraGroup read;
    MemberList members;
    MemberMap names;
    // fillSerializable lists the scratch group's members in binary order, so the loop reads
    // addresses, then name, then settings.
    read.fillSerializable(members, names);
    uint32_t used = 0;
    for (zusl::Serializable* member : members) {
        // length - used cannot underflow: each step adds at most the bytes that were left, as
        // checked below.
        const uint32_t n = member->fromBin(data + used, length - used);
        // A list of another element type answers 0; nothing may overrun.
        if ((n == 0 && member == &read.mAddresses) || n > length - used)
            throw zutl::Exception(zusl::kFromBinFailed);
        used += n;
    }
    *this = read;
    return used;
}

CameraGroup::iterator CameraGroup::find(const ScoparaAddress& address, ScoparaAddress::Level level)
{
    for (iterator it = mAddresses.begin(); it != mAddresses.end(); ++it) {
        if (sameAt(*it, address, level))
            return it;
    }
    return mAddresses.end();
}

bool CameraGroup::exists(const ScoparaAddress& address, ScoparaAddress::Level level) const
{
    for (const ScoparaAddress& member : mAddresses) {
        if (sameAt(member, address, level))
            return true;
    }
    return false;
}

bool CameraGroup::compare(const CameraGroup& other, ScoparaAddress::Level level) const
{
    // Equal sizes are checked first, so the paired walk never runs past the end of this list.
    if (mName != other.mName || mAddresses.size() != other.mAddresses.size())
        return false;
    auto mine = mAddresses.begin();
    for (const ScoparaAddress& theirs : other.mAddresses) {
        // Order matters: the same addresses in a different order compare unequal.
        if (!sameAt(*mine, theirs, level))
            return false;
        ++mine;
    }
    return true;
}

CameraGroup::iterator CameraGroup::add(const ScoparaAddress& address)
{
    // Duplicates are always tested at the camera level, whatever level find or exists use
    // elsewhere.
    if (!address.isValid() || exists(address, ScoparaAddress::CAMERA))
        return mAddresses.end();
    return mAddresses.insert(mAddresses.end(), address);
}

void CameraGroup::remove(const ScoparaAddress& address)
{
    // Only the first match is erased; fromBin does not drop duplicates, so a group loaded from
    // binary may still hold another.
    const iterator it = find(address, ScoparaAddress::CAMERA);
    if (it != mAddresses.end())
        mAddresses.erase(it);
}
