/*
 * Measures an object's confidence by the recognition results stored in its attributes, and on each
 * new event writes what the best recognition identified into that event. The two-argument
 * computeConfidence walks every kind listed under "Recognition Types", reads that kind's
 * "Recognition Conf" as decimal text, and keeps only a strictly greater value. So of equal values,
 * the kind met first in set order wins. onNewEvent passes only the event's first object id through
 * the same method, and the one-argument overload discards the text.
 */
#include "ProfileSpy.h"

#include <cfloat>

#include "FrameNames.h"
#include "RuleNumbers.h"
#include "zusl_Map.h"
#include "zusl_Set.h"
#include "zusl_TypeIds.h"

ProfileSpy::ProfileSpy() : ObjectSpy() { mNonContiguous = true; }

ProfileSpy::ProfileSpy(const char* name, float minConf, const zutl::ElapsedTime& minValidTime)
    : ObjectSpy(name, "", minConf, minValidTime, zutl::ElapsedTime(1))
{
    mNonContiguous = true;
}

ProfileSpy::~ProfileSpy() {}

uint32_t ProfileSpy::getTypeId() const { return zusl::TypeIds::ProfileSpy; }

std::string ProfileSpy::getTypeName() const { return "ProfileSpy"; }

std::string ProfileSpy::toXML() const { return toXML("ProfileSpy"); }

std::string ProfileSpy::toXML(const char* tag) const { return ObjectSpy::toXML(tag); }

bool ProfileSpy::fromXML(const char* xml) { return ObjectSpy::fromXML(xml); }

EventSpy* ProfileSpy::clone() const { return new ProfileSpy(*this); }

zutl::String ProfileSpy::getFriendlyName() const { return "Profile Spy"; }

int ProfileSpy::getFilterMask() const { return 0; }

float ProfileSpy::computeConfidence(const Object& object)
{
    zutl::String identified;
    return computeConfidence(object, identified);
}

float ProfileSpy::computeConfidence(const Object& object, zutl::String& identified)
{
    zusl::Set<zutl::String> kinds;
    object.getNamespaceNames("Recognition Types", kinds);
    double best = 0.0;
    zusl::StringMap<zutl::String> values;
    for (const zutl::String& kind : kinds) {
        object.getNamespaceValues(kind, values);
        const auto conf = values.find("Recognition Conf");
        // A missing confidence counts as 0.0, and so does a text that does not start with a
        // number. Kinds with "0.7" and "abc" give 0.7.
        const double confidence = conf == values.end() ? 0.0 : rulenumbers::decimalValue(conf->second);
        // Written as !(>) so that a NaN is skipped and a tie keeps the earlier kind. Since best
        // starts at 0.0, a kind at 0.0 or below never sets identified.
        if (!(confidence > best))
            continue;
        best = confidence;
        const auto text = values.find("Recognition");
        if (text != values.end())
            identified = text->second;
    }
    // Clamped from above only, because a double beyond the float range does not fit the returned
    // float.
    return best > static_cast<double>(FLT_MAX) ? FLT_MAX : static_cast<float>(best);
}

void ProfileSpy::onNewEvent(Event& event, const Frame& frame)
{
    // Set before the id checks, so even an event whose object cannot be found carries it.
    event.setAttribute("replace-description", "profile-guids");
    zusl::Set<zutl::Integer> ids;
    if (!event.getObjectIDs(defaultOrigin(), ids) || ids.empty())
        return;
    Object object(ObjectClass::Moving, zutl::ElapsedTime(15000));
    if (!frame.getObject(static_cast<uint32_t>(ids.begin()->getValue()), object))
        return;
    zutl::String identified;
    computeConfidence(object, identified);
    // Stays empty when no kind beats 0.0 or the best kind has no "Recognition" text.
    event.setAttribute("profile-guids", identified);
}
