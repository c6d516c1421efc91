/*
 * Exercises SvmClassifier training. setSVMStruct turns named TrainingData samples into one
 * SvmProblem per class and scales each enabled feature over the samples' own range. When it has
 * too few rows or names, it leaves the installed models in place. setSvmParams parses option text
 * into an svm_parameter, SubModel::fMeasure scores predictions of the positive class, and
 * SubClassifier refuses to train or cross-validate on parameters it cannot use. Results are
 * checked through the classifier's getters rather than by inspecting trained machines.
 */
#include "SvmClassifier.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "zu_svm_test_util.h"

namespace {

// Twelve feature ids, 10 through 21, enabled for the samples made by zutest::spreadRecords.
const std::vector<int32_t> kIds = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};

TEST(SvmClassifierTraining, ProblemsNeedThirtyRowsOfTwoNames)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int>> samples;  // class name, records
        bool built;
    };
    // The boundary is 30 named rows over at least two names: 30 build and 29 do not. "zu-noise"
    // rows count towards the rows but never form a class of their own, and rows with an empty name
    // count towards nothing.
    const Case cases[] = {
        {"29 rows", {{"car", 15}, {"bus", 14}}, false},
        {"30 rows", {{"car", 15}, {"bus", 15}}, true},
        {"one class", {{"car", 20}, {"car", 20}}, false},
        {"background alone", {{"zu-noise", 40}}, false},
        {"unnamed rows do not count", {{"car", 15}, {"", 20}, {"bus", 14}}, false},
        {"one class and background", {{"car", 15}, {"zu-noise", 15}}, true},
    };
    for (const Case& c : cases) {
        SvmClassifier classifier;
        // A prior model named "old" shows whether a build replaced the installed models (old gone)
        // or left them alone (old still there).
        ASSERT_TRUE(classifier.setModel(ClassificationModel(zutl::String("SVM"), zutl::String("old"),
                                                            zutest::constantModel("oldLocal", 1, 0.9), true)));
        zusl::List<TrainingData> samples;
        int named = 0;
        for (const auto& s : c.samples) {
            samples.push_back(zutest::trainingSample(s.first, zutest::spreadRecords(10, s.second)));
            // Every row with a non-empty name, background included, lands in each class's problem,
            // so "one class and background" gives 30 rows, 15 of them positive.
            named += *s.first != '\0' ? s.second : 0;
        }
        EXPECT_EQ(c.built, classifier.setSVMStruct(samples, kIds)) << c.what;
        if (!c.built) {
            EXPECT_EQ(1u, classifier.getClassNames().count("old")) << c.what;
            continue;
        }
        EXPECT_EQ(0u, classifier.getClassNames().count("old")) << c.what;
        EXPECT_EQ(0u, classifier.getClassNames().count("zu-noise")) << c.what;
        // Each sub-classifier sees all named rows: its own 15 as positives and the rest as
        // negatives, e.g. 30 - 15 = 15 for car against bus.
        for (const auto& entry : classifier.getSubClassifiers()) {
            const SvmProblem& problem = entry.second.getSubModel().mProblem;
            EXPECT_EQ(named, problem.getProblem().l) << c.what;
            EXPECT_EQ(15, problem.getNumPositives()) << c.what << " " << entry.first;
            EXPECT_EQ(named - 15, problem.getNumNegatives()) << c.what << " " << entry.first;
        }
    }
}

TEST(SvmClassifierTraining, RowsAreScaledOverTheSamplesRanges)
{
    // Feature 10 spans 20..40 over the samples, feature 11 never changes.
    zusl::List<ObjectFeatures> low(15), high(15);
    // Histogram position 0 carries feature 10 and position 1 feature 11, in the order of the ids
    // passed to setSVMStruct.
    for (ObjectFeatures& f : low) {
        f.mHistogram[0] = 20;
        f.mHistogram[1] = 5;
    }
    for (ObjectFeatures& f : high) {
        f.mHistogram[0] = 40;
        f.mHistogram[1] = 5;
    }
    // One "b" row at 30 sits midway between 20 and 40.
    high.front().mHistogram[0] = 30;
    zusl::List<TrainingData> samples;
    samples.push_back(zutest::trainingSample("a", low));
    samples.push_back(zutest::trainingSample("b", high));

    SvmClassifier classifier;
    testing::internal::CaptureStdout();
    // Feature 11 is 5 in every row, so its range has no width: a warning names it (counted from
    // zero) and its scaled values come out 0.
    ASSERT_TRUE(classifier.setSVMStruct(samples, {10, 11}));
    const std::string warning = testing::internal::GetCapturedStdout();
    EXPECT_EQ("Enabled Feature 1 with id 11 has max of 5.000000 and min of 5.000000", warning);
    ASSERT_EQ(2u, classifier.getFeatureRanges().size());
    EXPECT_EQ(20, classifier.getFeatureRanges()[0].min);
    EXPECT_EQ(40, classifier.getFeatureRanges()[0].max);

    // Row 15 is the first of "b": feature 10 at 30 scales to 0.
    const svm_problem& problem = classifier.getSubClassifiers().at("a").getSubModel().mProblem.getProblem();
    struct Case {
        int row;
        double label;
        double feature10;
    };
    // Rows keep sample order: 0-14 are "a", labelled +1 in a's problem, and 15-29 are "b",
    // labelled -1. Feature 10 maps by 2*(v - 20)/(40 - 20) - 1, so 20 gives -1, 30 gives 0 and 40
    // gives 1.
    const Case cases[] = {{0, 1.0, -1.0}, {14, 1.0, -1.0}, {15, -1.0, 0.0}, {29, -1.0, 1.0}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.label, problem.y[c.row]) << c.row;
        EXPECT_EQ(10, problem.x[c.row][0].index);
        EXPECT_EQ(c.feature10, problem.x[c.row][0].value) << c.row;
        EXPECT_EQ(11, problem.x[c.row][1].index);
        EXPECT_EQ(0.0, problem.x[c.row][1].value) << c.row;
        // Each row ends with a node of index -1 after its two features.
        EXPECT_EQ(-1, problem.x[c.row][2].index);
    }
    // In b's own problem the same first row, an "a" row, is a negative.
    EXPECT_EQ(-1.0, classifier.getSubClassifiers().at("b").getSubModel().mProblem.getProblem().y[0]);

    // The scaled value of a position's own feature; nothing outside.
    ObjectFeatures f;
    f.mHistogram[0] = 35;
    struct Position {
        int32_t position;
        float scaled;
    };
    // Positions count from 1: position 1 takes feature 10's range, so 35 gives 2*(35 - 20)/20 - 1
    // = 0.5. Positions 0, 3 and -1 lie outside the two ranges and give 0.
    const Position positions[] = {{1, 0.5f}, {0, 0.0f}, {3, 0.0f}, {-1, 0.0f}};
    for (const Position& p : positions)
        EXPECT_EQ(p.scaled, classifier.getScaledFeatureVal(p.position, f)) << p.position;
    testing::internal::CaptureStdout();
    // Position 2 is feature 11, whose min and max are both 5: the value is 0 and the range is
    // printed instead.
    EXPECT_EQ(0.0f, classifier.getScaledFeatureVal(2, f));
    EXPECT_EQ(" max: 5    min:5\n", testing::internal::GetCapturedStdout());
}

TEST(SvmClassifierTraining, FeatureListsOfAnotherTypeRaise)
{
    zusl::List<TrainingData> samples;
    samples.push_back(zutest::trainingSample("car", zutest::spreadRecords(10, 20)));
    const zutl::Integer notAList(3);
    // The second sample wraps an Integer where a list of ObjectFeatures is read, so the peek()
    // type error escapes setSVMStruct.
    samples.push_back(TrainingData(&notAList, 0, "bus"));
    SvmClassifier classifier;
    try {
        classifier.setSVMStruct(samples, kIds);
        ADD_FAILURE() << "nothing raised";
    } catch (const zutl::Exception& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("peek() - type mismatch"));
    }
}

TEST(SvmClassifierTraining, OptionTextsFillTheParameters)
{
    const SvmClassifier classifier;
    svm_parameter p{};
    // Options missing from the text take defaults: C-SVC with an RBF kernel, cache 100 and eps
    // 0.001. A single -w value gives two weights: the value for label 1 and 1.0 for label -1.
    ASSERT_TRUE(classifier.setSvmParams(p, "-c 0.125000 -b 1 -g 8.000000 -v 5 -w 3.000000"));
    EXPECT_EQ(C_SVC, p.svm_type);
    EXPECT_EQ(RBF, p.kernel_type);
    EXPECT_EQ(0.125, p.C);
    EXPECT_EQ(8.0, p.gamma);
    EXPECT_EQ(1, p.probability);
    EXPECT_EQ(100.0, p.cache_size);
    EXPECT_EQ(0.001, p.eps);
    ASSERT_EQ(2, p.nr_weight);
    EXPECT_EQ(1, p.weight_label[0]);
    EXPECT_EQ(-1, p.weight_label[1]);
    EXPECT_EQ(3.0, p.weight[0]);
    EXPECT_EQ(1.0, p.weight[1]);

    // Every call starts from the defaults and releases the weights it held
    // (the sanitizer's leak check sees the rest).
    ASSERT_TRUE(classifier.setSvmParams(p, "-s 1 -t 0 -d 2 -e 0.5 -h 0 -m 40 -n 0.25 -p 0.3 -r 2 -w 1 -w 2"));
    // A later call starts from the defaults again, so C and probability fall back to 1 and 0; of
    // two -w options the last one, 2, wins.
    EXPECT_EQ(1, p.svm_type);
    EXPECT_EQ(0, p.kernel_type);
    EXPECT_EQ(2, p.degree);
    EXPECT_EQ(0.5, p.eps);
    EXPECT_EQ(0, p.shrinking);
    EXPECT_EQ(40.0, p.cache_size);
    EXPECT_EQ(0.25, p.nu);
    EXPECT_EQ(0.3, p.p);
    EXPECT_EQ(2.0, p.coef0);
    EXPECT_EQ(1.0, p.C);
    EXPECT_EQ(0, p.probability);
    EXPECT_EQ(2.0, p.weight[0]);
    // Text without -w leaves nr_weight 0 and a null weight array.
    ASSERT_TRUE(classifier.setSvmParams(p, ""));
    EXPECT_EQ(0, p.nr_weight);
    EXPECT_EQ(nullptr, p.weight);

    struct Case {
        const char* options;
        const char* message;
    };
    // Refusals return false with a message on stderr; a trailing option with no value is refused
    // silently.
    const Case refused[] = {
        {"-c 1 -x 2", "unknown option\n"},
        {"-v 1", "n-fold cross validation: n must >= 2\n"},
        {"-c", ""},
    };
    for (const Case& c : refused) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(classifier.setSvmParams(p, c.options)) << c.options;
        EXPECT_EQ(c.message, testing::internal::GetCapturedStderr()) << c.options;
    }
    // Releases whatever weight arrays p holds after the last call.
    svm_destroy_param(&p);
}

TEST(SvmClassifierTraining, FMeasureOfThePositiveClass)
{
    struct Case {
        const char* what;
        std::vector<double> predicted;
        std::vector<double> labels;
        float expected;
    };
    const std::vector<double> tenPositivesFourNegatives = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1, -1};
    // First case: 8 of 10 positives found and 4 negatives called positive give recall 8/10 and
    // precision 8/12. F = 100 * 2PR/(P + R), about 72.7.
    const Case cases[] = {
        {"8 of 10 found, 4 false alarms",
         {1, 1, 1, 1, 1, 1, 1, 1, -1, -1, 1, 1, 1, 1},
         tenPositivesFourNegatives,
         200.0f * 0.8f * (8.0f / 12.0f) / (0.8f + 8.0f / 12.0f)},
        {"none predicted positive", {-1, -1, -1, -1}, {1, 1, -1, -1}, 0.0f},
        {"all right", {1.0005, -1, -1}, {1, -1, -1}, 100.0f},
        {"no positive row", {-1, -1}, {-1, -1}, 0.0f},
    };
    // A prediction of 1.0005 still matches label 1; no positive prediction, or no positive row,
    // scores 0.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.expected, SubClassifier::SubModel::fMeasure(c.predicted.data(), c.labels.data(),
                                                                      static_cast<int32_t>(c.labels.size())))
            << c.what;
    EXPECT_NEAR(72.7f, SubClassifier::SubModel::fMeasure(cases[0].predicted.data(), cases[0].labels.data(), 14), 0.05f);
}

TEST(SvmClassifierTraining, RefusedParametersTrainNothing)
{
    zusl::List<TrainingData> samples;
    samples.push_back(zutest::trainingSample("car", zutest::spreadRecords(10, 15)));
    samples.push_back(zutest::trainingSample("bus", zutest::spreadRecords(60, 15)));
    SvmClassifier classifier;
    ASSERT_TRUE(classifier.setSVMStruct(samples, kIds));
    // A separate SubClassifier value taken from car's, trained and cross-validated on its own.
    SubClassifier sub = classifier.getSubClassifiers().at("car");
    svm_parameter p{};
    ASSERT_TRUE(classifier.setSvmParams(p, "-c 8 -b 1 -g 0.5"));
    // A negative C fails parameter checking: trainClass returns false, prints the message and
    // leaves the model invalid.
    p.C = -1.0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(sub.trainClass(p));
    EXPECT_EQ("Error: C <= 0\n", testing::internal::GetCapturedStderr());
    EXPECT_FALSE(sub.getSubModel().mModel.isValid());

    // Cross validation scores 0 where LIBSVM would not run soundly.
    EXPECT_EQ(0.0f, sub.do_cross_validation(p, 5));
    p.C = 8.0;
    // With C valid again, refusal comes from one fold, from a regression machine type, and from a
    // freshly built sub-classifier.
    EXPECT_EQ(0.0f, sub.do_cross_validation(p, 1));
    svm_parameter regression = p;
    regression.svm_type = EPSILON_SVR;
    EXPECT_EQ(0.0f, sub.do_cross_validation(regression, 5));
    EXPECT_EQ(0.0f, SubClassifier("empty", 1).do_cross_validation(p, 5));
    svm_destroy_param(&p);
}

}  // namespace
