// Classification: the plug-in interface of a stage that holds class models
// and scores images against them. Identifier kInterfaceId, compared without
// regard to case.
#pragma once

#include "ClassificationModel.h"
#include "zupl_Plugin.h"
#include "zuil_MultiImage.h"
#include "zusl_Map.h"
#include "zusl_Set.h"
#include "zutl_Double.h"
#include "zutl_String.h"

class Classification : public zupl::Plugin {
public:
    static constexpr const char* kInterfaceId = "{ED512152-DA9E-43b6-A7FE-352243634713}";

    ~Classification() override;
    // Answers its own identifier with itself.
    bool supports(const char* iid, zupl::Plugin** out) override;

    virtual zusl::Set<zutl::String> getClassNames() const = 0;
    virtual zutl::String getModelType() const = 0;
    virtual bool getModel(const zutl::String& className, ClassificationModel& model) const = 0;
    virtual bool setModel(const ClassificationModel& model) = 0;
    virtual void clearModels() = 0;
    virtual bool testImage(const zuil::MultiImage& image, zusl::StringMap<zutl::Double>& scores) const = 0;
    // False by default.
    virtual bool testImage(const zuil::MultiImage& image, const zuil::MultiImage& mask,
                           zusl::StringMap<zutl::Double>& scores) const;
};
