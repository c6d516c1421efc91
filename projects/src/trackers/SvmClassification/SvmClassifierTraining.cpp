// The training side of SvmClassifier: the training problems built from the
// samples, the grid search of C and gamma by cross validation, and LIBSVM's
// parameters from option texts.
#include "SvmClassifier.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>

#include "zusl_List.h"

namespace {

const int32_t kMinTrainingRows = 30;
const int32_t kFolds = 5;
// Cost and gamma exponents of the grid, outer loop cost.
const int kCostExponents[] = {-3, -1, 1, 3, 5, 7};
const int kGammaExponents[] = {3, 1, -1, -3};
// An F-measure above this ends the search; one below the minimum fails it.
const double kGoodEnough = 99.9;
const float kMinAccuracy = 10.0f;

// An svm_parameter whose weight arrays are released when it goes.
struct OwnedParameter {
    // Value-initialised, so the weight pointers start null and the first setSvmParams call has
    // nothing to release.
    OwnedParameter() : p() {}
    ~OwnedParameter() { svm_destroy_param(&p); }
    OwnedParameter(const OwnedParameter&) = delete;
    OwnedParameter& operator=(const OwnedParameter&) = delete;
    svm_parameter p;
};

// The feature list of a named sample (the first record of its features).
zusl::List<ObjectFeatures> featuresOf(const TrainingData& sample)
{
    zusl::List<ObjectFeatures> list;
    sample.features.peek(list);
    return list;
}

// printf's %g: up to 6 significant digits, no trailing zeros.
zutl::String shortNumber(double value) { return zutl::String::fromFormat("%g", value); }

}  // namespace

int32_t SvmClassifier::totalTrainingElements(const zusl::List<TrainingData>& samples) const
{
    // Samples without a class name are skipped. Distinct names are counted, and "zu-noise" counts
    // as a name here.
    std::set<zutl::String> names;
    int64_t total = 0;
    for (const TrainingData& sample : samples) {
        if (sample.className.empty())
            continue;
        names.insert(sample.className);
        total += static_cast<int64_t>(featuresOf(sample).size());
    }
    // A result of 0 is below the 30-row minimum, so setSVMStruct rejects a single-class set.
    if (names.size() < 2)
        return 0;
    return total > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                       : static_cast<int32_t>(total);
}

bool SvmClassifier::setFeatureRange(const zusl::List<TrainingData>& samples)
{
    // Ranges are only widened here, never reset, so they also keep whatever earlier calls saw.
    // Background samples widen them too.
    for (const TrainingData& sample : samples) {
        if (sample.className.empty())
            continue;
        for (const ObjectFeatures& f : featuresOf(sample))
            for (svm_range& r : mFeatureRanges) {
                const int32_t v = f.getFeatureVal(r.id);
                if (v > r.max)
                    r.max = v;
                if (v < r.min)
                    r.min = v;
            }
    }
    for (size_t k = 0; k < mFeatureRanges.size(); ++k) {
        const svm_range& r = mFeatureRanges[k];
        // The difference is taken in 64 bits because a range with nothing seen (min INT32_MAX, max
        // INT32_MIN) would overflow 32 bits. That range, or a constant one such as 3..3, triggers
        // the warning.
        if (static_cast<int64_t>(r.max) - r.min < 1)
            std::printf("Enabled Feature %d with id %d has max of %f and min of %f", static_cast<int>(k), r.id,
                        static_cast<double>(r.max), static_cast<double>(r.min));
    }
    return true;
}

bool SvmClassifier::makeTrainingElement(std::vector<svm_node>& nodes, const ObjectFeatures& features) const
{
    if (nodes.empty())
        return true;
    // Filled up to the last node or the number of ranges, whichever comes first. The terminator
    // goes right after the last filled node.
    const size_t last = nodes.size() - 1;
    size_t k = 0;
    for (; k < last && k < mFeatureRanges.size(); ++k) {
        const svm_range& r = mFeatureRanges[k];
        const float d = static_cast<float>(r.max) - static_cast<float>(r.min);
        const float v = static_cast<float>(features.getFeatureVal(r.id));
        nodes[k].index = r.id;
        // For example, range 0..200 and value 50 give 2 * 50 / 200 - 1 = -0.5. Range ends map to
        // -1 and +1, and a zero-width range gives 0.
        nodes[k].value = static_cast<double>(d) > 0.000001
                             ? static_cast<double>(2.0f * (v - static_cast<float>(r.min)) / d - 1.0f)
                             : 0.0;
    }
    nodes[k].index = -1;
    return true;
}

float SvmClassifier::getScaledFeatureVal(int32_t position, const ObjectFeatures& features) const
{
    // Positions are 1-based: position 1 reads the first range.
    if (position < 1 || static_cast<size_t>(position) > mFeatureRanges.size())
        return 0.0f;
    const svm_range& r = mFeatureRanges[static_cast<size_t>(position) - 1];
    const float d = static_cast<float>(r.max) - static_cast<float>(r.min);
    if (static_cast<double>(d) > 0.0000001) {
        const float v = static_cast<float>(features.getFeatureVal(r.id));
        return 2.0f * (v - static_cast<float>(r.min)) / d - 1.0f;
    }
    std::printf(" max: %d    min:%d\n", r.max, r.min);
    return 0.0f;
}

bool SvmClassifier::setSVMStruct(const zusl::List<TrainingData>& samples, const std::vector<int32_t>& enabledIds)
{
    // An empty id list keeps the current ranges, including what earlier calls widened them to.
    if (!enabledIds.empty())
        setEnabledFeatures(enabledIds);
    // Read after setEnabledFeatures, so every row gets one node per enabled range plus the
    // terminator.
    const size_t F = mFeatureRanges.size();
    const int32_t total = totalTrainingElements(samples);
    // Checked before the sub-classifiers are cleared, so a rejected set leaves the trained models
    // in place.
    if (total < kMinTrainingRows)
        return false;
    setFeatureRange(samples);

    mSubClassifiers.clear();
    for (const TrainingData& sample : samples) {
        // Background samples get no sub-classifier, but their rows below are still added to every
        // other class with label -1.
        if (sample.className.empty() || sample.className == kNoiseClass)
            continue;
        if (mSubClassifiers.find(sample.className) == mSubClassifiers.end())
            mSubClassifiers.emplace(sample.className, SubClassifier(sample.className, 1))
                .first->second.initialize(total, mFeatureRanges);
    }

    std::vector<svm_node> nodes(F + 1);
    // Starts at -1 so the first row is 0. Each row index is shared by all sub-classifiers.
    int32_t row = -1;
    for (const TrainingData& sample : samples) {
        if (sample.className.empty())
            continue;
        // Labels are set once per sample, before its rows are inserted: +1 in the sample's own
        // class, -1 in every other.
        for (auto& entry : mSubClassifiers)
            entry.second.mTrainingLabel = entry.first == sample.className ? 1 : -1;
        for (const ObjectFeatures& f : featuresOf(sample)) {
            ++row;
            // Each row starts from zeroed nodes before scaling.
            nodes.assign(F + 1, svm_node{0, 0.0});
            makeTrainingElement(nodes, f);
            for (auto& entry : mSubClassifiers)
                entry.second.insertTrainingElement(nodes, row);
        }
    }
    return true;
}

bool SvmClassifier::setSvmParams(svm_parameter& parameter, const zutl::String& options) const
{
    // Weight arrays from an earlier call are released before the defaults overwrite the pointers.
    svm_destroy_param(&parameter);
    parameter.svm_type = C_SVC;
    parameter.kernel_type = RBF;
    parameter.degree = 3;
    parameter.gamma = 0;
    parameter.coef0 = 0;
    parameter.cache_size = 100;
    parameter.eps = 1e-3;
    parameter.C = 1;
    parameter.nr_weight = 0;
    parameter.weight_label = nullptr;
    parameter.weight = nullptr;
    parameter.nu = 0.5;
    parameter.p = 0.1;
    parameter.shrinking = 1;
    parameter.probability = 0;

    // The pieces are read as letter and value pairs, e.g. "c", "8", "b", "1". An odd count leaves
    // a letter without a value.
    const std::vector<zutl::String> pieces = options.tokenize(" -");
    for (size_t i = 0; i < pieces.size(); i += 2) {
        if (i + 1 >= pieces.size())
            return false;
        const char* value = pieces[i + 1].c_str();
        // Both readings are made up front, and each option takes the one it needs.
        const int integer = static_cast<int>(std::strtol(value, nullptr, 10));
        const double real = std::strtod(value, nullptr);
        switch (pieces[i].c_str()[0]) {
        case 'b':
            parameter.probability = integer;
            break;
        case 'c':
            parameter.C = real;
            break;
        case 'd':
            parameter.degree = integer;
            break;
        case 'e':
            parameter.eps = real;
            break;
        case 'g':
            parameter.gamma = real;
            break;
        case 'h':
            parameter.shrinking = integer;
            break;
        case 'm':
            parameter.cache_size = real;
            break;
        case 'n':
            parameter.nu = real;
            break;
        case 'p':
            parameter.p = real;
            break;
        case 'r':
            parameter.coef0 = real;
            break;
        case 's':
            parameter.svm_type = integer;
            break;
        case 't':
            parameter.kernel_type = integer;
            break;
        // The fold count is only validated; cross validation takes its folds from the caller.
        case 'v':
            if (integer < 2) {
                std::fputs("n-fold cross validation: n must >= 2\n", stderr);
                return false;
            }
            break;
        case 'w':
            // A repeated option replaces the weights of the first.
            std::free(parameter.weight_label);
            std::free(parameter.weight);
            parameter.weight_label = static_cast<int*>(std::malloc(2 * sizeof(int)));
            parameter.weight = static_cast<double*>(std::malloc(2 * sizeof(double)));
            if (parameter.weight_label == nullptr || parameter.weight == nullptr) {
                svm_destroy_param(&parameter);
                parameter.weight_label = nullptr;
                parameter.weight = nullptr;
                parameter.nr_weight = 0;
                return false;
            }
            parameter.nr_weight = 2;
            // The positive class's cost is scaled by the value, and the negative class keeps 1.
            // With w = negatives / positives, e.g. 90 / 10 = 9, errors on the rarer positives cost
            // nine times more.
            parameter.weight_label[0] = +1;
            parameter.weight_label[1] = -1;
            parameter.weight[0] = real;
            parameter.weight[1] = 1.0;
            break;
        default:
            std::fputs("unknown option\n", stderr);
            return false;
        }
    }
    return true;
}

bool SvmClassifier::findOptimalParams(const SubClassifier& sub, float& C, float& gamma, float& accuracy, float& w,
                                      zutl::String& report) const
{
    accuracy = 0.0f;
    const SvmProblem& problem = sub.getSubModel().mProblem;
    const int32_t pos = problem.getNumPositives();
    const int32_t neg = problem.getNumNegatives();
    const char* name = sub.getName().c_str();
    report = zutl::String::fromFormat("%s model creation: Positive Samples %d, Negative Samples %d", name, pos, neg);
    if (pos == 0 || neg == 0) {
        report = zutl::String::fromFormat(
            "Need at least one training sample of each type for class %s. Positive Samples : %d, Negative Samples : "
            "%d",
            name, pos, neg);
        return false;
    }
    // The imbalance ratio passed as the positive weight, e.g. 90 negatives and 10 positives give
    // 9.
    w = static_cast<float>(neg) / static_cast<float>(pos);
    // Exponent 0 stays if no grid point succeeds, giving C = gamma = 1 with accuracy 0, which then
    // fails the minimum.
    int bestC = 0, bestG = 0;
    OwnedParameter parameter;
    bool done = false;
    for (int c : kCostExponents) {
        for (int g : kGammaExponents) {
            // Costs run from 2^-3 = 0.125 to 2^7 = 128, and gamma from 2^3 = 8 down to 2^-3 =
            // 0.125.
            const double cost = std::ldexp(1.0, c);
            const double width = std::ldexp(1.0, g);
            setSvmParams(parameter.p,
                         zutl::String::fromFormat("-c %f -b 1 -g %f -v 5 -w %f", cost, width, static_cast<double>(w)));
            // Each grid point reuses one parameter set, whose previous weight arrays setSvmParams
            // releases.
            const float a = sub.do_cross_validation(parameter.p, kFolds);
            if (a <= 0.0f) {
                report += zutl::String::fromFormat(
                    " \n%d fold cross validation failed for class %s. Cost is %f, gamma is %f, w is %f", kFolds, name,
                    cost, width, static_cast<double>(w));
                continue;
            }
            // The strict comparison keeps the earliest pair reaching the best value, so ties
            // favour lower cost and, within a cost, larger gamma.
            if (a > accuracy) {
                accuracy = a;
                bestC = c;
                bestG = g;
            }
            // An accuracy above 99.9 stops both loops at once. The remaining grid points are not
            // tried.
            if (static_cast<double>(accuracy) > kGoodEnough) {
                done = true;
                break;
            }
        }
        if (done)
            break;
    }
    C = std::ldexp(1.0f, bestC);
    gamma = std::ldexp(1.0f, bestG);
    return accuracy >= kMinAccuracy;
}

bool SvmClassifier::trainSVM(Training::Listener* listener, zutl::String& report)
{
    // Each class advances progress twice, by half its share, so after the last class progress
    // reaches 1.
    const float step = 1.0f / (2.0f * static_cast<float>(mSubClassifiers.size()));
    float progress = 0.0f;
    const int32_t F = static_cast<int32_t>(mFeatureRanges.size());
    OwnedParameter parameter;
    for (auto& entry : mSubClassifiers) {
        SubClassifier& sub = entry.second;
        // These starting values are overwritten by a successful search.
        float C = 8.0f, gamma = 1.0f, accuracy = 0.0f, w = 1.0f;
        const zutl::String text = zutl::String::fromFormat("Training %s model...", entry.first.c_str());
        if (listener != nullptr)
            listener->onTrainingProgress(text, progress, 2, 2);
        // findOptimalParams assigns report anew, so each class's logged text starts with its own
        // search results.
        if (!findOptimalParams(sub, C, gamma, accuracy, w, report))
            return false;
        // The final options drop the cross-validation option and use the searched C, gamma and
        // weight.
        const zutl::String options = zutl::String::fromFormat("-c %f -b 1 -g %f -w %f", static_cast<double>(C),
                                                              static_cast<double>(gamma), static_cast<double>(w));
        report += zutl::String("\nEnabled Features: ") + zutl::String::fromInteger(F) +
                  ", Max Accuracy: " + shortNumber(static_cast<double>(accuracy)) +
                  " best C:" + shortNumber(static_cast<double>(C)) +
                  " best G:" + shortNumber(static_cast<double>(gamma)) +
                  " Cost Positives: " + shortNumber(static_cast<double>(w)) + "\n";
        log(zutl::LOG_INFO, report);
        setSvmParams(parameter.p, options);
        progress += step;
        if (listener != nullptr)
            listener->onTrainingProgress(text, progress, 2, 2);
        // A failing class stops the loop. Classes earlier in name order keep their newly trained
        // models.
        if (!sub.trainClass(parameter.p))
            return false;
        const svm_model& machine = sub.getSubModel().mModel.getMachine();
        zutl::String classes;
        // One line per label of the trained machine, with that label's number of support vectors.
        for (int k = 0; k < machine.nr_class; ++k)
            classes += zutl::String::fromFormat("  Class %d : sv %d\n", machine.label[k], machine.nSV[k]);
        report += classes;
        log(zutl::LOG_INFO, classes);
        progress += step;
    }
    return true;
}
