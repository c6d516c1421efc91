// zusl::Set<T>: a standard ordered set of T values that is also a
// serialisable value (type id 10000 + the element's id, name the element's
// name + "Set").
//
// Binary form: the sequence form (zusl_SequenceForm.h) with the elements in
// ascending order, so equal sets write equal bytes; a set reads a list's form
// and a list a set's. Reading drops an element equal to one already read.
// XML forms: "<tag>", each element's toXML(), "</tag>"; and with an item tag
// "<tag>", each element's toXML(itemTag), "</tag>" and a line feed.
//
// T needs what a zusl::List element needs and a strict weak order. No lock.
//
// Also here: the forms of zutl::String::tokenize that fill a set of
// zutl::String or of zutl::Integer (duplicates dropped).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "zusl_MemIOStream.h"
#include "zusl_SequenceForm.h"
#include "zusl_Serializable.h"
#include "zusl_TypeIds.h"
#include "zutl_Integer.h"
#include "zutl_String.h"
#include "zuxml_DomIterator.h"

namespace zusl {

template <class T>
class Set : public std::set<T>, public Serializable {
public:
    typedef std::set<T> Base;

    using Base::Base;
    Set() = default;
    Set(const Set& other) : Base(other), Serializable() {}
    Set& operator=(const Set& other)
    {
        Base::operator=(other);
        return *this;
    }
    ~Set() override {}

    uint32_t getTypeId() const override { return TypeIds::setOf(T().getTypeId()); }
    std::string getTypeName() const override { return T().getTypeName() + "Set"; }
    // The type name as a zutl::String.
    zutl::String internalTypeName() const { return getTypeName(); }

    std::string toXML() const override { return toXML(getTypeName().c_str()); }

    // "<tag>", each element's toXML(), "</tag>"; empty for a null tag.
    std::string toXML(const char* tag) const override { return detail::sequenceXML(*this, tag); }

    // "<tag>", each element's toXML(itemTag), "</tag>\n"; empty for a null tag.
    virtual std::string toXML(const char* tag, const char* itemTag) const
    {
        if (!tag)
            return std::string();
        std::string xml = std::string("<") + tag + ">";
        for (const T& element : *this)
            xml += element.toXML(itemTag);
        xml += std::string("</") + tag + ">\n";
        return xml;
    }

    // Replaces the content with the root's children that an element accepts;
    // false (content kept) for an empty or childless document.
    bool fromXML(const char* xml) override
    {
        zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String(xml));
        if (root.atEnd() || !root.hasChildren())
            return false;
        this->clear();
        detail::readXmlChildren<T>(root, [this](T&& element) { this->insert(std::move(element)); });
        return true;
    }

    // Length of the sequence form; 0 when an element cannot be written.
    uint32_t getBinLength() const override { return detail::sequenceLength<T>(*this); }

    // Raises "zusl::Serializable::fromBin() - Failed!" and writes nothing
    // when an element cannot be written.
    uint32_t toBin(unsigned char* out) const override { return detail::sequenceToBin<T>(*this, out); }

    // Answers 4 + the length field, or 0 (set empty) for a form of another
    // element type; see detail::readSequence for failures.
    uint32_t fromBin(const unsigned char* data, uint32_t length) override
    {
        return detail::readSequence<T>(
            data, length, [this] { this->clear(); }, [this](T&& element) { this->insert(std::move(element)); });
    }

    // Appends the element-type record, the count record and one record per
    // element, in ascending order, to stream; false when a write failed.
    bool serialize(MemIOStream& stream) const { return detail::serializeSequence<T>(stream, *this); }
};

}  // namespace zusl

namespace zutl {

// Where String::tokenize puts a piece of text into a set.
inline void addToken(zusl::Set<String>& container, const String& token) { container.insert(token); }

// Each piece read as a decimal number (as String::toInt reads it).
inline void addToken(zusl::Set<Integer>& container, const String& token) { container.insert(Integer(token.toInt())); }

}  // namespace zutl
