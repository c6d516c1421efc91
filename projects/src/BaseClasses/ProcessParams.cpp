/*
 * Implements the stage parameter record's copying and its XML and binary forms. Copying and both
 * writers go through the virtual hooks, so a derived set's own fields become the payload and XML
 * text. fromXML and fromBin fill the common fields and then hand the stage values back to the
 * hooks. fromBin parses every part into locals before it swaps them in. The base hooks return the
 * stored payload and XML unchanged and accept any input, so a plain set round-trips its opaque
 * values.
 */
#include "ProcessParams.h"

#include "zusl_BinReader.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"
#include "zuxml_DomIterator.h"

ProcessParams::ProcessParams() : enabled(true) {}

// The source's hooks are virtual, so a derived source contributes its current fields rather than
// its stored payload and xml.
ProcessParams::ProcessParams(const ProcessParams& other)
    : zusl::Serializable(),
      enabled(other.enabled),
      mode(other.mode),
      type(other.type),
      name(other.name),
      payload(other.binSerialize()),
      xml(other.xmlSerialize())
{
}

ProcessParams& ProcessParams::operator=(const ProcessParams& other)
{
    if (this == &other)
        return *this;
    // The hooks first: a throwing hook leaves this set as it was.
    zusl::MemIOStream newPayload = other.binSerialize();
    zutl::String newXml = other.xmlSerialize();
    enabled = other.enabled;
    mode = other.mode;
    type = other.type;
    name = other.name;
    payload = newPayload;
    xml.swap(newXml);
    return *this;
}

ProcessParams::~ProcessParams() {}

uint32_t ProcessParams::getTypeId() const { return zusl::TypeIds::ProcessParams; }

std::string ProcessParams::getTypeName() const { return "ProcessParams"; }

std::string ProcessParams::toXML() const { return toXML("ProcessParams"); }

std::string ProcessParams::toXML(const char* tag) const
{
    // The type names the root element; only when type is empty is the tag used, and a null tag
    // gives an empty element name.
    const std::string root = !type.empty() ? std::string(type) : std::string(tag ? tag : "");
    std::string out = "<" + root + " enabled=\"" + (enabled ? "true" : "false") + "\"";
    if (!mode.empty())
        out += " mode=\"" + mode + "\"";
    // The name is written only when it differs from type, and fromXML restores name = type when
    // the attribute is absent. Example: type "Tracker" with name "Tracker" writes no name
    // attribute and reads back as "Tracker".
    if (name != type)
        out += " name=\"" + name + "\"";
    const zutl::String content = xmlSerialize();
    if (content.empty())
        return out + "/>";
    return out + ">" + content + "</" + root + ">";
}

bool ProcessParams::fromXML(const char* text)
{
    if (!text)
        return false;
    zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String(text));
    if (root.atEnd())
        return false;
    type = root.getName();
    name = root.getAttribute("name");
    if (name.empty())
        name = type;
    xml.clear();
    // Only the exact text "true" enables the set; "false" or any other text disables it.
    enabled = root.getAttribute("enabled") == "true";
    mode = root.hasAttribute("mode") ? root.getAttribute("mode") : zutl::String();
    for (zuxml::DomIterator child = root.childrenBegin(); !child.atEnd(); child.nextSibling())
        xml += child.toXML();
    return xmlUnserialize(xml);
}

uint32_t ProcessParams::getBinLength() const
{
    // The hooks are called again here, so they must produce the same output as in toBin for this
    // length to match the bytes written; the 1 is the enabled byte.
    return 1 + mode.getBinLength() + type.getBinLength() + name.getBinLength() + binSerialize().getBinLength() +
           xmlSerialize().getBinLength();
}

uint32_t ProcessParams::toBin(unsigned char* out) const
{
    // The caller's buffer must hold getBinLength() bytes; no bound is checked here.
    out[0] = enabled ? 1 : 0;
    uint32_t pos = 1;
    pos += mode.toBin(out + pos);
    pos += type.toBin(out + pos);
    pos += name.toBin(out + pos);
    pos += binSerialize().toBin(out + pos);
    pos += xmlSerialize().toBin(out + pos);
    return pos;
}

uint32_t ProcessParams::fromBin(const unsigned char* data, uint32_t length)
{
    // Fewer than one byte cannot hold even the enabled flag.
    if (!data || length < 1)
        throw zutl::Exception(zusl::kFromBinFailed);
    // Read every field before any is replaced: a broken form changes nothing.
    zutl::String newMode, newType, newName, newXml;
    zusl::MemIOStream newPayload;
    // Parts follow the enabled byte, and each readPart call advances pos by the count it returns.
    uint32_t pos = 1;
    pos += zusl::readPart(newMode, data, length, pos);
    pos += zusl::readPart(newType, data, length, pos);
    pos += zusl::readPart(newName, data, length, pos);
    pos += zusl::readPart(newPayload, data, length, pos);
    pos += zusl::readPart(newXml, data, length, pos);

    enabled = data[0] != 0;
    mode.swap(newMode);
    type.swap(newType);
    name.swap(newName);
    payload = newPayload;
    xml.swap(newXml);

    // A derived set rebuilds its values from the payload, else from the XML.
    zusl::MemIOStream values(payload);
    if (!binUnserialize(values))
        xmlUnserialize(xml);
    return pos;
}

zusl::MemIOStream ProcessParams::binSerialize() const { return payload; }

bool ProcessParams::binUnserialize(zusl::MemIOStream&) { return true; }

zutl::String ProcessParams::xmlSerialize() const { return xml; }

bool ProcessParams::xmlUnserialize(const zutl::String&) { return true; }
