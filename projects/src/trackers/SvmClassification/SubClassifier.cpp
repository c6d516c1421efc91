/*
 * Wraps one LIBSVM model for a named class. SubModel holds the training problem, the feature
 * ranges, a node buffer of one node per range plus a terminator, and the trained SvmModel;
 * SubClassifier forwards its calls to it. Training runs initialize, then insertTrainingElement for
 * each row, then trainClass; setModel instead loads a trained model together with its ranges.
 * Scoring scales an object's features by each range into -1 to 1 and asks LIBSVM for probability
 * estimates. setResults keeps those estimates for the confidence getters, while getClassScore uses
 * buffers of its own.
 */
#include "SubClassifier.h"

#include <cmath>
#include <cstdio>

namespace {

// LIBSVM's probability estimates come for as many classes as the model has;
// the kept result has room for two.
bool predictable(const SvmModel& model)
{
    return model.isValid() && model.getMachine().nr_class >= 1 && model.getMachine().nr_class <= 2;
}

}  // namespace

// Scaling targets -1 to 1, and the last result stays zeroed until the first prediction.
SubClassifier::SubModel::SubModel(const zutl::String& name)
    : mModel(zutl::String()),
      mProblem(zutl::String()),
      mName(name),
      mUpper(1),
      mLower(-1),
      mLastLabel(0),
      mLastProbabilities{0.0, 0.0}
{
}

SubClassifier::SubModel::~SubModel() {}

bool SubClassifier::SubModel::initialize(int32_t rows, const std::vector<svm_range>& ranges)
{
    mProblem = SvmProblem(rows, static_cast<int32_t>(ranges.size()));
    mRanges = ranges;
    // One node more than there are ranges: the last carries index -1, which ends a LIBSVM node
    // list.
    mNodes.assign(ranges.size() + 1, svm_node{0, 0.0});
    return true;
}

void SubClassifier::SubModel::setFeatureNodeMemory(uint32_t n)
{
    mNodes.assign(static_cast<size_t>(n) + 1, svm_node{0, 0.0});
}

bool SubClassifier::SubModel::scaleFeatures(const ObjectFeatures& features, svm_node* nodes, size_t count) const
{
    // The buffer must hold exactly one node per range plus the terminator, so a buffer sized for
    // other ranges is refused.
    if (nodes == nullptr || mRanges.empty() || count != mRanges.size() + 1)
        return false;
    for (size_t k = 0; k < mRanges.size(); ++k) {
        const svm_range& r = mRanges[k];
        nodes[k].index = r.id;
        // Differences in 64 bits: a range from INT_MIN to INT_MAX is sound.
        const int64_t d = static_cast<int64_t>(r.max) - r.min;
        if (d > 0) {
            const int64_t v = static_cast<int64_t>(features.getFeatureVal(r.id)) - r.min;
            const float span = static_cast<float>(static_cast<int64_t>(mUpper) - mLower);
            // Worked case: the range 0 to 100 and the value 25 give 2 × 25 / 100 − 1 = −0.5.
            // Values outside the range scale beyond −1 or 1.
            const float scaled = span * static_cast<float>(v) / static_cast<float>(d) + static_cast<float>(mLower);
            nodes[k].value = static_cast<double>(scaled);
        } else {
            nodes[k].value = 0.0;
        }
    }
    nodes[count - 1].index = -1;
    nodes[count - 1].value = 0.0;
    return true;
}

bool SubClassifier::SubModel::scaleFeatures(const ObjectFeatures& features)
{
    if (mNodes.empty())
        return false;
    return scaleFeatures(features, mNodes.data(), mNodes.size());
}

bool SubClassifier::SubModel::trainSubModel(const svm_parameter& parameter)
{
    const svm_problem& problem = mProblem.getProblem();
    const char* error = svm_check_parameter(&problem, &parameter);
    if (error != nullptr) {
        std::fprintf(stderr, "Error: %s\n", error);
        return false;
    }
    svm_model* trained = svm_train(&problem, &parameter);
    bool done = false;
    // A model with at least one support vector is copied into mModel. The LIBSVM model is freed in
    // every case, and mModel is cleared on any failure, including a raise from SetModel.
    if (trained != nullptr && trained->l >= 1) {
        try {
            done = mModel.SetModel(*trained, mRanges, mName);
        } catch (...) {
            done = false;
        }
    }
    if (trained != nullptr)
        svm_free_and_destroy_model(&trained);
    if (!done)
        mModel.deInitModel();
    return done;
}

float SubClassifier::SubModel::do_sub_validation(const svm_parameter& parameter, int32_t folds) const
{
    const svm_problem& problem = mProblem.getProblem();
    if (problem.l <= 0)
        return 0.0f;
    // Regression predicts real values, which the label matching in fMeasure cannot count.
    if (parameter.svm_type == EPSILON_SVR || parameter.svm_type == NU_SVR)
        return 0.0f;
    // LIBSVM divides by the fold count and does not check the parameters
    // here: refuse what would fault inside it.
    if (folds < 2 || svm_check_parameter(&problem, &parameter) != nullptr)
        return 0.0f;
    std::vector<double> predicted(static_cast<size_t>(problem.l), 0.0);
    svm_cross_validation(&problem, &parameter, folds, predicted.data());
    // Cross-validation predicts each row with a model trained on the other folds, and the
    // predictions are scored against the row labels.
    return fMeasure(predicted.data(), problem.y, problem.l);
}

float SubClassifier::SubModel::fMeasure(const double* predicted, const double* labels, int32_t rows)
{
    int32_t tp = 0, fp = 0, fn = 0;
    for (int32_t i = 0; i < rows; ++i) {
        const double p = predicted[i];
        const bool differs = std::fabs(p - labels[i]) >= 0.001;
        // A prediction of 1 is a true positive when it matches the label and a false positive when
        // it does not; any other prediction that differs from its label counts as a false
        // negative.
        if (std::fabs(p - 1.0) < 0.001) {
            if (differs)
                ++fp;
            else
                ++tp;
        } else if (differs) {
            ++fn;
        }
    }
    const float recall = tp + fn != 0 ? static_cast<float>(tp) / static_cast<float>(tp + fn) : 0.0f;
    const float precision = tp + fp != 0 ? static_cast<float>(tp) / static_cast<float>(tp + fp) : 0.0f;
    // The F-measure on a 0 to 100 scale: tp 3, fp 1 and fn 1 give recall and precision of 0.75 and
    // a result of 75.
    if (recall + precision > 0.001f)
        return 200.0f * recall * precision / (recall + precision);
    return 0.0f;
}

SubClassifier::SubClassifier() : mTrainingLabel(0), mSubModel(zutl::String()) {}

// The integer argument is not read; the sub-model is named after the class with Local appended.
SubClassifier::SubClassifier(const zutl::String& name, int32_t)
    : mName(name), mTrainingLabel(0), mSubModel(name + "Local")
{
}

SubClassifier::~SubClassifier() {}

void SubClassifier::setModel(const SvmModel& model)
{
    mSubModel.mModel = model;
    mSubModel.mRanges = model.getFeatureRanges();
    // The node buffer is resized to the loaded model's ranges, so scaling follows this model
    // rather than any earlier initialize.
    mSubModel.mNodes.assign(mSubModel.mRanges.size() + 1, svm_node{0, 0.0});
}

bool SubClassifier::initialize(int32_t rows, const std::vector<svm_range>& ranges)
{
    return mSubModel.initialize(rows, ranges);
}

bool SubClassifier::insertTrainingElement(const std::vector<svm_node>& nodes, int32_t row)
{
    // Every row is inserted with mTrainingLabel, which both constructors set to 0.
    return mSubModel.mProblem.insertElement(nodes, row, mTrainingLabel);
}

bool SubClassifier::trainClass(const svm_parameter& parameter) { return mSubModel.trainSubModel(parameter); }

float SubClassifier::do_cross_validation(const svm_parameter& parameter, int32_t folds) const
{
    return mSubModel.do_sub_validation(parameter, folds);
}

bool SubClassifier::setResults(const ObjectFeatures& features)
{
    SubModel& m = mSubModel;
    if (predictable(m.mModel) && m.scaleFeatures(features)) {
        // The estimates fill mLastProbabilities in the model's label order, and the confidence
        // getters read them from there.
        const double label = svm_predict_probability(&m.mModel.getMachine(), m.mNodes.data(), m.mLastProbabilities);
        m.mLastLabel = static_cast<int32_t>(label);
        return true;
    }
    // No data, or inputs that cannot be scaled: the answer of a model
    // without data, never the previous object's.
    m.mLastLabel = -1;
    m.mLastProbabilities[0] = 0.0;
    m.mLastProbabilities[1] = 0.0;
    return true;
}

float SubClassifier::getPositiveConfidence() const
{
    const svm_model& machine = mSubModel.mModel.getMachine();
    if (!mSubModel.mModel.isValid() || machine.nr_class < 2)
        return 0.0f;
    const double* p = mSubModel.mLastProbabilities;
    // The estimates follow the order of the model's labels, so the positive class's probability
    // sits at index 0 when the first label is positive.
    return static_cast<float>(machine.label[0] > 0 ? p[0] : p[1]);
}

float SubClassifier::getNegativeConfidence() const
{
    const svm_model& machine = mSubModel.mModel.getMachine();
    if (!mSubModel.mModel.isValid() || machine.nr_class < 2)
        return 0.0f;
    const double* p = mSubModel.mLastProbabilities;
    return static_cast<float>(machine.label[0] > 0 ? p[1] : p[0]);
}

float SubClassifier::getWeightedConfidence() const
{
    if (!mSubModel.mModel.isValid() || mSubModel.mModel.getMachine().nr_class < 2)
        return 0.0f;
    // The result ranges from -1 to 1: positive 0.8 and negative 0.2 give 0.6.
    return getPositiveConfidence() - getNegativeConfidence();
}

float SubClassifier::getClassScore(const ObjectFeatures& features) const
{
    const SubModel& m = mSubModel;
    if (!predictable(m.mModel))
        return 0.0f;
    const svm_model& machine = m.mModel.getMachine();
    // Local buffers keep this const call away from the nodes and last results that setResults
    // stores.
    std::vector<svm_node> nodes(m.mRanges.size() + 1);
    std::vector<double> estimates(static_cast<size_t>(machine.nr_class), 0.0);
    if (!m.scaleFeatures(features, nodes.data(), nodes.size()))
        return 0.0f;
    svm_predict_probability(&machine, nodes.data(), estimates.data());
    // A one-class model is still predicted but scores 0, because it has no second estimate to
    // choose between.
    if (machine.nr_class < 2)
        return 0.0f;
    return static_cast<float>(machine.label[0] >= 1 ? estimates[0] : estimates[1]);
}
