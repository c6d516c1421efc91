// Collection: the plug-in interface of a stage that gathers training
// samples from the running scene. Identifier kInterfaceId, compared without
// regard to case.
#pragma once

#include <cstdint>

#include "TrainingData.h"
#include "zupl_Plugin.h"
#include "zusl_List.h"
#include "zutl_String.h"

class Collection : public zupl::Plugin {
public:
    static constexpr const char* kInterfaceId = "{7207013E-24A7-4ac3-A04B-17623102F82D}";

    ~Collection() override;
    // Answers its own identifier with itself.
    bool supports(const char* iid, zupl::Plugin** out) override;

    virtual zutl::String getCollectionType() const = 0;
    virtual bool startDataCollection(uint32_t flags) = 0;
    virtual bool stopDataCollection() = 0;
    virtual bool isCollectingData() const = 0;
    virtual zusl::List<TrainingData> queryTrainingData() = 0;
};
