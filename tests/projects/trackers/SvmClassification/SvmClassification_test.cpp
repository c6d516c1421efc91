/*
 * Tests the SvmClassification stage, a plugin answering the Classification, Collection, Training,
 * Schemes and VideoProcess interfaces. It holds one SVM model per class, set directly or loaded
 * from the paths in its ClassificationParams in key order. It can collect training data and train
 * one model per named class, reporting progress to a listener. It scores still grey images and, in
 * processFrame, labels tracked objects once enough votes are in. The tests check the identifiers,
 * names and defaults, collection switching, training success and refusal, parameter loading and
 * its failures, still images, and a run from a trained model file to labelled objects.
 */
#include "SvmClassification.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zu_record_test_util.h"
#include "zu_svm_test_util.h"
#include "zu_test_support.h"

namespace {

TEST(SvmClassification, InterfacesAreAnsweredInAnyCase)
{
    SvmClassification stage;
    struct Case {
        const char* iid;
        zupl::Plugin* expected;
    };
    // The identifiers are given in mixed case, so matching must ignore case. Two different
    // identifiers both lead to the Training base.
    const Case cases[] = {
        {"{ed512152-da9e-43b6-a7fe-352243634713}", static_cast<Classification*>(&stage)},
        {"{7207013E-24A7-4AC3-A04B-17623102F82D}", static_cast<Collection*>(&stage)},
        {"{f7382f53-454c-4f39-a255-4df7df5b5ee1}", static_cast<Training*>(&stage)},
        {"{d59fed8d-450f-41f4-8b0e-df1989af5fa9}", static_cast<Training*>(&stage)},
        {"{fc85e573-5ef9-4d3c-8c07-d9068ee85954}", static_cast<VideoProcess*>(&stage)},
    };
    for (const Case& c : cases) {
        zupl::Plugin* out = nullptr;
        EXPECT_TRUE(stage.supports(c.iid, &out)) << c.iid;
        EXPECT_EQ(c.expected, out) << c.iid;
    }
    // A preset pointer shows that an unknown identifier leaves the output untouched.
    zupl::Plugin* untouched = reinterpret_cast<zupl::Plugin*>(&stage);
    EXPECT_FALSE(stage.supports("{00000000-0000-0000-0000-000000000000}", &untouched));
    EXPECT_EQ(reinterpret_cast<zupl::Plugin*>(&stage), untouched);

    // Each interface on its own answers only its own identifiers.
    zupl::Plugin* out = nullptr;
    Collection& collection = stage;
    // The qualified calls skip the stage's override. The Collection base alone does not answer
    // Classification, while the Training base answers Schemes with its own pointer.
    EXPECT_FALSE(collection.Collection::supports(Classification::kInterfaceId, &out));
    Training& training = stage;
    EXPECT_TRUE(training.Training::supports(zupl::Schemes::kInterfaceId, &out));
    EXPECT_EQ(static_cast<Training*>(&stage), out);
}

TEST(SvmClassification, NamesTypesSchemesAndImages)
{
    SvmClassification stage;
    EXPECT_EQ("SvmClassification", stage.getProcessType());
    EXPECT_EQ("", stage.getProcessSubtype());
    EXPECT_EQ("SVM", stage.getModelType());
    EXPECT_EQ("SVM", stage.getCollectionType());
    EXPECT_EQ("SVM", stage.getTrainingType());
    EXPECT_EQ("", stage.getTrainingDTD());

    zusl::StringMap<zutl::Integer> schemes;
    schemes["SVM"] = zutl::Integer(7);
    // getSchemes overwrites the existing "SVM" entry with 1.
    stage.getSchemes(schemes);
    EXPECT_EQ(1, schemes["SVM"].getValue());

    zusl::StringMap<zutl::Integer> types;
    stage.getRequiredImageTypes(types);
    ASSERT_EQ(3u, types.size());
    EXPECT_EQ(3, types["Native-Scaled"].getValue());
    EXPECT_EQ(2, types["Processed Image"].getValue());
    EXPECT_EQ(2, types["Stationary Object Processed"].getValue());

    const ProcessParams defaults = stage.getDefaultParameters();
    EXPECT_EQ("SvmClassification", defaults.type);
    EXPECT_EQ("SvmClassification", defaults.name);
    EXPECT_TRUE(defaults.enabled);
    ClassificationParams read;
    zusl::MemIOStream payload(defaults.payload);
    // The default payload parses and holds no models.
    ASSERT_TRUE(read.binUnserialize(payload));
    EXPECT_TRUE(read.getModels().empty());

    // The 12 ranges cover feature ids 10 to 21: the weak count and the bins that strong pixels
    // fill.
    const std::vector<svm_range>& ranges = stage.getClassifier().getFeatureRanges();
    ASSERT_EQ(12u, ranges.size());
    EXPECT_EQ(10, ranges.front().id);
    EXPECT_EQ(21, ranges.back().id);
}

TEST(SvmClassification, OtherTrainingEntriesKeepTheirDefaults)
{
    SvmClassification stage;
    zusl::List<ClassificationModel> models;
    models.push_back(ClassificationModel(zutl::String("SVM")));
    // The training form that takes a name refuses and leaves the list as it was. retrain gives an
    // invalid model with an empty type.
    EXPECT_FALSE(stage.train(zutl::String("name"), models));
    EXPECT_EQ(1u, models.size());
    const ClassificationModel retrained = stage.retrain(ClassificationModel(zutl::String("SVM")), {});
    EXPECT_FALSE(retrained.valid);
    EXPECT_EQ("", retrained.type);
}

TEST(SvmClassification, CollectionIsSwitchedByTheStage)
{
    SvmClassification stage;
    EXPECT_TRUE(stage.queryTrainingData().empty());
    // Starting with 0 leaves background collection off. While collection is running, a second
    // start with a new flag changes nothing. Starting afresh with 0x1FF turns background
    // collection on with 24 slots, and stopping empties them.
    EXPECT_TRUE(stage.startDataCollection(0));
    EXPECT_TRUE(stage.isCollectingData());
    EXPECT_FALSE(stage.getClassifier().isCollectingBackground());
    // Already collecting: the background flag changes nothing.
    EXPECT_TRUE(stage.startDataCollection(0x100));
    EXPECT_FALSE(stage.getClassifier().isCollectingBackground());
    EXPECT_TRUE(stage.stopDataCollection());
    EXPECT_FALSE(stage.isCollectingData());

    EXPECT_TRUE(stage.startDataCollection(0x1FF));
    EXPECT_TRUE(stage.getClassifier().isCollectingBackground());
    EXPECT_EQ(24u, stage.getClassifier().getBackgroundSlots().size());
    EXPECT_TRUE(stage.stopDataCollection());
    EXPECT_FALSE(stage.getClassifier().isCollectingBackground());
    EXPECT_TRUE(stage.getClassifier().getBackgroundSlots().empty());
}

class ProgressListener : public Training::Listener {
public:
    void onTrainingProgress(const zutl::String& text, float fraction, uint32_t step, uint32_t steps) override
    {
        // Each call becomes one line, and std::to_string prints the fraction with six decimals.
        calls.push_back(text + " " + std::to_string(fraction) + " " + std::to_string(step) + "/" +
                        std::to_string(steps));
    }
    std::vector<std::string> calls;
};

TEST(SvmClassification, ProgressReachesTheListenerInTheVault)
{
    SvmClassification stage;
    // With no listener assigned, the report is dropped.
    stage.reportTrainingProgress("nobody", 0.0f, 1, 2);
    ProgressListener listener;
    ASSERT_TRUE(stage.mListener.assign(&listener, 1000));
    stage.reportTrainingProgress("Training Models...", 0.5f, 2, 2);
    ASSERT_EQ(1u, listener.calls.size());
    EXPECT_EQ("Training Models... 0.500000 2/2", listener.calls[0]);
    // The listener is destroyed before the stage, so it is detached first.
    ASSERT_TRUE(stage.mListener.assign(nullptr, 1000));
}

// A folder with model files; removed with its files.
class ModelFolder {
public:
    ModelFolder() : dir(zutest::makeTempDir()) {}
    // The files are removed first so the folder is empty when it is removed.
    ~ModelFolder()
    {
        for (const std::string& f : files)
            std::remove(f.c_str());
        std::remove(dir.c_str());
    }
    // Writes the record to a file in the folder, remembers the path for cleanup and returns it.
    std::string add(const std::string& name, const zusl::Serializable& record)
    {
        const std::string path = dir + "/" + name;
        EXPECT_TRUE(record.toFile(path.c_str()));
        files.push_back(path);
        return path;
    }
    std::string dir;
    std::vector<std::string> files;
};

// Each path gets an empty placeholder model, so setParameters has to load it from its file.
ClassificationParams pathsParams(const std::vector<std::string>& paths)
{
    ClassificationParams params(zutl::String("SvmClassification"), true);
    for (const std::string& path : paths)
        params.setModel(path, ClassificationModel(zutl::String()));
    return params;
}

// A valid SVM record whose inner model is named name + "Local", with first label 1 and probability
// p.
ClassificationModel constantRecord(const char* name, double p)
{
    return ClassificationModel(zutl::String("SVM"), zutl::String(name),
                               zutest::constantModel(zutl::String(name) + "Local", 1, p), true);
}

void addSample(zusl::List<TrainingData>& samples, const char* className, const zusl::List<ObjectFeatures>& list)
{
    samples.push_back(zutest::trainingSample(className, list));
}

// Two classes far apart in every feature, some background and an unnamed
// sample: separable at the first grid point, so the search stops there.
zusl::List<TrainingData> separableSamples()
{
    zusl::List<TrainingData> samples;
    // The second argument of spreadRecords is the row count, so car and person get 20 rows each,
    // while zu-noise and the unnamed class get 10 each.
    addSample(samples, "car", zutest::spreadRecords(80, 10, 0));
    addSample(samples, "person", zutest::spreadRecords(10, 10, 1));
    addSample(samples, "car", zutest::spreadRecords(80, 10, 2));
    addSample(samples, "zu-noise", zutest::spreadRecords(45, 10, 3));
    addSample(samples, "", zutest::spreadRecords(45, 10, 4));
    addSample(samples, "person", zutest::spreadRecords(10, 10, 5));
    return samples;
}

TEST(SvmClassification, TrainsOneModelPerClassThatKnowsItsRows)
{
    zutest::MemoryLogger logger;
    SvmClassification stage;
    stage.setLogger(&logger);
    ProgressListener listener;
    ASSERT_TRUE(stage.setTrainingListener(&listener));
    const zusl::List<TrainingData> samples = separableSamples();
    zusl::List<ClassificationModel> models;
    models.push_back(ClassificationModel(zutl::String("SVM")));
    // The C random seed is fixed before training so that runs repeat.
    std::srand(11);
    ASSERT_TRUE(stage.train(samples, models));
    ASSERT_TRUE(stage.setTrainingListener(nullptr));

    // Step 1 sets the global features and step 2 trains the models. Each of the two classes
    // reports twice within its half of the fraction: car at 0 and 0.25, person at 0.5 and 0.75.
    const std::vector<std::string> progress = {
        "Setting global features... 0.000000 1/2",  "Training Models... 0.000000 2/2",
        "Training car model... 0.000000 2/2",       "Training car model... 0.250000 2/2",
        "Training person model... 0.500000 2/2",    "Training person model... 0.750000 2/2",
        "Models successfuly trained. 1.000000 2/2",
    };
    EXPECT_EQ(progress, listener.calls);

    // The placeholder is replaced by one model per named class, car then person. Neither zu-noise
    // nor the unnamed sample gets a model.
    ASSERT_EQ(2u, models.size());
    const char* names[] = {"car", "person"};
    SvmClassifier check;
    auto model = models.begin();
    for (const char* name : names) {
        EXPECT_EQ(name, model->name);
        EXPECT_EQ("SVM", model->type);
        EXPECT_TRUE(model->valid) << name;
        SvmModel inside;
        model->data.peek(inside);
        EXPECT_EQ(zutl::String(name) + "Local", inside.getName());
        EXPECT_EQ(12, inside.getFeatureCount());
        ASSERT_TRUE(check.setModel(*model));
        ++model;
    }

    // Each class's model answers positive on its own rows and negative on
    // the others'.
    for (const TrainingData& s : samples) {
        zusl::List<ObjectFeatures> rows;
        s.features.peek(rows);
        for (const ObjectFeatures& f : rows) {
            zusl::StringMap<zutl::Double> scores;
            // getClassScore fills one score per loaded class. Only a row's own class may score
            // above 0.5.
            ASSERT_TRUE(check.getClassScore(f, scores));
            for (const char* name : names) {
                const bool own = s.className == name;
                EXPECT_EQ(own, scores[name].getValue() > 0.5) << name << " on " << s.className;
            }
        }
    }

    // The report of each class: its rows, the first grid point scoring 100
    // (exact support-vector counts differ between machines).
    EXPECT_EQ(1u, logger.count("car model creation: Positive Samples 20, Negative Samples 30"));
    EXPECT_EQ(1u, logger.count("person model creation: Positive Samples 20, Negative Samples 30"));
    EXPECT_EQ(2u,
              logger.count("\nEnabled Features: 12, Max Accuracy: 100 best C:0.125 best G:8 Cost Positives: 1.5\n"));
    EXPECT_EQ(0u, logger.count("cross validation failed"));
    size_t classLines = 0;
    for (const std::string& line : logger.lines())
        if (line.find("  Class 1 : sv ") != std::string::npos && line.find("  Class -1 : sv ") != std::string::npos)
            ++classLines;
    EXPECT_EQ(2u, classLines);  // logged on their own once the class is trained
    EXPECT_EQ(0u, stage.getClassNames().count("zu-noise"));
}

TEST(SvmClassification, TooFewSamplesAreRefusedAfterOneReport)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int>> samples;
    };
    // Each case must be refused: no rows, 29 rows over two classes, one class only, background
    // only, or unnamed rows beside a single class.
    const Case cases[] = {
        {"none", {}},
        {"29 rows", {{"car", 15}, {"bus", 14}}},
        {"one class", {{"car", 40}}},
        {"background alone", {{"zu-noise", 40}}},
        {"unnamed", {{"", 40}, {"car", 10}}},
    };
    for (const Case& c : cases) {
        SvmClassification stage;
        ASSERT_TRUE(stage.setModel(constantRecord("old", 0.9)));
        ProgressListener listener;
        ASSERT_TRUE(stage.setTrainingListener(&listener));
        zusl::List<TrainingData> samples;
        int seed = 0;
        for (const auto& s : c.samples)
            addSample(samples, s.first, zutest::spreadRecords(10, s.second, seed++));
        zusl::List<ClassificationModel> models;
        models.push_back(ClassificationModel(zutl::String("SVM")));
        // A refusal empties the output list after only the first progress report and keeps the
        // previously set "old" model.
        EXPECT_FALSE(stage.train(samples, models)) << c.what;
        EXPECT_TRUE(models.empty()) << c.what;
        EXPECT_EQ(std::vector<std::string>{"Setting global features... 0.000000 1/2"}, listener.calls) << c.what;
        EXPECT_EQ(1u, stage.getClassNames().count("old")) << c.what;
    }
}

TEST(SvmClassification, FailedTrainingReportsTheError)
{
    // "auto" sorts first and has no row: its search cannot start.
    zusl::List<TrainingData> samples = separableSamples();
    addSample(samples, "auto", zusl::List<ObjectFeatures>());
    SvmClassification stage;
    ProgressListener listener;
    ASSERT_TRUE(stage.setTrainingListener(&listener));
    zusl::List<ClassificationModel> models;
    EXPECT_FALSE(stage.train(samples, models));
    EXPECT_TRUE(models.empty());
    // The 50 negatives for "auto" are 20 car, 20 person and 10 zu-noise rows. The failure is
    // reported as a fourth call with the fraction -1 and the steps 0/0, and no models are
    // returned.
    ASSERT_EQ(4u, listener.calls.size());
    EXPECT_EQ("Training auto model... 0.000000 2/2", listener.calls[2]);
    EXPECT_EQ(
        "Error: Need at least one training sample of each type for class auto. Positive Samples : 0, "
        "Negative Samples : 50 -1.000000 0/0",
        listener.calls[3]);
}

TEST(SvmClassification, ParametersLoadModelFilesInKeyOrder)
{
    ModelFolder folder;
    const std::string bus = folder.add("a_bus.bin", constantRecord("bus", 0.9));
    const std::string car = folder.add("b_car.bin", constantRecord("car", 0.9));
    const std::string notValid = folder.add("c_invalid.bin", ClassificationModel(zutl::String("SVM")));
    const std::string missing = folder.dir + "/b_absent.bin";
    zutest::MemoryLogger logger;
    SvmClassification stage;
    stage.setLogger(&logger);

    // The paths are loaded in key order whatever order they are given in. An empty path set clears
    // the classes.
    ASSERT_TRUE(stage.setParameters(ProcessParams(pathsParams({car, bus}))));
    EXPECT_EQ(2u, stage.getClassNames().size());
    EXPECT_TRUE(stage.setParameters(ProcessParams(pathsParams({}))));
    EXPECT_TRUE(stage.getClassNames().empty());

    struct Case {
        std::vector<std::string> paths;
        std::string failing;
        size_t kept;  // classes loaded before the failure
    };
    // b_absent sorts between a_bus and b_car, so only bus is loaded before the failure. c_invalid
    // sorts last, after two loaded classes. Each failure is logged once, with two spaces after the
    // colon, and named by refusedModel.
    const Case cases[] = {
        {{bus, missing, car}, missing, 1},
        {{bus, car, notValid}, notValid, 2},
        {{folder.dir + "/../" + "nothing.bin"}, folder.dir + "/../nothing.bin", 0},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(stage.setParameters(ProcessParams(pathsParams(c.paths))));
        EXPECT_EQ(c.kept, stage.getClassNames().size()) << c.failing;
        EXPECT_EQ(1u, logger.count("Loading model:  " + c.failing)) << c.failing;
        EXPECT_EQ(1u, logger.count("Unable to load classification model:  " + c.failing)) << c.failing;
        EXPECT_EQ(c.failing, stage.refusedModel());
    }
    // A successful load clears refusedModel.
    ASSERT_TRUE(stage.setParameters(ProcessParams(pathsParams({bus}))));
    EXPECT_EQ("", stage.refusedModel());
}

TEST(SvmClassification, ModelsGivenInTheParametersAreSetDirectly)
{
    zutest::MemoryLogger logger;
    SvmClassification stage;
    stage.setLogger(&logger);
    ClassificationParams params(zutl::String("SvmClassification"), true);
    // A key holding a full record is set directly and read from no file.
    params.setModel("car", constantRecord("car", 0.9));
    ASSERT_TRUE(stage.setParameters(ProcessParams(params)));
    EXPECT_EQ(1u, stage.getClassNames().count("car"));

    const zutl::Integer notAModel(1);
    // The record's data is an Integer, not a model. Setting it fails, is logged, and leaves the
    // stage with no classes, including the "car" that was already loaded.
    params.setModel("broken", ClassificationModel(zutl::String("SVM"), zutl::String("broken"), {&notAModel}));
    EXPECT_FALSE(stage.setParameters(ProcessParams(params)));
    EXPECT_EQ(1u, logger.count("Unable to set classification model:  broken"));
    EXPECT_EQ("broken", stage.refusedModel());
    EXPECT_TRUE(stage.getClassNames().empty());  // "broken" comes before "car"
    params.removeModel("broken");
    ASSERT_TRUE(stage.setParameters(ProcessParams(params)));

    // Without a class payload the null XML reader finds nothing: refused,
    // nothing logged, models unchanged.
    ProcessParams plain;
    plain.type = "SvmClassification";
    plain.xml = "<ModelPaths/>";
    // The line count is taken so the test can show that nothing was logged.
    const size_t lines = logger.lines().size();
    EXPECT_FALSE(stage.setParameters(plain));
    EXPECT_EQ(lines, logger.lines().size());
    ProcessParams wrongPayload;
    // A payload holding only an Integer is refused, and the "car" model stays.
    wrongPayload.payload << zutl::Integer(3);
    EXPECT_FALSE(stage.setParameters(wrongPayload));
    EXPECT_EQ(1u, stage.getClassNames().count("car"));
}

TEST(SvmClassification, StillImagesAreScoredWhenTheyHaveAGreyForm)
{
    SvmClassification stage;
    ASSERT_TRUE(stage.setModel(constantRecord("car", 0.9)));
    zusl::StringMap<zutl::Double> scores;
    scores["stale"] = zutl::Double(1.0);
    zuil::MultiImage colour(zuil::MultiImage::FlatRGB);
    // A colour image with no grey form answers false and clears the stale score.
    EXPECT_FALSE(stage.testImage(colour, scores));
    EXPECT_TRUE(scores.empty());

    zu_image grey{};
    zutest::paintStripes(grey, 30, 20, zuml::BoundingBox<int>(0, 0, 30, 20), true);
    zuil::MultiImage image(zuil::MultiImage::FlatGray);
    image = grey;
    // The constant model gives 0.9 for the whole grey image.
    ASSERT_TRUE(stage.testImage(image, scores));
    EXPECT_NEAR(0.9, scores["car"].getValue(), 1e-5);

    zu_image zeros{};
    zu_resize_image(&zeros, 30, 20, 1, 0);
    zuil::MultiImage mask(zuil::MultiImage::FlatGray);
    mask = zeros;
    // An all-zero mask of the same size still gives one score. A mask one pixel wider is refused.
    ASSERT_TRUE(stage.testImage(image, mask, scores));
    EXPECT_EQ(1u, scores.size());
    zu_resize_image(&zeros, 31, 20, 1, 0);
    mask = zeros;
    EXPECT_FALSE(stage.testImage(image, mask, scores));
    zu_free_image(&grey);
    zu_free_image(&zeros);

    SvmClassification empty;
    // A stage without models cannot score.
    EXPECT_FALSE(empty.testImage(image, scores));
}

// The pipeline's road: a model trained by LIBSVM, stored as a model file,
// loaded from its path through a plain ProcessParams copy, then tracked
// objects classified frame by frame.
TEST(SvmClassification, TrainedModelClassifiesTrackedObjectsEndToEnd)
{
    std::vector<svm_range> ranges;
    // trainStripeModel also returns the feature ranges it trained with.
    const SvmModel trained = zutest::trainStripeModel("VehicleLocal", ranges);
    ModelFolder folder;
    const std::string path =
        folder.add("vehicle.bin", ClassificationModel(zutl::String("SVM"), zutl::String("Vehicle"), trained, true));

    zutest::MemoryLogger logger;
    SvmClassification stage;
    stage.setLogger(&logger);
    ASSERT_TRUE(stage.setParameters(ProcessParams(pathsParams({path}))));
    stage.enable(true);
    EXPECT_EQ(1u, logger.count("Loading model:  " + path));
    ASSERT_EQ(1u, stage.getClassNames().count("Vehicle"));

    struct Case {
        bool vertical;
        const char* cls;
    };
    // Vertical stripes must give the label "vehicle" and horizontal ones "unknown". The scores are
    // keyed "Vehicle" and "unknown".
    const Case cases[] = {{true, "vehicle"}, {false, "unknown"}};
    for (const Case& c : cases) {
        zu_image grey{};
        zutest::paintStripes(grey, 96, 72, zuml::BoundingBox<int>(20, 16, 40, 30), c.vertical);
        // The box sits inside the painted stripe area, from (23, 19) to (57, 43), within (20, 16)
        // to (60, 46).
        Object object = zutest::movingObject(11, zuml::BoundingBox<int>(23, 19, 34, 24));
        ProcessFrame frame;
        bool decided = false;
        // Up to six frames, 100 apart, are fed in. The label stays "none" until the object's total
        // reaches 2. After that, the confidence must equal the square root of the class score
        // divided by the votes.
        for (int i = 1; i <= 6 && !decided; ++i) {
            zutest::stageFrame(frame, grey, object, 100 * i);
            ASSERT_TRUE(stage.processFrame(frame));
            // The object is read back from the frame so that the stage's labels carry into the
            // next frame.
            object = *frame.getObjects().findObject(11);
            const ObjectInfo& info = stage.getClassifier().getObjectInfos().at(11);
            decided = info.total >= 2.0;
            if (!decided) {
                EXPECT_EQ(zusl::Set<zutl::String>({zutl::String("none")}), object.mClassLabels);
                continue;
            }
            EXPECT_EQ(1u, object.mClassLabels.count(c.cls)) << c.cls;
            const zutl::String key = c.vertical ? "Vehicle" : "unknown";
            const double score = info.classScores[key].getValue();
            EXPECT_DOUBLE_EQ(std::sqrt(score / info.votes), object.mClassConfidences[key].getValue());
        }
        EXPECT_TRUE(decided) << c.cls;
        // resetProcess drops the per-object infos, so the next case starts with no votes.
        stage.resetProcess();
        EXPECT_TRUE(stage.getClassifier().getObjectInfos().empty());
        zu_free_image(&grey);
    }
}

}  // namespace
