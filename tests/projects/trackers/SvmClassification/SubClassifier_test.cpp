/*
 * Tests SubClassifier and its SubModel, whose name is the class name plus "Local". scaleFeatures
 * maps each histogram value into the model's training range and writes one svm_node per range,
 * followed by a node with index -1. setResults runs the model on those nodes and keeps the label
 * and the two probabilities, from which the positive, negative and weighted confidences are
 * derived. Other tests cover a missing model, input that cannot be scaled, deep copies and the
 * sizing of the problem and the node buffer.
 */
#include "SubClassifier.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "zu_svm_test_util.h"

namespace {

// mHistogram[0] and mHistogram[1] are the values that scaling reads for feature ids 10 and 11.
ObjectFeatures withHistogram(int32_t id10, int32_t id11 = 0)
{
    ObjectFeatures f;
    f.mHistogram[0] = id10;
    f.mHistogram[1] = id11;
    return f;
}

TEST(SubClassifier, FeaturesAreScaledIntoTheTrainingRange)
{
    SubClassifier::SubModel model("m");
    // Each range is {id, min, max} and is scaled as 2*(v - min)/(max - min) - 1. For example, 20
    // in 10..30 gives 0 and 40 gives 2, since nothing is clamped. A range whose min equals its max
    // gives 0.
    model.mRanges = {svm_range{10, 10, 30}, svm_range{11, 5, 5}};
    struct Case {
        int32_t value;
        double scaled;
    };
    const Case cases[] = {{20, 0.0}, {10, -1.0}, {30, 1.0}, {40, 2.0}, {0, -2.0}};
    for (const Case& c : cases) {
        svm_node nodes[3];
        // The buffer must hold exactly one node per range plus the terminator.
        ASSERT_TRUE(model.scaleFeatures(withHistogram(c.value, 77), nodes, 3));
        EXPECT_EQ(10, nodes[0].index);
        EXPECT_EQ(c.scaled, nodes[0].value) << c.value;
        EXPECT_EQ(11, nodes[1].index);
        EXPECT_EQ(0.0, nodes[1].value);  // min equal to max
        EXPECT_EQ(-1, nodes[2].index);
    }
}

TEST(SubClassifier, WrongNodeCountsWriteNothing)
{
    SubClassifier::SubModel model("m");
    model.mRanges = {svm_range{10, 0, 10}};
    // One range needs 2 nodes, so buffers of 1 and 3 are refused and left untouched. A null buffer
    // and a model without ranges are refused too.
    for (size_t count : {size_t(1), size_t(3)}) {
        svm_node nodes[3] = {{7, 7.0}, {7, 7.0}, {7, 7.0}};
        EXPECT_FALSE(model.scaleFeatures(withHistogram(5), nodes, count));
        for (const svm_node& n : nodes)
            EXPECT_EQ(7, n.index);
    }
    svm_node nodes[2];
    EXPECT_FALSE(model.scaleFeatures(withHistogram(5), nullptr, 2));
    SubClassifier::SubModel noRanges("n");
    EXPECT_FALSE(noRanges.scaleFeatures(withHistogram(5), nodes, 1));
}

TEST(SubClassifier, ExtremeRangesScaleWithoutOverflow)
{
    SubClassifier::SubModel model("m");
    // The span from INT_MIN to INT_MAX does not fit in an int, yet the ends still scale to exactly
    // 1 and -1. A reversed range gives 0.
    model.mRanges = {svm_range{10, INT_MIN, INT_MAX}, svm_range{11, INT_MAX, INT_MIN}};
    svm_node nodes[3];
    ASSERT_TRUE(model.scaleFeatures(withHistogram(INT_MAX, INT_MIN), nodes, 3));
    EXPECT_EQ(1.0, nodes[0].value);
    EXPECT_EQ(0.0, nodes[1].value);
    ASSERT_TRUE(model.scaleFeatures(withHistogram(INT_MIN), nodes, 3));
    EXPECT_EQ(-1.0, nodes[0].value);
}

TEST(SubClassifier, ConfidencesFollowTheModelsLabelOrder)
{
    struct Case {
        int firstLabel;
        double p;  // probability of the first label
        int label;
        float positive, negative;
    };
    // Once the model is loaded, the first label shows whose probability p is: p belongs to the
    // first label. For -1 with p = 0.2 the positive estimate is 0.8, so the label is 1. The
    // weighted confidence is positive minus negative, and the class score is the positive
    // confidence.
    const Case cases[] = {
        {1, 0.9, 1, 0.9f, 0.1f},
        {-1, 0.9, -1, 0.1f, 0.9f},  // first label -1: positive is the second estimate
        {-1, 0.2, 1, 0.8f, 0.2f},
    };
    for (const Case& c : cases) {
        SubClassifier sub("car", 1);
        sub.setModel(zutest::constantModel("carLocal", c.firstLabel, c.p));
        EXPECT_TRUE(sub.setResults(withHistogram(50)));
        EXPECT_EQ(c.label, sub.getLastLabel());
        EXPECT_NEAR(c.positive, sub.getPositiveConfidence(), 1e-5);
        EXPECT_NEAR(c.negative, sub.getNegativeConfidence(), 1e-5);
        EXPECT_NEAR(c.positive - c.negative, sub.getWeightedConfidence(), 1e-5);
        EXPECT_NEAR(c.positive, sub.getClassScore(withHistogram(50)), 1e-5);
    }
}

TEST(SubClassifier, ModelWithoutDataAnswersNegativeWithNoConfidence)
{
    SubClassifier sub("car", 1);
    // Without setModel, setResults still succeeds but answers -1 with every confidence at zero.
    EXPECT_EQ("carLocal", sub.getSubModel().mName);
    EXPECT_TRUE(sub.setResults(withHistogram(50)));
    EXPECT_EQ(-1, sub.getLastLabel());
    EXPECT_EQ(0.0f, sub.getPositiveConfidence());
    EXPECT_EQ(0.0f, sub.getNegativeConfidence());
    EXPECT_EQ(0.0f, sub.getWeightedConfidence());
    EXPECT_EQ(0.0f, sub.getClassScore(withHistogram(50)));
}

TEST(SubClassifier, UnscalableInputNeverRepeatsTheLastAnswer)
{
    SubClassifier sub("car", 1);
    sub.setModel(zutest::constantModel("carLocal", 1, 0.9));
    ASSERT_TRUE(sub.setResults(withHistogram(50)));
    ASSERT_EQ(1, sub.getLastLabel());
    // Emptying the node buffer makes scaling fail. setResults still returns true but resets the
    // label and both probabilities, so the last answer is not reported again.
    sub.mSubModel.mNodes.clear();  // a buffer that does not fit the ranges
    EXPECT_TRUE(sub.setResults(withHistogram(50)));
    EXPECT_EQ(-1, sub.getLastLabel());
    EXPECT_EQ(0.0, sub.mSubModel.mLastProbabilities[0]);
    EXPECT_EQ(0.0, sub.mSubModel.mLastProbabilities[1]);
}

TEST(SubClassifier, CopiesOwnTheirBuffersAndModel)
{
    SubClassifier a("car", 1);
    a.setModel(zutest::constantModel("carLocal", 1, 0.9));
    SubClassifier b(a);
    // A copy gets its own node buffer and its own support vectors. Self-assignment keeps the model
    // working, and reassigning a replaces only a's model.
    EXPECT_NE(a.mSubModel.mNodes.data(), b.mSubModel.mNodes.data());
    EXPECT_NE(a.mSubModel.mModel.getMachine().SV, b.mSubModel.mModel.getMachine().SV);
    SubClassifier& self = b;
    b = self;
    EXPECT_TRUE(b.setResults(withHistogram(50)));
    EXPECT_EQ(1, b.getLastLabel());
    a = SubClassifier("bus", 1);
    EXPECT_EQ("busLocal", a.mSubModel.mName);
    EXPECT_TRUE(b.mSubModel.mModel.isValid());
    EXPECT_FALSE(a.mSubModel.mModel.isValid());
}

TEST(SubClassifier, InitializeSizesTheProblemAndBuffer)
{
    SubClassifier sub("car", 1);
    const std::vector<svm_range> ranges = {{10, 0, 5}, {11, 0, 5}, {12, 0, 5}};
    // initialize sizes the problem to 7 rows of 3 features and the node buffer to 3 + 1 for the
    // terminator. setFeatureNodeMemory(9) likewise gives 10 nodes.
    EXPECT_TRUE(sub.initialize(7, ranges));
    EXPECT_EQ(7, sub.mSubModel.mProblem.getProblem().l);
    EXPECT_EQ(3, sub.mSubModel.mProblem.getFeatureCount());
    EXPECT_EQ(4u, sub.mSubModel.mNodes.size());
    sub.mSubModel.setFeatureNodeMemory(9);
    EXPECT_EQ(10u, sub.mSubModel.mNodes.size());
}

}  // namespace
