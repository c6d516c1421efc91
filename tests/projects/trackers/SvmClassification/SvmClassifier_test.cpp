/*
 * Tests how SvmClassifier turns sub-classifier answers into a class. updateClassHistogram adds
 * each frame's answers to an ObjectInfo as one vote, and computeClassID picks a winner once the
 * total and the lead over the runner-up are large enough. getNormalizedConfidences rescales the
 * scores by the vote count. The ClassifierFrames fixture drives process() on staged frames of a
 * striped image; the classifier keeps one ObjectInfo per object id across calls and drops it when
 * the object ends or goes. The models come from zutest::constantModel, and each frame adds the
 * same known amount.
 */
#include "SvmClassifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "zu_record_test_util.h"
#include "zu_svm_test_util.h"

namespace {

// Builds an ObjectInfo with the given class scores and total; votes default to 3 and the record to
// known.
ObjectInfo infoWith(const std::map<std::string, double>& scores, double total, uint32_t votes = 3, bool known = true)
{
    ObjectInfo info;
    for (const auto& s : scores)
        info.classScores[s.first] = zutl::Double(s.second);
    info.total = total;
    info.votes = votes;
    info.known = known;
    return info;
}

TEST(SvmClassifier, WinnerNeedsTotalAndMargin)
{
    const SvmClassifier classifier;
    struct Case {
        std::map<std::string, double> scores;
        double total;
        const char* winner;
    };
    // A winner needs a total of at least 2 and a clear lead: 1.6 over 1.45 wins, 1.5 over 1.45
    // does not, and tied top scores give "none". "unknown" can win like any class.
    const Case cases[] = {
        {{}, 5.0, "none"},
        {{{"car", 1.99}}, 1.99, "none"},
        {{{"car", 2.0}}, 2.0, "car"},
        {{{"a", 1.5}, {"b", 1.45}}, 2.95, "none"},  // margin 0.05
        {{{"a", 1.6}, {"b", 1.45}}, 3.05, "a"},
        {{{"a", 1.5}, {"b", 1.5}}, 30.0, "none"},  // equal top scores
        {{{"a", 0.2}, {"b", 1.5}, {"c", 1.5}}, 3.2, "none"},
        {{{"car", 0.5}, {"unknown", 2.5}}, 3.0, "unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.winner, std::string(classifier.computeClassID(infoWith(c.scores, c.total)))) << c.total;
}

TEST(SvmClassifier, ConfidencesAreNormalisedOnceDecided)
{
    const SvmClassifier classifier;
    // Below a total of 2.0, or for a record not yet known, no confidences are given.
    EXPECT_TRUE(classifier.getNormalizedConfidences(infoWith({{"car", 1.99}}, 1.99)).empty());
    EXPECT_TRUE(classifier.getNormalizedConfidences(infoWith({{"car", 3.0}}, 3.0, 3, false)).empty());
    // Once decided, each score s becomes sqrt(s / votes): 2.0 over 4 votes gives sqrt(0.5), about
    // 0.707. The losing "unknown" score is kept and rescaled too.
    const auto decided = classifier.getNormalizedConfidences(infoWith({{"car", 2.0}, {"unknown", 0.7}}, 2.0, 4));
    ASSERT_EQ(2u, decided.size());
    EXPECT_DOUBLE_EQ(std::sqrt(2.0 / 4), decided["car"].getValue());
    EXPECT_DOUBLE_EQ(std::sqrt(0.7 / 4), decided["unknown"].getValue());
    // Zero votes give a confidence of 0.
    const auto noVotes = classifier.getNormalizedConfidences(infoWith({{"car", 2.0}}, 2.0, 0));
    EXPECT_EQ(0.0, noVotes["car"].getValue());
}

// Wraps a constantModel named name + "Local" into a valid "SVM" record named name.
ClassificationModel constantRecord(const char* name, int firstLabel, double p)
{
    return ClassificationModel(zutl::String("SVM"), zutl::String(name),
                               zutest::constantModel(zutl::String(name) + "Local", firstLabel, p), true);
}

TEST(SvmClassifier, VotesAddPositiveConfidencesOrTheMeanNegativeOne)
{
    SvmClassifier classifier;
    ASSERT_TRUE(classifier.setModel(constantRecord("bus", 1, 0.2)));  // answers -1 with 0.8
    ASSERT_TRUE(classifier.setModel(constantRecord("car", 1, 0.3)));  // answers -1 with 0.7
    ObjectInfo info;
    ObjectFeatures features;
    // A default Object is classified, then updateClassHistogram folds those answers into info as
    // one vote.
    classifier.classify(Object(), features);
    classifier.updateClassHistogram(info);
    EXPECT_EQ(1u, info.votes);
    ASSERT_EQ(1u, info.classScores.size());
    // Both answers are negative, so the vote adds their mean confidence, (0.8 + 0.7) / 2 = 0.75,
    // to "unknown" and to the total.
    EXPECT_NEAR(0.75, info.classScores["unknown"].getValue(), 1e-6);
    EXPECT_NEAR(0.75, info.total, 1e-6);

    // Setting "car" again replaces its model with one answering positive with 0.9.
    ASSERT_TRUE(classifier.setModel(constantRecord("car", 1, 0.9)));
    classifier.classify(Object(), features);
    classifier.updateClassHistogram(info);
    EXPECT_EQ(2u, info.votes);
    EXPECT_NEAR(0.9, info.classScores["car"].getValue(), 1e-6);
    EXPECT_EQ(0u, info.classScores.count("bus"));  // a negative answer adds nothing then
    // The total keeps the earlier 0.75 and adds 0.9, giving 1.65.
    EXPECT_NEAR(1.65, info.total, 1e-6);

    SvmClassifier none;
    ObjectInfo untouched;
    // With no models nothing is classified and no vote is counted.
    none.updateClassHistogram(untouched);
    EXPECT_EQ(0u, untouched.votes);
}

class ClassifierFrames : public ::testing::Test {
protected:
    // Each test gets a fresh 80x60 striped image, freed again in TearDown.
    void SetUp() override { zutest::paintStripes(grey, 80, 60, zuml::BoundingBox<int>(20, 15, 30, 20), true); }
    void TearDown() override { zu_free_image(&grey); }

    // Runs one frame with the object and answers the object as classified.
    Object run(SvmClassifier& classifier, const Object& object, int64_t position, bool expected = true)
    {
        // Stages image and object at the given position, then looks the object up again by id,
        // since process() labels the frame's own copy.
        zutest::stageFrame(frame, grey, object, position);
        EXPECT_EQ(expected, classifier.process(frame, false));
        const Object* out = frame.getObjects().findObject(object.mId);
        // A missing object gives a default Object.
        return out != nullptr ? *out : Object();
    }

    zu_image grey{};
    ProcessFrame frame;
};

TEST_F(ClassifierFrames, PositiveAnswersDecideTheClassOnTheThirdFrame)
{
    SvmClassifier classifier;
    ASSERT_TRUE(classifier.setModel(constantRecord("Car", 1, 0.9)));
    // Each frame adds 0.9 for Car: totals of 0.9 and 1.8 stay below 2.0, and 2.7 on the third
    // frame decides.
    const Object object = zutest::movingObject(7, zuml::BoundingBox<int>(22, 17, 26, 16));
    Object out = run(classifier, object, 100);
    EXPECT_EQ(1u, out.mClassLabels.count("none"));
    EXPECT_TRUE(out.mClassConfidences.empty());  // a new record is not known yet
    out = run(classifier, out, 200);
    EXPECT_EQ(1u, out.mClassLabels.size());
    EXPECT_TRUE(out.mClassConfidences.empty());  // total 1.8
    out = run(classifier, out, 300);
    // The label is "car", while the confidence stays keyed by the model's own name "Car".
    EXPECT_EQ(1u, out.mClassLabels.count("car"));
    ASSERT_EQ(1u, out.mClassConfidences.size());
    // sqrt(2.7 / 3) = sqrt(0.9), about 0.949.
    EXPECT_NEAR(std::sqrt(2.7 / 3), out.mClassConfidences["Car"].getValue(), 1e-5);
    EXPECT_EQ(1u, classifier.getObjectInfos().size());
}

TEST_F(ClassifierFrames, SettledObjectsKeepTheirClassWithoutNewVotes)
{
    SvmClassifier classifier;
    // With a minimum confidence set, an object can settle and stop collecting votes; the second
    // classifier, left at the default, votes on all 16 frames.
    classifier.mMinClassConfidence = 0.5;
    ASSERT_TRUE(classifier.setModel(constantRecord("car", 1, 0.9)));
    Object out = zutest::movingObject(7, zuml::BoundingBox<int>(22, 17, 26, 16));
    for (int i = 1; i <= 16; ++i)
        out = run(classifier, out, 100 * i);
    // 0.9 per frame: frame 14 starts from 11.7 and votes; frames 15 and 16
    // start from 12.6 and find the object settled.
    EXPECT_EQ(14u, classifier.getObjectInfos().at(7).votes);
    EXPECT_EQ(1u, out.mClassLabels.count("car"));
    // The confidence is still the one from the last vote, sqrt(12.6 / 14) = sqrt(0.9).
    EXPECT_NEAR(std::sqrt(12.6 / 14), out.mClassConfidences["car"].getValue(), 1e-5);

    SvmClassifier unset;
    ASSERT_TRUE(unset.setModel(constantRecord("car", 1, 0.9)));
    out = zutest::movingObject(7, zuml::BoundingBox<int>(22, 17, 26, 16));
    for (int i = 1; i <= 16; ++i)
        out = run(unset, out, 100 * i);
    EXPECT_EQ(16u, unset.getObjectInfos().at(7).votes);
}

TEST_F(ClassifierFrames, ObjectsWithoutTheirMaskAreLeftAlone)
{
    SvmClassifier classifier;
    ASSERT_TRUE(classifier.setModel(constantRecord("car", 1, 0.9)));
    Object object = zutest::movingObject(7, zuml::BoundingBox<int>(22, 17, 26, 16));
    object.mClassLabels.insert("old");
    zutest::stageFrame(frame, grey, object, 100);
    // Without the "Processed Image" mask the object is skipped: process() still succeeds, "old"
    // stays its only label and no ObjectInfo is made.
    frame.unsetImage("Processed Image");
    EXPECT_TRUE(classifier.process(frame, false));
    EXPECT_EQ(1u, frame.getObjects().findObject(7)->mClassLabels.size());
    EXPECT_TRUE(classifier.getObjectInfos().empty());

    // "Static" objects need the stationary mask, other classes are skipped.
    for (const char* cls : {"Static", "Person"}) {
        // Object 8 carries the given class and gains no label in either case.
        Object other = zutest::movingObject(8, zuml::BoundingBox<int>(22, 17, 26, 16), 2000, cls);
        zutest::stageFrame(frame, grey, other, 200);
        EXPECT_TRUE(classifier.process(frame, false));
        EXPECT_TRUE(frame.getObjects().findObject(8)->mClassLabels.empty()) << cls;
    }
}

TEST_F(ClassifierFrames, SkippedFeaturesStillRefreshTheClass)
{
    SvmClassifier classifier;
    ASSERT_TRUE(classifier.setModel(constantRecord("car", 1, 0.9)));
    // A box at 0,0 touches the image edge, so its features are skipped and no vote is counted; the
    // record still exists and the label is refreshed to "none".
    Object edge = zutest::movingObject(3, zuml::BoundingBox<int>(0, 0, 20, 20));  // at the image edge
    edge = run(classifier, edge, 100);
    EXPECT_EQ(1u, edge.mClassLabels.count("none"));
    EXPECT_EQ(0u, classifier.getObjectInfos().at(3).votes);
}

TEST_F(ClassifierFrames, ScaleSelectsTheImageAndGoneObjectsAreForgotten)
{
    SvmClassifier classifier;
    ASSERT_TRUE(classifier.setModel(constantRecord("car", 1, 0.9)));
    const Object object = zutest::movingObject(7, zuml::BoundingBox<int>(22, 17, 26, 16));
    run(classifier, object, 100);
    ASSERT_EQ(1u, classifier.getObjectInfos().size());

    zutest::stageFrame(frame, grey, object, 200);
    // Scale 0.5 asks for a "Native-Scaled" image, which the frame lacks, so process() fails and
    // keeps the record.
    frame.setScale(0.5);  // wants "Native-Scaled", which the frame lacks
    EXPECT_FALSE(classifier.process(frame, false));
    EXPECT_EQ(1u, classifier.getObjectInfos().size());

    Object nascent = object;
    // An object whose mState is 1 has its record dropped.
    nascent.mState = 1;
    run(classifier, nascent, 300);
    EXPECT_TRUE(classifier.getObjectInfos().empty());

    run(classifier, object, 400);
    // cleanObjects with an empty ObjectMap forgets every record.
    EXPECT_TRUE(classifier.cleanObjects(ObjectMap(), false));
    EXPECT_TRUE(classifier.getObjectInfos().empty());
}

TEST(SvmClassifier, ModelsAreInstalledByClassName)
{
    SvmClassifier classifier;
    // A "zu-noise" record is accepted but adds no class name.
    EXPECT_TRUE(classifier.setModel(constantRecord("zu-noise", 1, 0.9)));
    EXPECT_TRUE(classifier.getClassNames().empty());
    // A record without a name, or whose data is not an SvmModel, is refused and installs nothing.
    EXPECT_FALSE(classifier.setModel(ClassificationModel(zutl::String("SVM"))));
    const zutl::Integer notAModel(3);
    EXPECT_FALSE(classifier.setModel(ClassificationModel(zutl::String("SVM"), zutl::String("car"), {&notAModel})));
    EXPECT_TRUE(classifier.getClassNames().empty());

    ASSERT_TRUE(classifier.setModel(constantRecord("car", 1, 0.9)));
    // getModel rebuilds the record: type, name, validity, and data that peeks back into the stored
    // SvmModel.
    const ClassificationModel car = classifier.getModel("car");
    EXPECT_EQ("SVM", car.type);
    EXPECT_EQ("car", car.name);
    EXPECT_TRUE(car.valid);
    SvmModel inside;
    car.data.peek(inside);
    EXPECT_EQ("carLocal", inside.getName());

    const ClassificationModel missing = classifier.getModel("bus");
    // An unknown name gives a default ClassificationModel, compared byte for byte.
    EXPECT_EQ(zutest::binaryOf(ClassificationModel()), zutest::binaryOf(missing));

    // A record whose model holds no data gives a sub-classifier that never
    // answers positive.
    ASSERT_TRUE(classifier.setModel(
        ClassificationModel(zutl::String("SVM"), zutl::String("bus"), SvmModel("busLocal"), false)));
    // The record's valid flag of false comes back from getModel.
    EXPECT_FALSE(classifier.getModel("bus").valid);
    zusl::StringMap<zutl::Double> scores;
    // Only car answers positive, so the score map holds car's 0.9 alone.
    EXPECT_TRUE(classifier.getClassScore(ObjectFeatures(), scores));
    EXPECT_EQ(1u, scores.size());
    EXPECT_NEAR(0.9, scores["car"].getValue(), 1e-5);

    // After clearModels, getClassScore reports false and leaves the map empty.
    classifier.clearModels();
    EXPECT_FALSE(classifier.getClassScore(ObjectFeatures(), scores));
    EXPECT_TRUE(scores.empty());
}

TEST(SvmClassifier, EnabledFeaturesNeedAtLeastOneId)
{
    SvmClassifier classifier;
    ASSERT_TRUE(classifier.setEnabledFeatures({10, 11}));
    // An empty id list is refused and keeps the two ranges set before it.
    EXPECT_FALSE(classifier.setEnabledFeatures({}));
    ASSERT_EQ(2u, classifier.getFeatureRanges().size());
    // New ranges start inverted, min INT32_MAX and max INT32_MIN, until sample values narrow them.
    EXPECT_EQ(INT32_MAX, classifier.getFeatureRanges()[1].min);
    EXPECT_EQ(INT32_MIN, classifier.getFeatureRanges()[1].max);
    zusl::Set<zutl::String> names;
    names.insert("zu-noise");
    names.insert("car");
    // Built from a set of names, the classifier keeps "car" but not "zu-noise".
    EXPECT_EQ(1u, SvmClassifier(names).getClassNames().size());
}

}  // namespace
