/*
 * Holds a hierarchical address of site, machine, camera and spy, where each level may also be
 * identified by a GUID kept in a map keyed by the level's name. Addresses are read from and
 * written to scopara URLs of the form machine.site/camera/spy, with "level-guid" query parameters,
 * and also to XML and to a binary form of the four names followed by the GUID map. The level code
 * relies on the Level values indexing AddressLevelStrings, whose empty last entry ends the loops
 * over levels. Copying, XML reading and binary reading all turn an empty site name into the local
 * site.
 */
#include "ScoparaAddress.h"

#include <vector>

#include "zusl_BinReader.h"
#include "zusl_TypeIds.h"
#include "zuxml_DomIterator.h"

namespace {

// Site given to addresses that name none.
const char* const kLocalSite = "localsite";
const char* const kWildcard = "*";
const char* const kWebServer = "zu-webserver";
const char* const kAuditSpy = "zu-auditspy";

// The level's name, or the empty text for a value outside the table.
zutl::String levelName(int level)
{
    // SITE through SPY index AddressLevelStrings; the empty entry after SPY is out of range here.
    if (level < ScoparaAddress::SITE || level > ScoparaAddress::SPY)
        return zutl::String();
    return zutl::String(ScoparaAddress::AddressLevelStrings[level]);
}

// A wildcard counts as naming nothing in particular, so it fails the per-level validity checks.
bool namesThing(const zutl::String& name) { return !name.empty() && name != kWildcard; }

// The non-empty pieces between any of the separator characters.
std::vector<zutl::String> pieces(const zutl::String& text, const char* separators)
{
    std::vector<zutl::String> out;
    size_t start = 0;
    // The loop runs once more at start == size to catch the last piece, and empty pieces are
    // skipped, so "a..b." gives "a" and "b".
    while (start <= text.size()) {
        size_t end = text.find_first_of(separators, start);
        if (end == zutl::String::npos)
            end = text.size();
        if (end > start)
            out.push_back(zutl::String(text.substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

}  // namespace

const char* const ScoparaAddress::AddressLevelStrings[] = {"site", "machine", "camera", "spy", ""};

ScoparaAddress::ScoparaAddress() {}

// The site is set to the local site; no GUID is set.
ScoparaAddress::ScoparaAddress(const zutl::String& camera, const zutl::String& spy, const zutl::String& machine)
    : siteName(kLocalSite), machineName(machine), cameraName(camera), spyName(spy)
{
}

// An out-of-range level leaves the GUID map empty.
ScoparaAddress::ScoparaAddress(Level level, const zutl::UUID& guid)
{
    const zutl::String name = levelName(level);
    if (!name.empty())
        guids[name] = guid;
}

// A failed parse is not reported; the fields keep whatever parse had set before it stopped.
ScoparaAddress::ScoparaAddress(const zutl::url& address) { parse(address, *this); }

// Goes through operator=, so a copy also gets the local site when the source has none.
ScoparaAddress::ScoparaAddress(const ScoparaAddress& other) : zusl::Serializable() { *this = other; }

// Written out: besides the member-wise copy it gives an empty site name the
// local site.
// Written out: besides the member-wise copy it gives an empty site name the
// local site.
ScoparaAddress& ScoparaAddress::operator=(const ScoparaAddress& other)
{
    if (this != &other) {
        cameraName = other.cameraName;
        machineName = other.machineName;
        siteName = other.siteName;
        spyName = other.spyName;
        guids = other.guids;
    }
    // Applied on self-assignment as well.
    if (siteName.empty())
        siteName = kLocalSite;
    return *this;
}

ScoparaAddress::~ScoparaAddress() {}

bool ScoparaAddress::validate(const zutl::url& address)
{
    // Checks only the scheme, ignoring letter case.
    return !address.scheme.empty() && address.scheme.iCompare("scopara") == 0;
}

bool ScoparaAddress::parse(const zutl::url& address, ScoparaAddress& target)
{
    if (!validate(address))
        return false;
    // Reset only after the scheme check, so a URL with another scheme leaves the target unchanged.
    target = ScoparaAddress();

    bool guidFound = false;
    // Looks for the keys site-guid, machine-guid, camera-guid and spy-guid; values that do not
    // parse as UUIDs are skipped.
    for (int level = SITE; AddressLevelStrings[level][0] != '\0'; ++level) {
        const zutl::String key = zutl::String(AddressLevelStrings[level]) + "-guid";
        const auto it = address.parameters.find(key);
        if (it == address.parameters.end())
            continue;
        zutl::UUID guid;
        if (guid.fromString(it->second)) {
            target.guids[AddressLevelStrings[level]] = guid;
            guidFound = true;
        }
    }

    // The last dot-separated piece is the site and the rest, joined again with dots, is the
    // machine: host.lab.west gives machine host.lab and site west, while a single piece gives a
    // site and an empty machine.
    const std::vector<zutl::String> hostPieces = pieces(address.host, ".");
    if (hostPieces.empty()) {
        // An empty host is accepted only when some GUID identifies the address.
        if (!guidFound)
            return false;
    } else {
        target.siteName = hostPieces.back();
        zutl::String machine;
        for (size_t i = 0; i + 1 < hostPieces.size(); ++i) {
            if (i > 0)
                machine += ".";
            machine += hostPieces[i];
        }
        target.machineName = machine;
    }

    // Either slash separates the pieces: front/motion sets camera and spy, and a third piece fails
    // the parse with the host names already set.
    const std::vector<zutl::String> pathPieces = pieces(address.path, "/\\");
    if (pathPieces.size() > 2)
        return false;
    if (!pathPieces.empty())
        target.cameraName = pathPieces[0];
    if (pathPieces.size() == 2)
        target.spyName = pathPieces[1];
    return true;
}

zutl::url ScoparaAddress::createURL(const zutl::String& machine, const zutl::String& camera, const zutl::String& spy,
                                    const zutl::String& site, const zusl::StringMap<zutl::UUID>& guids)
{
    zutl::url out;
    out.scheme = "scopara";
    // An empty machine or spy still leaves its separator: machine "" and camera c give host
    // .localsite and path c/, whose empty pieces parse drops again.
    out.host = machine + "." + (site.empty() ? zutl::String(kLocalSite) : site);
    out.path = camera + "/" + spy;
    for (const auto& entry : guids)
        out.parameters[entry.first + "-guid"] = entry.second.toString();
    return out;
}

bool ScoparaAddress::fromURL(const zutl::url& address) { return parse(address, *this); }

zutl::String ScoparaAddress::toURL() const
{
    return zutl::String(createURL(machineName, cameraName, spyName, siteName, guids));
}

// A camera name or any GUID is enough here; isValid(Level) tests a single level.
bool ScoparaAddress::isValid() const { return !cameraName.empty() || !guids.empty(); }

bool ScoparaAddress::isValid(Level level) const
{
    // A GUID at the level is enough, whatever the name.
    if (hasGUID(level))
        return true;
    switch (level) {
    case SITE:
        return namesThing(siteName);
    case MACHINE:
        return namesThing(machineName);
    case CAMERA:
        return namesThing(cameraName);
    case SPY:
        // A spy is valid only under a camera that is named or has a GUID; a wildcard camera name
        // counts as named here.
        if (cameraName.empty() && !hasGUID(CAMERA))
            return false;
        return namesThing(spyName);
    }
    // Reached only for a level value outside the four cases.
    return true;
}

ScoparaAddress::Level ScoparaAddress::getValidLevel() const
{
    // Tested from the most specific level down, so the deepest valid level wins; SITE is returned
    // even when the site itself is not valid.
    if (isValid(SPY))
        return SPY;
    if (isValid(CAMERA))
        return CAMERA;
    if (isValid(MACHINE))
        return MACHINE;
    return SITE;
}

bool ScoparaAddress::hasGUID(Level level) const
{
    const zutl::String name = levelName(level);
    return !name.empty() && guids.find(name) != guids.end();
}

zutl::UUID ScoparaAddress::getGUID(Level level) const
{
    const zutl::String name = levelName(level);
    const auto it = name.empty() ? guids.end() : guids.find(name);
    // An absent GUID yields a default-constructed UUID.
    return it == guids.end() ? zutl::UUID() : it->second;
}

void ScoparaAddress::setGUID(Level level, const zutl::UUID& guid)
{
    const zutl::String name = levelName(level);
    if (name.empty())
        return;
    // Setting an invalid UUID removes the level's GUID instead of storing it.
    if (guid.isValid())
        guids[name] = guid;
    else
        guids.erase(name);
}

// Compares names from the site down to the given level: CAMERA compares site, machine and camera
// but not spy. A negative level matches anything, and GUIDs are never compared.
bool ScoparaAddress::compare(const ScoparaAddress& other, int level) const
{
    if (level < 0)
        return true;
    if (siteName != other.siteName)
        return false;
    if (level >= MACHINE && machineName != other.machineName)
        return false;
    if (level >= CAMERA && cameraName != other.cameraName)
        return false;
    if (level >= SPY && spyName != other.spyName)
        return false;
    return true;
}

zutl::String ScoparaAddress::getCameraName(bool pretty) const
{
    // Only the wildcard camera gets a pretty label, chosen by the machine name first and then by
    // the spy.
    if (!pretty || cameraName != kWildcard)
        return cameraName;
    if (machineName == kWebServer)
        return "[Input Triggers]";
    if (spyName == kAuditSpy)
        return "[System Events]";
    if (namesThing(spyName))
        return "[Compound Events]";
    return "[All Cameras]";
}

zutl::String ScoparaAddress::getSpyName(bool pretty) const
{
    if (pretty) {
        if (spyName == kWildcard)
            return "[All Events]";
        if (spyName == kAuditSpy)
            return "[Audit Events]";
    }
    return spyName;
}

zutl::String ScoparaAddress::abbreviate(bool pretty) const
{
    // The most specific non-empty name decides: camera:spy, then camera, machine, site.
    if (!spyName.empty())
        return getCameraName(pretty) + ":" + getSpyName(pretty);
    if (!cameraName.empty())
        return getCameraName(pretty);
    if (!machineName.empty())
        return machineName;
    return siteName;
}

uint32_t ScoparaAddress::getTypeId() const { return zusl::TypeIds::ScoparaAddress; }

std::string ScoparaAddress::getTypeName() const { return "ScoparaAddress"; }

std::string ScoparaAddress::toXML() const { return toXML("ScoparaAddress"); }

std::string ScoparaAddress::toXML(const char* tag) const
{
    if (!tag)
        return std::string();
    std::string xml = std::string("<") + tag + ">";
    xml += cameraName.toXML("camera-name");
    xml += machineName.toXML("machine-name");
    xml += siteName.toXML("site-name");
    xml += spyName.toXML("spy-name");
    // The guids element is left out when the map is empty; fromXML then leaves the map as it was.
    if (!guids.empty())
        xml += guids.toXML("guids");
    xml += std::string("</") + tag + ">";
    return xml;
}

// Nothing is reset before reading, so fields without a child element keep their current values;
// the root may also be named CameraAddress.
bool ScoparaAddress::fromXML(const char* xml)
{
    zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String(xml));
    if (root.atEnd())
        return false;
    const zutl::String rootName = root.getName();
    if (rootName != "ScoparaAddress" && rootName != "CameraAddress")
        return false;
    for (zuxml::DomIterator child = root.childrenBegin(); !child.atEnd(); child.nextSibling()) {
        const zutl::String name = child.getName();
        const zutl::String text = child.toXML();
        if (name == "camera-name") {
            cameraName.fromXML(text.c_str());
        } else if (name == "machine-name") {
            machineName.fromXML(text.c_str());
        } else if (name == "spy-name") {
            spyName.fromXML(text.c_str());
        } else if (name == "site-name") {
            siteName.fromXML(text.c_str());
            if (siteName.empty())
                siteName = kLocalSite;
        } else if (name == "guids") {
            guids.fromXML(text.c_str());
        }
    }
    return true;
}

uint32_t ScoparaAddress::getBinLength() const
{
    // The sum of the parts, in the same order toBin writes them.
    return cameraName.getBinLength() + machineName.getBinLength() + siteName.getBinLength() + spyName.getBinLength() +
           guids.getBinLength();
}

uint32_t ScoparaAddress::toBin(unsigned char* out) const
{
    // Each part is written at the offset after the previous one; the order camera, machine, site,
    // spy, guids must match fromBin.
    uint32_t pos = cameraName.toBin(out);
    pos += machineName.toBin(out + pos);
    pos += siteName.toBin(out + pos);
    pos += spyName.toBin(out + pos);
    pos += guids.toBin(out + pos);
    return pos;
}

uint32_t ScoparaAddress::fromBin(const unsigned char* data, uint32_t length)
{
    // Read into a fresh address so that a broken form changes nothing.
    ScoparaAddress read;
    // Each readPart call gets the offset reached so far, and pos grows by what each part took.
    uint32_t pos = zusl::readPart(read.cameraName, data, length, 0);
    pos += zusl::readPart(read.machineName, data, length, pos);
    pos += zusl::readPart(read.siteName, data, length, pos);
    pos += zusl::readPart(read.spyName, data, length, pos);
    pos += zusl::readPart(read.guids, data, length, pos);
    if (read.siteName.empty())
        read.siteName = kLocalSite;
    // Swapping moves the read values in, and the old ones leave with the temporary.
    cameraName.swap(read.cameraName);
    machineName.swap(read.machineName);
    siteName.swap(read.siteName);
    spyName.swap(read.spyName);
    guids.swap(read.guids);
    return pos;
}
