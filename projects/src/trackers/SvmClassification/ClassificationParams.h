// ClassificationParams: the parameter set of the classification stage, a
// ProcessParams that adds the class models by key (the model file's path
// when the application core builds it, the model's name when read from XML)
// and a set of required class names (carried, not used by the stage).
//
// Payload (binSerialize): one nested record stream (type id 6) holding the
// models (StringMap<ClassificationModel>, type id 15029) and the required
// classes (Set<String>, type id 10501). A payload of more than one record
// sets the extra-content flag; binSerialize then keeps the records behind
// the first. xmlSerialize is empty, so the ProcessParams XML form carries no
// models; classXmlSerialize writes the record's own XML layout (ModelPaths,
// Models, RequiredClasses), which xmlUnserialize reads.
//
// A value; one thread at a time.
#pragma once

#include <cstdint>

#include "ClassificationModel.h"
#include "ProcessParams.h"
#include "zusl_Map.h"
#include "zusl_MemIOStream.h"
#include "zusl_Set.h"
#include "zutl_String.h"

class ClassificationParams : public ProcessParams {
public:
    typedef zusl::StringMap<ClassificationModel> ModelMap;

    // The ProcessParams defaults, no models, no required classes.
    ClassificationParams();
    // Type and name the text, enabled as given, empty payload and XML text.
    ClassificationParams(const zutl::String& type, bool enabled);
    ClassificationParams(const zutl::String& type, bool enabled, const ModelMap& models);
    ClassificationParams(const ClassificationParams& other);
    ClassificationParams& operator=(const ClassificationParams& other);
    // Takes the base fields of any set (payload and XML text stay for the
    // readers); models, classes and flag stay as they are.
    ClassificationParams& operator=(const ProcessParams& other);
    ~ClassificationParams() override;

    const ModelMap& getModels() const { return mModels; }
    const zusl::Set<zutl::String>& getRequiredClasses() const { return mRequiredClasses; }
    // Stores a copy under key, replacing a record stored there.
    void setModel(const zutl::String& key, const ClassificationModel& model);
    // The number of records erased (0 or 1).
    uint32_t removeModel(const zutl::String& key);
    void clearModels();
    void setRequiredClasses(zusl::Set<zutl::String> classes);
    // The keys whose record is not valid (still to be loaded from a file).
    zusl::Set<zutl::String> getUnknownModels() const;
    bool hasExtraContent() const { return mExtraContent; }

    zusl::MemIOStream binSerialize() const override;
    // Reads the stream's first record (type 6, left in the stream) as the
    // models and the required classes; false when it reads nothing. A record
    // of another type or a nested stream without both records raises.
    bool binUnserialize(zusl::MemIOStream& stream) override;
    // The nested stream of the payload's first record.
    zusl::MemIOStream classBinSerialize() const;
    // Empty: the ProcessParams XML form carries no models.
    zutl::String xmlSerialize() const override;
    // False when the text holds neither ModelPaths nor Models (always, with
    // the null XML iterator of these programs).
    bool xmlUnserialize(const zutl::String& text) override;
    zutl::String classXmlSerialize() const;

private:
    ModelMap mModels;
    zusl::Set<zutl::String> mRequiredClasses;
    bool mExtraContent;
};
