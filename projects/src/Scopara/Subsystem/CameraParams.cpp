/*
 * Holds one camera's configuration as serialisable member fields plus inherited named attributes,
 * and edits its ordered list of video processes. The member list that fillSerializable registers
 * sets the binary field order, while toXML and fromXML are written by hand and read children by
 * element name. Process edits match entries by name and, optionally, by mode, and list order
 * matters: insertion points, replacement positions and merge order all come from it. The video URL
 * is parsed on each request so that the PTZ settings and the home preset can be read from its
 * query parameters.
 */
#include "CameraParams.h"

#include <cstdlib>
#include <iterator>

#include "zusl_TypeIds.h"
#include "zutl_Url.h"
#include "zuxml_DomIterator.h"

// Scale starts at 1.0, the value toXML leaves out; port and GPU device start at 0.
CameraParams::CameraParams()
    : zusl::MemberSerializable(ZUSL_MEMBERS_HERE("CameraParams")), mPort(0), mGpuDevice(0), mScale(1.0)
{
}

// Port, GPU device and scale get the same starting values as in the default constructor.
CameraParams::CameraParams(const zutl::String& name, const zutl::TimeStamp& revision, const zutl::UUID& guid)
    : zusl::MemberSerializable(ZUSL_MEMBERS_HERE("CameraParams")),
      mName(name),
      mPort(0),
      mGuid(guid),
      mRevision(revision),
      mGpuDevice(0),
      mScale(1.0)
{
}

// The serialisable base holds only the message location; the fields and the
// attributes are copied member-wise.
CameraParams::CameraParams(const CameraParams& other)
    : zusl::MemberSerializable(ZUSL_MEMBERS_HERE("CameraParams")),
      zutl::Attributes(other),
      mProcesses(other.mProcesses),
      mVideoURL(other.mVideoURL),
      mName(other.mName),
      mPort(other.mPort),
      mGuid(other.mGuid),
      mRevision(other.mRevision),
      mGpuDevice(other.mGpuDevice),
      mScale(other.mScale),
      mLogDirectory(other.mLogDirectory)
{
}

// The serialisable base is left as it is; only the attributes and the fields are assigned.
CameraParams& CameraParams::operator=(const CameraParams& other)
{
    zutl::Attributes::operator=(other);
    mProcesses = other.mProcesses;
    mVideoURL = other.mVideoURL;
    mName = other.mName;
    mPort = other.mPort;
    mGuid = other.mGuid;
    mRevision = other.mRevision;
    mGpuDevice = other.mGpuDevice;
    mScale = other.mScale;
    mLogDirectory = other.mLogDirectory;
    return *this;
}

CameraParams::~CameraParams() {}

uint32_t CameraParams::getTypeId() const { return zusl::TypeIds::CameraParams; }

std::string CameraParams::getTypeName() const { return "CameraParams"; }

// List order is the binary field order, so reordering it changes the binary form. The map keys
// equal the element names toXML writes; name, port and guid have no key because they are written
// as root attributes.
void CameraParams::fillSerializable(MemberList& list, MemberMap& map)
{
    list.push_back(&mName);
    list.push_back(&mPort);
    list.push_back(&mGuid);
    list.push_back(&mRevision);
    list.push_back(&mGpuDevice);
    list.push_back(&mProcesses);
    list.push_back(&mScale);
    list.push_back(&mVideoURL);
    list.push_back(&attributeMap);
    list.push_back(&mLogDirectory);
    map["VideoProcesses"] = &mProcesses;
    map["video-url"] = &mVideoURL;
    map["revision"] = &mRevision;
    map["gpu-device"] = &mGpuDevice;
    map["scale"] = &mScale;
    map["log-dir"] = &mLogDirectory;
    map["attributes"] = &attributeMap;
}

std::string CameraParams::toXML() const { return toXML("CameraParams"); }

std::string CameraParams::toXML(const char* tag) const
{
    if (tag == nullptr)
        return std::string();
    std::string xml = std::string("<") + tag + " name=\"" + mName + "\"";
    // A port of 0 or less is left out, and fromXML reads a missing port back as 0.
    if (mPort.getValue() > 0)
        xml += " port=\"" + std::to_string(mPort.getValue()) + "\"";
    if (mGuid.isValid())
        xml += " guid=\"" + mGuid.toString() + "\"";
    xml += ">\n";
    xml += mRevision.toXML("revision");
    // Exact comparison: only a scale of exactly 1.0 is left out, the same value fromXML starts
    // from.
    if (mScale.getValue() != 1.0)
        xml += mScale.toXML("scale");
    xml += mGpuDevice.toXML("gpu-device");
    xml += mProcesses.toXML("VideoProcesses");
    xml += mVideoURL.toXML("video-url");
    xml += attributeMap.toXML("attributes");
    xml += mLogDirectory.toXML("log-dir");
    xml += std::string("</") + tag + ">";
    return xml;
}

bool CameraParams::fromXML(const char* xml)
{
    if (xml == nullptr)
        return false;
    zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String(xml));
    // A root without children is rejected, so a document that carries only root attributes also
    // fails.
    if (root.atEnd() || !root.hasChildren())
        return false;
    // Set before the children are read: scale 1.0 because toXML leaves out that value, and GPU
    // device -1 when no gpu-device element follows.
    mScale = 1.0;
    mGpuDevice = zutl::Integer(-1);
    mName = root.getAttribute("name");
    // The port is read only when the attribute is present, and its unsigned value is cast to
    // int32_t.
    mPort =
        zutl::Integer(root.hasAttribute("port") ? static_cast<int32_t>(root.getAttribute("port").toUnsignedInt()) : 0);
    // Without a guid attribute, mGuid gets a default-constructed UUID.
    zutl::UUID guid;
    if (root.hasAttribute("guid"))
        guid.fromString(root.getAttribute("guid"));
    mGuid = guid;
    // Processes are collected here and assigned only at the end, so a false return below keeps the
    // old list; fields set before that point stay changed.
    zusl::List<ProcessParams> processes;
    for (zuxml::DomIterator child = root.childrenBegin(); !child.atEnd(); child.nextSibling()) {
        const zutl::String name = child.getName();
        // Each child is serialised again so that the member types can parse their own element.
        const std::string text = child.toXML();
        if (name == "revision") {
            mRevision.fromXML(text.c_str());
        } else if (name == "gpu-device") {
            mGpuDevice.fromXML(text.c_str());
        } else if (name == "scale") {
            mScale.fromXML(text.c_str());
        } else if (name == "video-url") {
            mVideoURL = child.getValue();
        } else if (name == "log-dir") {
            mLogDirectory = child.getValue();
        } else if (name == "attributes") {
            zusl::StringMap<zutl::String> attributes;
            if (attributes.fromXML(text.c_str()))
                attributeMap = attributes;
        } else if (name == "VideoProcesses") {
            // Collects the enrollment text of each process child that has one; enrollments a and b
            // are stored as the attribute "enrollment" with value "a|b" before the list itself is
            // parsed.
            std::vector<zutl::String> enrollment;
            for (zuxml::DomIterator p = child.childrenBegin(); !p.atEnd(); p.nextSibling()) {
                zuxml::DomIterator e = p.findChild("enrollment");
                if (!e.atEnd())
                    enrollment.push_back(e.getValue());
            }
            // Set even when no process has an enrollment, which gives an empty value.
            setAttribute("enrollment", zutl::String::join(enrollment, "|"));
            if (!processes.fromXML(text.c_str()))
                return false;
        }
    }
    // Without a VideoProcesses element, this empties the process list.
    mProcesses = processes;
    return true;
}

bool CameraParams::hasProcessMode(const zutl::String& mode) const
{
    // Exact comparison, so an empty mode matches only processes whose mode is empty.
    for (const ProcessParams& process : mProcesses) {
        if (process.mode == mode)
            return true;
    }
    return false;
}

bool CameraParams::isProcessEnabled(const zutl::String& name, const zutl::String& mode) const
{
    for (const ProcessParams& process : mProcesses) {
        // Answers from the first match in list order; later entries with the same name are not
        // looked at.
        if (process.name == name && (mode.empty() || process.mode == mode))
            return process.enabled;
    }
    return false;
}

void CameraParams::removeProcess(const zutl::String& name, const zutl::String& mode)
{
    // erase returns the next element, so the iterator advances only past entries that are kept.
    for (auto it = mProcesses.begin(); it != mProcesses.end();) {
        if (it->name == name && (mode.empty() || it->mode == mode))
            it = mProcesses.erase(it);
        else
            ++it;
    }
}

void CameraParams::addProcess(const ProcessParams& process, const zutl::String& before)
{
    // Appends by default; only the first process with the name given in before is used as the
    // anchor.
    auto at = mProcesses.end();
    if (!before.empty()) {
        for (auto it = mProcesses.begin(); it != mProcesses.end(); ++it) {
            if (it->name == before) {
                at = it;
                break;
            }
        }
    }
    mProcesses.insert(at, process);
}

void CameraParams::updateProcess(const ProcessParams& process)
{
    // The new entry goes where the last removed entry stood, else before the first same-name entry
    // with a different mode, else at the end. For [A(x), B, A(), C] and A(y): A(x) is kept, A() is
    // removed, giving [A(x), B, A(y), C].
    auto insertAt = mProcesses.end();
    bool removed = false;
    bool remembered = false;
    for (auto it = mProcesses.begin(); it != mProcesses.end();) {
        if (it->name != process.name) {
            ++it;
            continue;
        }
        // Only two non-empty, different modes are kept apart; an empty mode on either side counts
        // as a match.
        if (!it->mode.empty() && !process.mode.empty() && it->mode != process.mode) {
            if (!remembered && !removed) {
                insertAt = it;
                remembered = true;
            }
            ++it;
            continue;
        }
        // erase returns the following element, which is where the replacement goes unless a later
        // match is removed.
        it = mProcesses.erase(it);
        insertAt = it;
        removed = true;
    }
    mProcesses.insert(insertAt, process);
}

void CameraParams::restrictProcessMode(const zutl::String& mode)
{
    for (auto it = mProcesses.begin(); it != mProcesses.end();) {
        // Entries with an empty mode apply to every mode, so they are always kept.
        if (it->mode.empty() || it->mode == mode)
            ++it;
        else
            it = mProcesses.erase(it);
    }
}

// Unknown incoming processes are added where they come; a known one must lie at or after the
// cursor and serialise the same, and everything up to it is copied from the current list. Current
// [A,B,C] with incoming [X,B] gives [X,A,B,C]; incoming [C,A] fails, because A lies before the
// cursor left after C.
bool CameraParams::mergeProcesses(const zusl::List<ProcessParams>& incoming)
{
    zusl::List<ProcessParams> result;
    auto cursor = mProcesses.begin();
    for (const ProcessParams& process : incoming) {
        auto found = mProcesses.end();
        for (auto it = mProcesses.begin(); it != mProcesses.end(); ++it) {
            if (it->name == process.name) {
                found = it;
                break;
            }
        }
        if (found == mProcesses.end()) {
            result.push_back(process);
            continue;
        }
        // Lies before the cursor: the orders conflict.
        bool beforeCursor = true;
        for (auto it = cursor; it != mProcesses.end(); ++it) {
            if (it == found) {
                beforeCursor = false;
                break;
            }
        }
        // Equality is judged on the XML form, so any field that differs in a shared process is a
        // conflict.
        if (beforeCursor || found->toXML() != process.toXML())
            return false;
        result.insert(result.end(), cursor, std::next(found));
        cursor = std::next(found);
    }
    result.insert(result.end(), cursor, mProcesses.end());
    // Assigned only after every incoming process has passed, so a false return leaves the list
    // untouched.
    mProcesses = result;
    return true;
}

zutl::String CameraParams::getLogPath(const zutl::String& file) const
{
    if (mLogDirectory.empty())
        return zutl::String();
    // Always joins with a backslash: directory logs and camera name cam1 give
    // logs\cam1-Camera.log.
    return mLogDirectory + "\\" + (file.empty() ? mName + "-Camera.log" : file);
}

bool CameraParams::videoOption(const char* key, zutl::String& value) const
{
    // The URL is parsed again on every call; nothing is kept between calls.
    const zutl::url parsed(mVideoURL);
    auto it = parsed.parameters.find(key);
    if (it == parsed.parameters.end())
        return false;
    value = it->second;
    return true;
}

zutl::ElapsedTime CameraParams::getPTZTimeout() const
{
    zutl::String value;
    if (!videoOption("zu-ptz-auto-return", value) || value.empty())
        return zutl::ElapsedTime(static_cast<int64_t>(-1));
    // strtol reads a leading decimal number: "5000ms" gives 5000, and text without digits gives 0.
    return zutl::ElapsedTime(static_cast<int64_t>(std::strtol(value.c_str(), nullptr, 10)));
}

bool CameraParams::isPTZEnabled() const
{
    zutl::String value;
    // An absent option means disabled; otherwise the value's own boolean conversion decides.
    return videoOption("zu-ptz-enabled", value) && value.toBool();
}

zutl::String CameraParams::getHomePosition() const
{
    zutl::String value;
    // The result is not checked: an absent option leaves value as constructed, so an empty result
    // means no preset.
    videoOption("zu-home-preset", value);
    return value;
}
