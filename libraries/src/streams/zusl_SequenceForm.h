// The sequence form that zusl::List and zusl::Set share: the binary form of
// a zusl::MemIOStream holding an Integer record with the element type id, an
// Integer record with the element count, and one record per element:
//   u32 length of the records, then the records (u16 type, u16 0, u32 L, L
//   payload bytes each), little-endian and packed.
// Also the XML element that both write ("<tag>", each element's toXML(),
// "</tag>") and the reading of a document's children into elements.
// Internal to the two containers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "zusl_ByteOrder.h"
#include "zusl_MemIOStream.h"
#include "zusl_Serializable.h"
#include "zutl_Exception.h"
#include "zutl_Integer.h"
#include "zuxml_DomIterator.h"

namespace zusl {
namespace detail {

// Appends the element-type record, the count record and one record per
// element of c (in its iteration order) to stream; false when any write
// failed (records already appended stay).
template <class T, class Container>
bool serializeSequence(MemIOStream& stream, const Container& c)
{
    try {
        stream.write(zutl::Integer(static_cast<int32_t>(T().getTypeId())));
        stream.write(zutl::Integer(static_cast<int32_t>(c.size())));
        for (const T& element : c)
            stream.write(element);
        return true;
    } catch (...) {
        return false;
    }
}

// Length of c's sequence form; 0 when it cannot be written.
template <class T, class Container>
uint32_t sequenceLength(const Container& c)
{
    MemIOStream stream;
    if (!serializeSequence<T>(stream, c))
        return 0;
    return stream.getBinLength();
}

// Writes c's sequence form; raises "zusl::Serializable::fromBin() - Failed!"
// and writes nothing when an element cannot be written.
template <class T, class Container>
uint32_t sequenceToBin(const Container& c, unsigned char* out)
{
    MemIOStream stream;
    if (!serializeSequence<T>(stream, c))
        throw zutl::Exception(kFromBinFailed);
    return stream.toBin(out);
}

// Reads the stream's next record into element, which must use at least one
// and at most the record's payload bytes.
template <class T>
void readElement(MemIOStream& stream, T& element)
{
    if (stream.isEmpty() || stream.getNextType() != element.getTypeId())
        throw zutl::Exception(kFromBinFailed);
    const unsigned char* record = nullptr;
    uint32_t unread = 0;
    stream.getBuffer(record, unread);
    // The stream holds whole records only, so the payload is in place.
    const uint32_t length = getU32(record + 4);
    const uint32_t used = element.fromBin(record + RECORD_HEADER_LENGTH, length);
    if (used == 0 || used > length)
        throw zutl::Exception(kFromBinFailed);
    stream.skip();
}

// Reads a sequence form of T elements: clear() empties the container, add()
// puts one element into it. Answers 4 + the length field, or 0 (container
// empty) for a form of another element type. Bytes that are not whole records
// raise the stream's exception and leave the container as it was; any other
// failure raises "zusl::Serializable::fromBin() - Failed!" and keeps the
// elements read before it. Each element is read into a fresh value.
template <class T, class Clear, class Add>
uint32_t readSequence(const unsigned char* data, uint32_t length, Clear clear, Add add)
{
    MemIOStream stream;
    const uint32_t used = stream.fromBin(data, length);
    clear();
    try {
        zutl::Integer elementId;
        stream.read(elementId);
        if (static_cast<int64_t>(elementId.getValue()) != static_cast<int64_t>(T().getTypeId()))
            return 0;
        zutl::Integer count;
        stream.read(count);
        // Each element consumes a record of at least 8 bytes: a count beyond
        // the records present fails when they run out.
        for (int32_t i = 0; i < count.getValue(); ++i) {
            T element;
            readElement(stream, element);
            add(std::move(element));
        }
    } catch (...) {
        throw zutl::Exception(kFromBinFailed);
    }
    return used;
}

// "<tag>", each element's toXML() in c's order, "</tag>"; empty for a null
// tag.
template <class Container>
std::string sequenceXML(const Container& c, const char* tag)
{
    if (!tag)
        return std::string();
    std::string xml = std::string("<") + tag + ">";
    for (const auto& element : c)
        xml += element.toXML();
    xml += std::string("</") + tag + ">";
    return xml;
}

// Reads each child of root into a fresh T; add() takes every element whose
// fromXML() accepted its child.
template <class T, class Add>
void readXmlChildren(const zuxml::DomIterator& root, Add add)
{
    for (zuxml::DomIterator child = root.childrenBegin(); !child.atEnd(); child.nextSibling()) {
        T element;
        if (element.fromXML(child.toXML().c_str()))
            add(std::move(element));
    }
}

}  // namespace detail
}  // namespace zusl
