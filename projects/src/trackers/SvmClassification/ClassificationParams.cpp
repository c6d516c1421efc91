/*
 * Holds the classification parameter set: a map of class models by key, a set of required class
 * names, and a flag for payload or XML content beyond them. binSerialize writes the models and
 * classes as one nested record and appends any extra payload records. binUnserialize reads that
 * nested record back and sets the flag from the record count. xmlUnserialize reads the ModelPaths,
 * Models and RequiredClasses elements and treats any other element as extra content.
 * classXmlSerialize writes those elements in the shape xmlUnserialize reads.
 */
#include "ClassificationParams.h"

#include <cstring>
#include <vector>

#include "zutl_Exception.h"
#include "zuxml_DomIterator.h"

ClassificationParams::ClassificationParams() : mExtraContent(false) {}

ClassificationParams::ClassificationParams(const zutl::String& type_, bool enabled_) : mExtraContent(false)
{
    // The name starts as the type text, so a set built this way is named after its type.
    type = type_;
    name = type_;
    enabled = enabled_;
}

ClassificationParams::ClassificationParams(const zutl::String& type_, bool enabled_, const ModelMap& models)
    : ClassificationParams(type_, enabled_)
{
    mModels = models;
}

ClassificationParams::ClassificationParams(const ClassificationParams& other)
    : ProcessParams(other),
      mModels(other.mModels),
      mRequiredClasses(other.mRequiredClasses),
      mExtraContent(other.mExtraContent)
{
}

ClassificationParams& ClassificationParams::operator=(const ClassificationParams& other)
{
    if (this != &other) {
        ProcessParams::operator=(other);
        mModels = other.mModels;
        mRequiredClasses = other.mRequiredClasses;
        mExtraContent = other.mExtraContent;
    }
    return *this;
}

ClassificationParams& ClassificationParams::operator=(const ProcessParams& other)
{
    // Only the base part is assigned, so this set keeps its models, required classes and
    // extra-content flag.
    ProcessParams::operator=(other);
    return *this;
}

ClassificationParams::~ClassificationParams() {}

void ClassificationParams::setModel(const zutl::String& key, const ClassificationModel& model) { mModels[key] = model; }

uint32_t ClassificationParams::removeModel(const zutl::String& key)
{
    return static_cast<uint32_t>(mModels.erase(key));
}

void ClassificationParams::clearModels() { mModels.clear(); }

void ClassificationParams::setRequiredClasses(zusl::Set<zutl::String> classes) { mRequiredClasses = classes; }

zusl::Set<zutl::String> ClassificationParams::getUnknownModels() const
{
    zusl::Set<zutl::String> keys;
    // A record counts as unknown by its valid flag alone, whatever its data holds.
    for (const auto& entry : mModels)
        if (!entry.second.valid)
            keys.insert(entry.first);
    return keys;
}

zusl::MemIOStream ClassificationParams::classBinSerialize() const
{
    zusl::MemIOStream nested;
    nested << mModels << mRequiredClasses;
    return nested;
}

zusl::MemIOStream ClassificationParams::binSerialize() const
{
    zusl::MemIOStream stored(payload);
    zusl::MemIOStream result;
    // With extra content flagged but no payload stored, the result is an empty stream and the
    // models are not written.
    if (stored.isEmpty() && mExtraContent)
        return result;
    // The nested record of models and classes always comes first, so binUnserialize finds it as
    // the stream's first record.
    result << classBinSerialize();
    if (mExtraContent && !stored.isEmpty()) {
        // Skipping the payload's first record drops the old models record; the one written above
        // takes its place.
        stored.skip();
        // The records behind the first, copied as they stand.
        const unsigned char* rest = nullptr;
        uint32_t restLength = 0;
        stored.getBuffer(rest, restLength);
        if (restLength != 0) {
            unsigned char* out = nullptr;
            result.getWriteBuffer(out, restLength);
            std::memcpy(out, rest, restLength);
            result.validate();
        }
    }
    return result;
}

bool ClassificationParams::binUnserialize(zusl::MemIOStream& stream)
{
    zusl::MemIOStream nested;
    // peek reads the first record without taking it from the stream, so that record stays in the
    // stream.
    if (stream.peek(nested) == 0)
        return false;
    // Models and classes are read into locals and then swapped in, so a raise while reading leaves
    // the members as they were.
    ModelMap models;
    zusl::Set<zutl::String> classes;
    nested >> models >> classes;
    mModels.swap(models);
    mRequiredClasses.swap(classes);
    // More than one record means the payload carries content beyond the models, which binSerialize
    // then keeps.
    mExtraContent = stream.count() > 1;
    return true;
}

zutl::String ClassificationParams::xmlSerialize() const { return zutl::String(); }

bool ClassificationParams::xmlUnserialize(const zutl::String& text)
{
    // Wrapping the text in one root lets several top-level elements parse as children of a single
    // document.
    zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String("<TempTag>") + text + "</TempTag>");
    if (root.atEnd())
        return false;
    // Everything is cleared before reading, so a text without models still empties the set even
    // though the call returns false.
    mModels.clear();
    mExtraContent = false;
    mRequiredClasses.clear();
    bool sawModels = false;
    std::vector<zutl::String> paths;
    for (zuxml::DomIterator child = root.childrenBegin(); !child.atEnd(); child.nextSibling()) {
        const zutl::String element = child.getName();
        if (element == "ModelPaths") {
            zusl::Set<zutl::String> read;
            read.fromXML(child.toXML().c_str());
            paths.assign(read.begin(), read.end());
            sawModels = true;
        } else if (element == "Models") {
            for (zuxml::DomIterator model = child.childrenBegin(); !model.atEnd(); model.nextSibling()) {
                const zutl::String key = model.getAttribute("name");
                // Indexing creates an entry under the name attribute; a model whose XML does not
                // read is erased again.
                if (!mModels[key].fromXML(model.toXML().c_str()))
                    mModels.erase(key);
            }
            sawModels = true;
        } else if (element == "RequiredClasses") {
            mRequiredClasses.fromXML(child.toXML().c_str());
        } else {
            mExtraContent = true;
        }
    }
    if (!sawModels)
        return false;
    // Paths are added after the Models element is read, as models that are not valid and are still
    // to be loaded from their files.
    for (const zutl::String& path : paths)
        mModels.insert(path, ClassificationModel(zutl::String()));
    return true;
}

zutl::String ClassificationParams::classXmlSerialize() const
{
    std::string out;
    // Without extra content only an empty ModelPaths element is written, and the models themselves
    // do not appear in this XML.
    if (!mExtraContent) {
        out += "<ModelPaths/>\n";
    } else {
        const zusl::Set<zutl::String> unknown = getUnknownModels();
        // ModelPaths is also written for an empty map, because xmlUnserialize returns false unless
        // it meets ModelPaths or Models. For example, three models with one not valid give one
        // path here and a Models element of two.
        if (!unknown.empty() || mModels.empty())
            out += unknown.toXML("ModelPaths", "path");
        // Each record is either unknown or valid, so a size above the unknown count means at least
        // one valid model to write.
        if (mModels.size() > unknown.size()) {
            out += "<Models>";
            for (const auto& entry : mModels)
                if (entry.second.valid)
                    out += entry.second.toXML("model");
            out += "</Models>";
        }
    }
    if (!mRequiredClasses.empty())
        out += mRequiredClasses.toXML("RequiredClasses", "class");
    return zutl::String(out);
}
