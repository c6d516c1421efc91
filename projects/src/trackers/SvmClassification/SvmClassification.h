// SvmClassification: the analytics stage that classifies tracked objects
// with one-against-the-rest SVM models. A VideoProcess that the application
// core runs after the tracker, and at the same time the Classification
// (models in, class scores out), Collection and Training plug-in interfaces.
// It holds the classifier and forwards to it; what it decides itself is how
// models are loaded from their files, which feature ids the classifier uses
// (10..21) and which images it needs.
//
// Parameters: a ClassificationParams (or a plain ProcessParams carrying one
// as its payload). Every model record that is not valid is loaded from the
// file its key names; parameters replace the whole model set, and a failure
// leaves the models set before it and names the model's key (refusedModel).
//
// Collection: while collecting, every frame gathers track data of the
// classified objects; tracks become samples that queryTrainingData hands
// out. Training: train() builds models from named samples by grid search
// (see SvmClassifier), reporting progress to the listener that
// setTrainingListener installed.
//
// Driven by one thread at a time (the frame pipeline's); training and
// collection calls must not overlap a frame. The only lock is the training
// listener's vault, held around the classifier's training.
#pragma once

#include <cstdint>
#include <vector>

#include "Classification.h"
#include "ClassificationParams.h"
#include "Collection.h"
#include "SvmClassifier.h"
#include "Training.h"
#include "VideoProcess.h"

class SvmClassification : public Classification, public Collection, public Training, public VideoProcess {
public:
    SvmClassification();
    ~SvmClassification() override;

    // Classification, Collection, Training, zupl::Schemes (the Training
    // part), VideoProcess, in this order; false and out untouched otherwise.
    bool supports(const char* iid, zupl::Plugin** out) override;
    void release() override;

    // Classification
    zusl::Set<zutl::String> getClassNames() const override;
    zutl::String getModelType() const override;
    bool getModel(const zutl::String& className, ClassificationModel& model) const override;
    bool setModel(const ClassificationModel& model) override;
    void clearModels() override;
    // Scores the whole grey image (an all-255 mask); false without a grey form.
    bool testImage(const zuil::MultiImage& image, zusl::StringMap<zutl::Double>& scores) const override;
    bool testImage(const zuil::MultiImage& image, const zuil::MultiImage& mask,
                   zusl::StringMap<zutl::Double>& scores) const override;

    // Collection
    zutl::String getCollectionType() const override;
    // Unless already collecting: empties the collected samples and starts
    // collecting, with flag 0x100 also a background collection. True.
    bool startDataCollection(uint32_t flags) override;
    bool stopDataCollection() override;
    bool isCollectingData() const override;
    zusl::List<TrainingData> queryTrainingData() override;

    // Training
    zutl::String getTrainingType() const override;
    // Models for the named classes of the samples; the output emptied
    // first. False, with a progress report "Error: ...", when training
    // fails; false after the first report when the samples are too few or
    // of one class.
    bool train(const zusl::List<TrainingData>& samples, zusl::List<ClassificationModel>& models) override;
    using Training::train;

    // VideoProcess
    zutl::String getProcessType() const override;
    ProcessParams getDefaultParameters() const override;
    bool setLogger(zutl::Logger* logger) override;
    void getRequiredImageTypes(zusl::StringMap<zutl::Integer>& types) const override;
    // The classifier forgets every object's votes.
    void resetProcess() override;

    // The enabled feature ids become 10..21, also in the classifier.
    void initFeatures();

    // The key (a file path, or a class name) of the model that the last
    // parameters failed on; empty when they were taken or failed before any
    // model.
    const zutl::String& refusedModel() const { return mRefusedModel; }

    // The classifier (the pipeline sets its minimum class confidence).
    SvmClassifier& getClassifier() { return mClassifier; }
    const SvmClassifier& getClassifier() const { return mClassifier; }

protected:
    bool onProcessFrame(ProcessFrame& frame) override;
    bool onSetParameters(const ProcessParams& params) override;

private:
    bool mCollecting;
    std::vector<int32_t> mEnabledFeatures;
    zutl::String mRefusedModel;
    SvmClassifier mClassifier;
};
