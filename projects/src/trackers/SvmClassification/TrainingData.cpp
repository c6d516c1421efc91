/*
 * Keeps one training sample as a member-serialised record. Its binary form comes from the member
 * list fillSerializable builds, so the order of that list is the order in the form.
 */
#include "TrainingData.h"

#include "zusl_TypeIds.h"

// label arrives unsigned and is stored as a signed 32-bit value. features starts empty and
// receives one record only when an object is given.
TrainingData::TrainingData(const zusl::Serializable* object, uint32_t label_, const char* className_,
                           const zutl::TimeStamp& time_)
    : zusl::MemberSerializable(ZUSL_MEMBERS_HERE("TrainingData")),
      className(className_),
      label(static_cast<int32_t>(label_)),
      time(time_)
{
    if (object != nullptr)
        features << *object;
}

// The base is built afresh rather than copied, because fillSerializable lists the addresses of
// this object's own members. For the same reason, assignment copies only the members.
TrainingData::TrainingData(const TrainingData& other)
    : zusl::MemberSerializable(ZUSL_MEMBERS_HERE("TrainingData")),
      image(other.image),
      text(other.text),
      features(other.features),
      className(other.className),
      label(other.label),
      time(other.time)
{
}

TrainingData& TrainingData::operator=(const TrainingData& other)
{
    if (this != &other) {
        image = other.image;
        text = other.text;
        features = other.features;
        className = other.className;
        label = other.label;
        time = other.time;
    }
    return *this;
}

TrainingData::~TrainingData() {}

uint32_t TrainingData::getTypeId() const { return zusl::TypeIds::TrainingData; }

std::string TrainingData::getTypeName() const { return "TrainingData"; }

std::string TrainingData::toXML() const { return MemberSerializable::toXML("TrainingData"); }

void TrainingData::fillSerializable(MemberList& list, MemberMap&)
{
    // Reordering or adding entries changes the binary form, so records already written would no
    // longer read back.
    list.push_back(&image);
    list.push_back(&text);
    list.push_back(&features);
    list.push_back(&className);
    list.push_back(&label);
    list.push_back(&time);
}
