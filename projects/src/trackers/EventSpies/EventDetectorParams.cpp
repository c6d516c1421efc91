/*
 * Loads, stores and edits the stage's parameter set. load reads the binary payload or, when that
 * is empty, the XML text. The serializers write and read the holders and the interval in that
 * order.
 */
#include "EventDetectorParams.h"

#include "zuxml_DomIterator.h"

namespace {

const int64_t kDefaultIntervalMs = 200;

}  // namespace

EventDetectorParams::EventDetectorParams(const zutl::ElapsedTime& interval) : mProcessingInterval(interval)
{
    type = "EventDetector";
    name = "EventDetector";
}

EventDetectorParams::EventDetectorParams(const EventDetectorParams& other) = default;

EventDetectorParams& EventDetectorParams::operator=(const EventDetectorParams& other) = default;

EventDetectorParams& EventDetectorParams::operator=(const ProcessParams& other)
{
    ProcessParams::operator=(other);
    return *this;
}

EventDetectorParams::~EventDetectorParams() {}

bool EventDetectorParams::load(const ProcessParams& params, EventDetectorParams& loaded, bool* binaryRefused)
{
    *binaryRefused = false;
    EventDetectorParams read;
    try {
        // Only the base fields come over here; the rules are read from the payload or the text
        // just below.
        read = params;
        if (!read.payload.isEmpty()) {
            if (!read.binUnserialize(read.payload)) {
                *binaryRefused = true;
                return false;
            }
        } else if (!read.xmlUnserialize(read.xml)) {
            return false;
        }
    } catch (...) {
        return false;
    }
    loaded = read;
    return true;
}

zusl::MemIOStream EventDetectorParams::binSerialize() const
{
    zusl::List<EventSpyFactory> held;
    for (const EventSpyFactory& holder : mSpies) {
        if (holder.getSpy())
            held.push_back(holder);
    }
    zusl::MemIOStream stream;
    // Holders first, then the interval; binUnserialize reads them in the same order.
    stream << held << mProcessingInterval;
    return stream;
}

bool EventDetectorParams::binUnserialize(zusl::MemIOStream& stream)
{
    if (stream.isEmpty())
        return false;
    mSpies.clear();
    zusl::MemIOStream in(stream);
    try {
        in >> mSpies >> mProcessingInterval;
    } catch (...) {
        return false;
    }
    return true;
}

zutl::String EventDetectorParams::xmlSerialize() const
{
    std::string out = mProcessingInterval.toXML("processing-interval");
    for (const EventSpyFactory& holder : mSpies)
        out += holder.toXML() + "\n";
    return zutl::String(out);
}

bool EventDetectorParams::xmlUnserialize(const zutl::String& text)
{
    mSpies.clear();
    // The wrapper gives several top-level elements one root, so each holder and the interval
    // become its children.
    zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String("<TempTag>" + text + "</TempTag>"));
    if (root.atEnd())
        return false;
    // Set before the loop, so a text without the element ends at 200 ms.
    mProcessingInterval = zutl::ElapsedTime(kDefaultIntervalMs);
    for (zuxml::DomIterator child = root.childrenBegin(); !child.atEnd(); child.nextSibling()) {
        const std::string childXml = child.toXML();
        if (child.getName() == "processing-interval") {
            mProcessingInterval.fromXML(childXml.c_str());
            continue;
        }
        EventSpyFactory holder;
        // A child that no holder accepts is dropped without a word.
        if (holder.fromXML(childXml.c_str()))
            mSpies.push_back(holder);
    }
    return true;
}

bool EventDetectorParams::renameSpy(const zutl::String& oldName, const zutl::String& newName)
{
    bool renamed = false;
    // The walk goes on after a match, so every rule with that name is renamed.
    for (EventSpyFactory& holder : mSpies) {
        EventSpy* spy = holder.getSpy();
        if (spy && spy->mName == oldName) {
            spy->mName = newName;
            renamed = true;
        }
    }
    return renamed;
}

bool EventDetectorParams::removeSpy(const zutl::String& name)
{
    bool removed = false;
    for (auto it = mSpies.begin(); it != mSpies.end();) {
        if (it->getSpy() && it->getSpy()->mName == name) {
            // erase answers the next holder, so the walk stays valid.
            it = mSpies.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}
