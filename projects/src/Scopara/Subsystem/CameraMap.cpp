/*
 * Keeps, for each machine name, a status word, named attributes and a map of camera names to
 * status words, all in mMachines ordered by machine name. A machine must be added with addMachine
 * before addCamera, removeCamera or the attribute calls can reach it; those calls return false for
 * an unknown machine. Queries walk mMachines and let through the entries whose status passes a
 * filter, returning either name-to-status maps or a CameraGroup of addresses. Status words go to
 * and from text through the two word tables, that text goes into the XML form, and the XML form is
 * the binary form as one string.
 */
#include "CameraMap.h"

#include "zusl_Set.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"
#include "zuxml_DomIterator.h"

namespace {

// Pairs a status bit with its word; each table holds one group, in the order statusToString
// searches it.
struct Word {
    uint32_t bit;
    const char* word;
};
const Word kActivation[] = {{0x01, "disabled"}, {0x02, "enabled"}, {0x04, "deleted"}};
const Word kConnection[] = {{0x10, "online"}, {0x20, "offline"}, {0x40, "registered"}, {0x80, "unregistered"}};

// Zero accepts every status; any other filter passes only an exact match, so filter 0x12
// (enabled|online) rejects a status of 0x52, which also has registered set.
bool passes(uint32_t status, uint32_t filter) { return filter == 0 || status == filter; }

}  // namespace

CameraMap::CameraMap() {}

// The Serializable base is default-constructed, not copied; only the machine map carries over.
CameraMap::CameraMap(const CameraMap& other) : zusl::Serializable(), mMachines(other.mMachines) {}

CameraMap& CameraMap::operator=(const CameraMap& other)
{
    mMachines = other.mMachines;
    return *this;
}

CameraMap::~CameraMap() {}

bool CameraMap::addMachine(const char* machine, uint32_t status)
{
    const zutl::String name(machine);
    // A duplicate name leaves the existing entry, with its cameras and attributes, untouched.
    if (mMachines.count(name) != 0)
        return false;
    // operator[] creates the MachineInfo with status 0 and no cameras; the bits are stored as a
    // signed Integer, and the readers' cast back to uint32_t restores them.
    mMachines[name].status = zutl::Integer(static_cast<int32_t>(status));
    return true;
}

bool CameraMap::addCamera(const char* machine, const char* camera, uint32_t status)
{
    auto it = mMachines.find(zutl::String(machine));
    if (it == mMachines.end())
        return false;
    // operator[] inserts an unknown camera and overwrites the status of a known one, so this call
    // also updates a status.
    it->second.cameras[zutl::String(camera)] = zutl::Integer(static_cast<int32_t>(status));
    return true;
}

bool CameraMap::removeCamera(const char* machine, const char* camera)
{
    auto it = mMachines.find(zutl::String(machine));
    if (it == mMachines.end())
        return false;
    // Erasing an absent key does nothing, which is why the result only tells whether the machine
    // exists.
    it->second.cameras.erase(zutl::String(camera));
    return true;
}

bool CameraMap::setMachineAttrs(const char* machine, const zusl::StringMap<zutl::String>& attributes)
{
    auto it = mMachines.find(zutl::String(machine));
    if (it == mMachines.end())
        return false;
    // Replaces the whole attribute map rather than merging into it.
    it->second.setAttributes(attributes);
    return true;
}

bool CameraMap::getMachineAttrs(const char* machine, zutl::Attributes& attributes) const
{
    auto it = mMachines.find(zutl::String(machine));
    if (it == mMachines.end())
        return false;
    // Assigns only the Attributes base of the MachineInfo; status and cameras are not copied.
    attributes = it->second;
    return true;
}

void CameraMap::getMachines(zusl::StringMap<zutl::Integer>& machines, uint32_t filter) const
{
    // Cleared first, so the map holds only this call's results.
    machines.clear();
    for (const auto& entry : mMachines) {
        if (passes(static_cast<uint32_t>(entry.second.status.getValue()), filter))
            machines[entry.first] = entry.second.status;
    }
}

zusl::StringMap<zutl::Integer> CameraMap::getCameras(const char* machine, uint32_t filter) const
{
    zusl::StringMap<zutl::Integer> cameras;
    const zutl::String name(machine);
    for (const auto& entry : mMachines) {
        // An empty name matches every machine, and same-named cameras on different machines share
        // one key, so the later machine in name order wins.
        if (!name.empty() && entry.first != name)
            continue;
        for (const auto& camera : entry.second.cameras) {
            if (passes(static_cast<uint32_t>(camera.second.getValue()), filter))
                cameras[camera.first] = camera.second;
        }
    }
    return cameras;
}

CameraGroup CameraMap::getCameras(uint32_t filter) const
{
    CameraGroup group;
    for (const auto& entry : mMachines) {
        for (const auto& camera : entry.second.cameras) {
            // Each passing camera becomes an address with an empty spy name; that constructor sets
            // the site to the local site.
            if (passes(static_cast<uint32_t>(camera.second.getValue()), filter))
                group.add(ScoparaAddress(camera.first, zutl::String(), entry.first));
        }
    }
    return group;
}

bool CameraMap::cameraRunning(uint32_t status)
{
    // Both bits must be set, and other bits are ignored: 0x52 runs, 0x11 does not.
    return (status & STATUS_ONLINE) != 0 && (status & STATUS_ENABLED) != 0;
}

bool CameraMap::cameraRunning(const ScoparaAddress& address) const
{
    // Filter 0 takes every camera of the address's machine; an empty machine name searches all
    // machines.
    const zusl::StringMap<zutl::Integer> cameras = getCameras(address.machineName.c_str(), 0);
    // The plain name (pretty off) is looked up, so a wildcard camera name is matched as written.
    auto it = cameras.find(address.getCameraName(false));
    return it != cameras.end() && cameraRunning(static_cast<uint32_t>(it->second.getValue()));
}

zutl::String CameraMap::statusToString(uint32_t status)
{
    zusl::Set<zutl::String> words;
    // Only the first set bit of each group is named: 0x03 gives just disabled, and a status with
    // no bits of either group gives an empty text.
    for (const Word& w : kActivation) {
        if ((status & w.bit) != 0) {
            words.insert(w.word);
            break;
        }
    }
    for (const Word& w : kConnection) {
        if ((status & w.bit) != 0) {
            words.insert(w.word);
            break;
        }
    }
    // The words are joined in the Set's order, not in table order.
    return zutl::String::join(words, "|");
}

uint32_t CameraMap::statusFromString(const zutl::String& text)
{
    uint32_t status = 0;
    // Unknown words add nothing and each known word ORs in its bit, so "Enabled|ONLINE" gives 0x12
    // and an empty text gives 0.
    for (const zutl::String& piece : text.tokenize("|")) {
        const zutl::String word = piece.toLower();
        for (const Word& w : kActivation)
            status |= word == w.word ? w.bit : 0;
        for (const Word& w : kConnection)
            status |= word == w.word ? w.bit : 0;
    }
    return status;
}

uint32_t CameraMap::getTypeId() const { return zusl::TypeIds::CameraMap; }

std::string CameraMap::getTypeName() const { return "CameraMap"; }

std::string CameraMap::toXML() const { return toXML("CameraMap"); }

std::string CameraMap::toXML(const char* tag) const
{
    // A null tag yields an empty string instead of an unnamed element.
    if (tag == nullptr)
        return std::string();
    std::string xml = std::string("<") + tag + ">";
    for (const auto& entry : mMachines) {
        const MachineInfo& machine = entry.second;
        // The machine name is text content written before the child elements, inside the same
        // element.
        xml += "<machine status=\"" + statusToString(static_cast<uint32_t>(machine.status.getValue())) + "\">" +
               entry.first;
        for (const auto& attribute : machine.attributes())
            xml += "<machine-attributes name=\"" + attribute.first + "\" value=\"" + attribute.second + "\"/>";
        for (const auto& camera : machine.cameras) {
            xml += "<camera status =\"" + statusToString(static_cast<uint32_t>(camera.second.getValue())) + "\">" +
                   camera.first + "</camera>";
        }
        xml += "</machine>";
    }
    return xml + "</" + tag + ">";
}

bool CameraMap::fromXML(const char* xml)
{
    if (xml == nullptr)
        return false;
    zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String(xml));
    // A parser that read the text names its root; the null one does not.
    if (root.atEnd() || root.getName().empty())
        return false;
    // Cleared only after the root check passes, so a rejected text keeps the old contents.
    mMachines.clear();
    for (zuxml::DomIterator child = root.childrenBegin(); !child.atEnd(); child.nextSibling()) {
        if (child.getName() != "machine")
            continue;
        const zutl::String name = child.getValue();
        // A repeated machine name is skipped whole, cameras and attributes included, because
        // addMachine refuses it.
        if (!addMachine(name.c_str(), statusFromString(child.getAttribute("status"))))
            continue;
        zusl::StringMap<zutl::String> attributes;
        for (zuxml::DomIterator item = child.childrenBegin(); !item.atEnd(); item.nextSibling()) {
            if (item.getName() == "camera") {
                addCamera(name.c_str(), item.getValue().c_str(), statusFromString(item.getAttribute("status")));
            } else if (item.getName() == "machine-attributes") {
                const zutl::String key = item.getAttribute("name");
                const zutl::String value = item.getAttribute("value");
                // Pairs with an empty name or value are dropped.
                if (!key.empty() && !value.empty())
                    attributes[key] = value;
            }
        }
        // Called even when there are no attribute elements, which leaves the machine an empty
        // attribute map.
        setMachineAttrs(name.c_str(), attributes);
    }
    return true;
}

// Builds the whole XML text just to measure it, so each length query costs a full serialisation.
uint32_t CameraMap::getBinLength() const { return zutl::String(toXML()).getBinLength(); }

uint32_t CameraMap::toBin(unsigned char* out) const { return zutl::String(toXML()).toBin(out); }

uint32_t CameraMap::fromBin(const unsigned char* data, uint32_t length)
{
    zutl::String text;
    // used is the number of bytes the string took from the input, and it is returned whether or
    // not the parse below succeeds.
    const uint32_t used = text.fromBin(data, length);
    // The text is parsed into a separate map so that the throw happens before this object is
    // touched.
    CameraMap read;
    if (!read.fromXML(text.c_str()))
        throw zutl::Exception(zusl::kFromBinFailed);
    *this = read;
    return used;
}
