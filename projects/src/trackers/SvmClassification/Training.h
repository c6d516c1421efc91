// Training: the plug-in interface of a stage that turns training samples
// into class models; a zupl::Schemes that offers its training type. The
// progress listener (not owned) lives in a vault: a report takes its write
// lock with a 15000 ms time-out. Identifier kInterfaceId, compared without
// regard to case.
#pragma once

#include <cstdint>

#include "ClassificationModel.h"
#include "TrainingData.h"
#include "zupl_Plugin.h"
#include "zusl_List.h"
#include "zusl_Map.h"
#include "zust_VaultSafePtr.h"
#include "zutl_Integer.h"
#include "zutl_String.h"

class Training : public zupl::Schemes {
public:
    static constexpr const char* kInterfaceId = "{F7382F53-454C-4f39-A255-4DF7DF5B5EE1}";

    // Receives training progress.
    class Listener {
    public:
        virtual ~Listener();
        virtual void onTrainingProgress(const zutl::String& text, float fraction, uint32_t step, uint32_t steps) = 0;
    };

    ~Training() override;
    // Its own identifier, then the schemes identifier, with itself.
    bool supports(const char* iid, zupl::Plugin** out) override;
    // Sets the entry of getTrainingType() to 1.
    void getSchemes(zusl::StringMap<zutl::Integer>& schemes) const override;

    virtual zutl::String getTrainingType() const = 0;
    // An empty text by default.
    virtual zutl::String getTrainingDTD() const;
    // False by default (the output is not touched).
    virtual bool train(const zutl::String& name, zusl::List<ClassificationModel>& models);
    virtual bool train(const zusl::List<TrainingData>& samples, zusl::List<ClassificationModel>& models);
    // An empty model record by default.
    virtual ClassificationModel retrain(const ClassificationModel& model, const zusl::List<TrainingData>& samples);

    // Hands the values to the listener when one is set and the lock is had
    // within 15000 ms.
    void reportTrainingProgress(const zutl::String& text, float fraction, uint32_t step, uint32_t steps);
    // Installs the listener (null: none); false when the lock was not had
    // within 15000 ms (a training holds it).
    bool setTrainingListener(Listener* listener);

    zust::Vault<Listener*> mListener{nullptr};
};
