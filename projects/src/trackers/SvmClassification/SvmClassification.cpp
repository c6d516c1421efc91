/*
 * Wraps one SvmClassifier as a plug-in. supports() hands out each interface view of the same
 * object, and most Classification, Collection and Training calls forward straight to the
 * classifier. The unmasked testImage builds an all-255 mask of the image's size and takes the
 * masked path, which generates features and asks the classifier for per-class scores. The
 * collection calls only toggle mCollecting, which onProcessFrame passes to the classifier on every
 * frame. onSetParameters replaces the model set, loading each record that is not valid from the
 * file its key names.
 */
#include "SvmClassification.h"

#include "FrameNames.h"
#include "ObjectFeatures.h"
#include "ObjectMap.h"
#include "zupl_Plugin.h"
#include "zuil_FlatImage.h"

namespace {

const char* const kProcessType = "SvmClassification";
const char* const kModelType = "SVM";
// Ids 10 through 21 inclusive, twelve features, which initFeatures enables in order.
const int32_t kFirstFeature = 10;
const int32_t kLastFeature = 21;
const uint32_t kGrey = zuil::MultiImage::FlatGray;
// startDataCollection's flag for a background collection.
const uint32_t kBackgroundFlag = 0x100;
// How long train waits for write access to the listener's vault; when the returned pointer is
// empty, training runs with a null listener.
const unsigned int kListenerTimeoutMs = 15000;

// Both testImage overloads check this before calling getFlatGray, so an image without a grey plane
// or with a zero dimension is refused instead of read.
bool hasGrey(const zuil::MultiImage& image)
{
    return (image.getTypes() & kGrey) != 0 && image.getWidth() != 0 && image.getHeight() != 0;
}

}  // namespace

SvmClassification::SvmClassification() : mCollecting(false) { initFeatures(); }

SvmClassification::~SvmClassification() {}

// A null out is refused before any interface test; zupl::Schemes is served by the Training view.
bool SvmClassification::supports(const char* iid, zupl::Plugin** out)
{
    if (out == nullptr)
        return false;
    if (zupl::isInterface(iid, Classification::kInterfaceId)) {
        *out = static_cast<Classification*>(this);
        return true;
    }
    if (zupl::isInterface(iid, Collection::kInterfaceId)) {
        *out = static_cast<Collection*>(this);
        return true;
    }
    if (zupl::isInterface(iid, Training::kInterfaceId) || zupl::isInterface(iid, zupl::Schemes::kInterfaceId)) {
        *out = static_cast<Training*>(this);
        return true;
    }
    if (zupl::isInterface(iid, VideoProcess::kVideoProcessId)) {
        *out = static_cast<VideoProcess*>(this);
        return true;
    }
    return false;
}

// Deletes the whole object, so every interface pointer handed out by supports is invalid
// afterwards.
void SvmClassification::release() { delete this; }

zusl::Set<zutl::String> SvmClassification::getClassNames() const { return mClassifier.getClassNames(); }

zutl::String SvmClassification::getModelType() const { return kModelType; }

bool SvmClassification::getModel(const zutl::String& className, ClassificationModel& model) const
{
    // Always true: an unknown class yields the empty-named model that SvmClassifier::getModel
    // returns.
    model = mClassifier.getModel(className);
    return true;
}

bool SvmClassification::setModel(const ClassificationModel& model) { return mClassifier.setModel(model); }

void SvmClassification::clearModels() { mClassifier.clearModels(); }

bool SvmClassification::testImage(const zuil::MultiImage& image, zusl::StringMap<zutl::Double>& scores) const
{
    scores.clear();
    if (!hasGrey(image))
        return false;
    zuil::FlatImage<1> plane;
    // The third argument fills the new plane with 255, so the mask covers the whole image.
    if (!plane.resize(image.getWidth(), image.getHeight(), 255))
        return false;
    zuil::MultiImage mask(kGrey);
    mask = plane.mImage;
    return testImage(image, mask, scores);
}

bool SvmClassification::testImage(const zuil::MultiImage& image, const zuil::MultiImage& mask,
                                  zusl::StringMap<zutl::Double>& scores) const
{
    scores.clear();
    if (!hasGrey(image) || !hasGrey(mask))
        return false;
    ObjectFeatures features;
    if (!features.generateFeatures(image.getFlatGray().mImage, mask.getFlatGray().mImage))
        return false;
    return mClassifier.getClassScore(features, scores);
}

zutl::String SvmClassification::getCollectionType() const { return kModelType; }

bool SvmClassification::startDataCollection(uint32_t flags)
{
    // A repeated start keeps the samples gathered so far and ignores the new flags.
    if (mCollecting)
        return true;
    // The returned samples are discarded; the call only empties the collected data before a fresh
    // collection.
    mClassifier.extractTrainingData();
    mCollecting = true;
    if ((flags & kBackgroundFlag) != 0)
        mClassifier.startBkgCollection();
    return true;
}

bool SvmClassification::stopDataCollection()
{
    mCollecting = false;
    // Also ends any background collection in progress.
    mClassifier.stopBkgCollection();
    return true;
}

bool SvmClassification::isCollectingData() const { return mCollecting; }

zusl::List<TrainingData> SvmClassification::queryTrainingData() { return mClassifier.extractTrainingData(); }

zutl::String SvmClassification::getTrainingType() const { return kModelType; }

bool SvmClassification::train(const zusl::List<TrainingData>& samples, zusl::List<ClassificationModel>& models)
{
    models.clear();
    // Progress runs as step 1 then step 2 of 2; a failure reports progress -1.0 with steps 0 of 0.
    reportTrainingProgress("Setting global features...", 0.0f, 1, 2);
    if (!mClassifier.setSVMStruct(samples, mEnabledFeatures))
        return false;
    reportTrainingProgress("Training Models...", 0.0f, 2, 2);
    zutl::String report;
    bool trained = false;
    {
        // Held through the training, so the listener cannot go meanwhile.
        zust::VaultSafePointer<Training::Listener*> listener = mListener.getWritePtr(kListenerTimeoutMs);
        trained = mClassifier.trainSVM(listener ? *listener : nullptr, report);
    }
    if (!trained) {
        // The classifier's own error text follows "Error: ".
        reportTrainingProgress(zutl::String::fromFormat("Error: %s", report.c_str()), -1.0f, 0, 0);
        return false;
    }
    reportTrainingProgress("Models successfuly trained.", 1.0f, 2, 2);
    for (const zutl::String& name : getClassNames())
        models.push_back(mClassifier.getModel(name));
    return true;
}

zutl::String SvmClassification::getProcessType() const { return kProcessType; }

ProcessParams SvmClassification::getDefaultParameters() const
{
    return ProcessParams(ClassificationParams(kProcessType, true));
}

bool SvmClassification::setLogger(zutl::Logger* logger)
{
    mClassifier.mLogger = logger;
    return VideoProcess::setLogger(logger);
}

void SvmClassification::getRequiredImageTypes(zusl::StringMap<zutl::Integer>& types) const
{
    types[FrameImage::NativeScaled] = zutl::Integer(3);
    types[FrameImage::Processed] = zutl::Integer(2);
    types[FrameImage::StationaryProcessed] = zutl::Integer(2);
}

// An empty object map makes cleanObjects erase every ObjectInfo; passing false inserts none of
// their data as training samples.
void SvmClassification::resetProcess()
{
    const ObjectMap none;
    mClassifier.cleanObjects(none, false);
}

// Called from the constructor, so the classifier has its feature ranges before any frame or
// training.
void SvmClassification::initFeatures()
{
    mEnabledFeatures.clear();
    for (int32_t id = kFirstFeature; id <= kLastFeature; ++id)
        mEnabledFeatures.push_back(id);
    mClassifier.setEnabledFeatures(mEnabledFeatures);
}

bool SvmClassification::onProcessFrame(ProcessFrame& frame) { return mClassifier.process(frame, mCollecting); }

bool SvmClassification::onSetParameters(const ProcessParams& params)
{
    // Cleared first, so a failure while parsing leaves it empty.
    mRefusedModel.clear();
    ClassificationParams read;
    try {
        // Binary payload is tried first; XML is used when there is no payload or it fails to
        // parse, and any exception counts as failure.
        read = params;
        bool ok = false;
        if (!params.payload.isEmpty())
            ok = read.binUnserialize(read.payload);
        if (!ok && !read.xmlUnserialize(read.xml))
            return false;
    } catch (...) {
        return false;
    }

    // Models are dropped only after the parameters parse, so a parse failure keeps the old set; a
    // later model failure keeps only the records set before it in this loop.
    mClassifier.clearModels();
    for (const auto& entry : read.getModels()) {
        const zutl::String& key = entry.first;
        // A record that is not valid carries just a key naming a file; the loaded model must
        // itself be valid before the classifier takes it.
        if (!entry.second.valid) {
            ClassificationModel model{zutl::String()};
            log(zutl::LOG_INFO, "Loading model:  %s", key.c_str());
            if (!model.fromFile(key.c_str()) || !model.valid || !mClassifier.setModel(model)) {
                log(zutl::LOG_ERR, "Unable to load classification model:  %s", key.c_str());
                mRefusedModel = key;
                return false;
            }
        } else if (!mClassifier.setModel(entry.second)) {
            log(zutl::LOG_ERR, "Unable to set classification model:  %s", key.c_str());
            mRefusedModel = key;
            return false;
        }
    }
    return true;
}
