/*
 * Builds and moves the class-model record. The constructors fill its record stream from raw bytes
 * or from serializable objects. toXML and fromXML write and read the escaped name and type
 * attributes, with the data as base64 text. toBin, getBinLength and fromBin write and read name,
 * type, data and a valid byte, in that order. fromBin reads into fresh locals and swaps them in
 * only after every part has been read, while fromXML clears the data before it decodes the text
 * into it.
 */
#include "ClassificationModel.h"

#include "zucl_Base64.h"
#include "zusl_BinReader.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"
#include "zuxml_DomIterator.h"

ClassificationModel::ClassificationModel(const zutl::String& type_) : type(type_), valid(false) {}

ClassificationModel::ClassificationModel(const zutl::String& type_, const zutl::String& name_,
                                         const unsigned char* bytes, uint32_t count)
    : name(name_), type(type_), valid(bytes != nullptr)
{
    if (bytes != nullptr)
        data.setBuffer(bytes, count);
}

ClassificationModel::ClassificationModel(const zutl::String& type_, const zutl::String& name_,
                                         std::initializer_list<const zusl::Serializable*> objects)
    : name(name_), type(type_), valid(objects.size() != 0)
{
    // An empty list starts not valid; a null entry keeps the records appended before it but marks
    // the model not valid.
    for (const zusl::Serializable* object : objects) {
        if (object == nullptr) {
            valid = false;
            break;
        }
        data << *object;
    }
}

ClassificationModel::ClassificationModel(const zutl::String& type_, const zutl::String& name_,
                                         const zusl::Serializable& object, bool valid_)
    : name(name_), type(type_), valid(valid_)
{
    data << object;
}

ClassificationModel::~ClassificationModel() {}

uint32_t ClassificationModel::getTypeId() const { return zusl::TypeIds::ClassificationModel; }

std::string ClassificationModel::getTypeName() const { return "ClassificationModel"; }

std::string ClassificationModel::toXML() const { return toXML("ClassificationModel"); }

std::string ClassificationModel::toXML(const char* tag) const
{
    if (tag == nullptr)
        return std::string();
    // Names come from files and users: escaped, so they cannot break the element.
    std::string out = std::string("<") + tag + " name=\"" + zutl::String::encodeHtml(name) + "\" type=\"" +
                      zutl::String::encodeHtml(type) + "\"";
    // Without data the element closes at once, so fromXML finds no value and reads the model back
    // as not valid.
    if (!valid)
        return out + " />";
    const unsigned char* bytes = nullptr;
    uint32_t count = 0;
    data.getBuffer(bytes, count);
    out += ">";
    // A valid model with empty data writes an element with an empty body.
    if (count != 0)
        out += zucl::base64::encode(bytes, count);
    return out + "</" + tag + ">";
}

bool ClassificationModel::fromXML(const char* xml)
{
    zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String(xml));
    // Nothing changes when the root or either attribute is missing; past this check, name, type
    // and data are all replaced.
    if (root.atEnd() || !root.hasAttribute("name") || !root.hasAttribute("type"))
        return false;
    data.clear();
    name = root.getAttribute("name");
    type = root.getAttribute("type");
    // An element without text is still a successful read, of a model that is not valid.
    if (!root.hasValue()) {
        valid = false;
        return true;
    }
    const zutl::String text = root.getValue();
    const uint32_t size = zucl::base64::decodeSize(static_cast<uint32_t>(text.size()));
    unsigned char* out = nullptr;
    // The write buffer gets the room decodeSize gives; decode reports how many bytes it really
    // wrote, and finalizeBuffer keeps only those.
    data.getWriteBuffer(out, size);
    const uint32_t written = zucl::base64::decode(out, text);
    data.finalizeBuffer(out, written);
    valid = data.validate();
    if (!valid)
        data.clear();
    return true;
}

uint32_t ClassificationModel::getBinLength() const
{
    // The trailing 1 is the valid byte that toBin writes last.
    return name.getBinLength() + type.getBinLength() + data.getBinLength() + 1;
}

uint32_t ClassificationModel::toBin(unsigned char* out) const
{
    uint32_t pos = name.toBin(out);
    pos += type.toBin(out + pos);
    pos += data.toBin(out + pos);
    out[pos] = valid ? 1 : 0;
    return pos + 1;
}

uint32_t ClassificationModel::fromBin(const unsigned char* bytes, uint32_t length)
{
    if (bytes == nullptr)
        throw zutl::Exception(zusl::kFromBinFailed);
    // Into fresh members first: a broken form changes nothing.
    zutl::String newName, newType;
    zusl::MemIOStream newData;
    uint32_t pos = 0;
    pos += zusl::readPart(newName, bytes, length, pos);
    pos += zusl::readPart(newType, bytes, length, pos);
    pos += zusl::readPart(newData, bytes, length, pos);
    // The valid flag is set only after this check, so a form short of its last byte raises before
    // any member changes.
    zusl::needBytes(length, pos, 1);
    valid = bytes[pos] != 0;
    name.swap(newName);
    type.swap(newType);
    data = newData;
    return pos + 1;
}
