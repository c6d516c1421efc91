// zusl::List<T>: a standard list of T values that is also a serialisable
// value (type id 5000 + the element's id, name the element's name + "List"),
// so a list can be measured, written, read, saved and sent as one record.
//
// Binary form: the sequence form (zusl_SequenceForm.h), which a zusl::Set of
// the same element type reads as well. XML form: "<tag>", each element's
// toXML() in order, "</tag>".
//
// T needs a default constructor, a copy constructor and the serialisable
// contract; its type id is the same for every value and fits 16 bits.
// Elements are held by value. No lock: an owner that shares a list between
// threads guards it itself.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <utility>

#include "zusl_MemIOStream.h"
#include "zusl_SequenceForm.h"
#include "zusl_Serializable.h"
#include "zusl_TypeIds.h"
#include "zutl_String.h"
#include "zuxml_DomIterator.h"

namespace zusl {

template <class T>
class List : public std::list<T>, public Serializable {
public:
    typedef std::list<T> Base;

    using Base::Base;
    List() = default;
    List(const List& other) : Base(other), Serializable() {}
    List& operator=(const List& other)
    {
        Base::operator=(other);
        return *this;
    }
    ~List() override {}

    uint32_t getTypeId() const override { return TypeIds::listOf(T().getTypeId()); }
    std::string getTypeName() const override { return T().getTypeName() + "List"; }
    // The type name as a zutl::String.
    zutl::String internalTypeName() const { return getTypeName(); }

    std::string toXML() const override { return toXML(getTypeName().c_str()); }

    // "<tag>", each element's toXML(), "</tag>"; empty for a null tag.
    std::string toXML(const char* tag) const override { return detail::sequenceXML(*this, tag); }

    // Replaces the content with the root's children that an element accepts;
    // false (content kept) only when there is no document.
    bool fromXML(const char* xml) override
    {
        zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String(xml));
        if (root.atEnd())
            return false;
        this->clear();
        detail::readXmlChildren<T>(root, [this](T&& element) { this->push_back(std::move(element)); });
        return true;
    }

    // Length of the sequence form; 0 when an element cannot be written.
    uint32_t getBinLength() const override { return detail::sequenceLength<T>(*this); }

    // Raises "zusl::Serializable::fromBin() - Failed!" and writes nothing
    // when an element cannot be written.
    uint32_t toBin(unsigned char* out) const override { return detail::sequenceToBin<T>(*this, out); }

    // Answers 4 + the length field, or 0 (list empty) for a form of another
    // element type; see detail::readSequence for failures.
    uint32_t fromBin(const unsigned char* data, uint32_t length) override
    {
        return detail::readSequence<T>(
            data, length, [this] { this->clear(); }, [this](T&& element) { this->push_back(std::move(element)); });
    }

    // Appends the element-type record, the count record and one record per
    // element to stream (no length field, stream not emptied first); false
    // when a write failed.
    bool serialize(MemIOStream& stream) const { return detail::serializeSequence<T>(stream, *this); }
};

}  // namespace zusl
