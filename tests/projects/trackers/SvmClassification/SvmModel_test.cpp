/*
 * Tests the binary form of SvmModel and the row storage of SvmProblem. Models are written with
 * binaryOf and read back with readFrom. The constant model gives a small form whose fields sit at
 * the offsets listed below, so single fields can be altered to probe the reader. Each read must
 * either take the whole form or raise, and a refused read leaves the model as it was. Copies and
 * assignments of models and problems must own separate arrays.
 */
#include "SvmModel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "SubClassifier.h"
#include "SvmProblem.h"
#include "zu_record_test_util.h"
#include "zu_svm_test_util.h"
#include "zu_test_support.h"
#include "zusl_ByteOrder.h"

namespace {

using zutest::binaryOf;
using zutest::readFrom;

// Offsets in the form of zutest::constantModel("m", ...) with one range.
enum Offset : size_t {
    // A single byte comes first, so the 4-byte fields that follow start at odd offsets.
    kValid = 0,
    kF = 1,
    kW = 5,
    kP = 9,
    kK = 13,
    kL = 17,
    kRangeId = 27,
    kRangeMin = 31,
    kRangeMax = 35,
    kMachine = 39,
    kKernel = 43,
    kGamma = 51,
    kNode0Index = 135,
    kNode0Value = 139,
    kTerminator = 147,
    kCoef = 159,
    kRho = 167,
    kProbA = 175,
    kSVCount0 = 199,
    kSVCount1 = 203,
    // kLength is the size of the whole constant form, 211 bytes.
    kLength = 211
};

// The form of a two-class constant machine named "m", the base for every altered form below.
std::vector<uint8_t> constantForm() { return binaryOf(zutest::constantModel("m", 1, 0.5)); }

TEST(SvmModel, NamedModelWritesTheEmptyForm)
{
    const SvmModel model("carLocal");
    const std::vector<uint8_t> bytes = binaryOf(model);
    // A model with only a name writes 110 bytes, starting with a 0 byte at kValid.
    EXPECT_EQ(102u + 8u, bytes.size());
    EXPECT_EQ(bytes.size(), model.getBinLength());
    EXPECT_EQ(0, bytes[0]);
    // The bytes must also match a stored golden file, so any change to the layout shows here.
    ZU_EXPECT_GOLDEN("SvmModel_named.bin", bytes);
    SvmModel read;
    EXPECT_EQ(bytes.size(), readFrom(read, bytes));
    EXPECT_FALSE(read.isValid());
    EXPECT_EQ("carLocal", read.getName());
    // Reading back and writing again gives the same bytes.
    EXPECT_EQ(bytes, binaryOf(read));
}

TEST(SvmModel, HandMadeMachineHasTheDocumentedLayout)
{
    const std::vector<uint8_t> bytes = constantForm();
    ASSERT_EQ(size_t(kLength), bytes.size());
    EXPECT_EQ(1, bytes[kValid]);
    // The fields at kW and kK both hold 2, the one range has id 10, and the single node row ends
    // with index -1.
    EXPECT_EQ(2, zusl::getI32(&bytes[kW]));
    EXPECT_EQ(2, zusl::getI32(&bytes[kK]));
    EXPECT_EQ(10, zusl::getI32(&bytes[kRangeId]));
    EXPECT_EQ(-1, zusl::getI32(&bytes[kTerminator]));
    EXPECT_EQ(1, zusl::getI32(&bytes[kSVCount0]));
    ZU_EXPECT_GOLDEN("SvmModel_constant.bin", bytes);
}

TEST(SvmModel, TrainedModelReadsBackToTheSameBytes)
{
    std::vector<svm_range> ranges;
    const SvmModel trained = zutest::trainStripeModel("stripesLocal", ranges);
    ASSERT_TRUE(trained.isValid());
    // LIBSVM 3.24 puts +1 first in a -1/+1 set whatever the row order.
    EXPECT_EQ(1, trained.getMachine().label[0]);
    const std::vector<uint8_t> bytes = binaryOf(trained);
    EXPECT_EQ(trained.getBinLength(), bytes.size());
    SvmModel read;
    EXPECT_EQ(bytes.size(), readFrom(read, bytes));
    EXPECT_TRUE(read.isValid());
    // The stripe model uses twelve features, and rewriting the read model reproduces the trained
    // bytes exactly.
    EXPECT_EQ(12, read.getFeatureCount());
    EXPECT_EQ(bytes, binaryOf(read));
}

TEST(SvmModel, OptionalFieldsTravelOnlyWhenFlagged)
{
    const SvmModel full = zutest::constantModel("m", 1, 0.5);
    svm_model source = full.getMachine();
    source.param.probability = 0;
    const SvmModel noProbability(source, full.getFeatureRanges(), "m");
    // Without the probability flag the form is 16 bytes shorter; without weights it is 24 shorter,
    // 12 for each of the two weights.
    EXPECT_EQ(full.getBinLength() - 16, noProbability.getBinLength());
    source = full.getMachine();
    source.param.nr_weight = 0;
    const SvmModel noWeights(source, full.getFeatureRanges(), "m");
    EXPECT_EQ(full.getBinLength() - 24, noWeights.getBinLength());
    EXPECT_EQ(noWeights.getBinLength(), binaryOf(noWeights).size());
}

TEST(SvmModel, CopiesAreDeepAndAssignmentIsSafe)
{
    SvmModel a = zutest::constantModel("a", 1, 0.5);
    const std::vector<uint8_t> bytes = binaryOf(a);
    SvmModel copy(a);
    // Dropping the copy's data leaves the original's bytes unchanged, and the support vector
    // arrays are separate pointers.
    EXPECT_TRUE(copy.deInitModel());
    EXPECT_EQ(bytes, binaryOf(a));
    EXPECT_NE(a.getMachine().SV, copy.getMachine().SV);

    SvmModel& self = a;
    // Self-assignment through a reference keeps the data.
    a = self;
    EXPECT_EQ(bytes, binaryOf(a));

    SvmModel b("b");
    b = a;
    EXPECT_EQ(bytes, binaryOf(b));
    // Assignment copies each support vector row too, not just the outer array.
    EXPECT_NE(a.getMachine().SV[0], b.getMachine().SV[0]);

    // Assigning an empty model drops the held machine and takes the new name.
    a = SvmModel("empty");
    EXPECT_FALSE(a.isValid());
    EXPECT_EQ("empty", a.getName());
    EXPECT_EQ(binaryOf(SvmModel("empty")), binaryOf(a));
}

TEST(SvmModel, DroppingDataZeroesTheCounts)
{
    SvmModel model = zutest::constantModel("gone", 1, 0.5);
    // deInitModel reports true only when there was data to drop; the second call finds none.
    EXPECT_TRUE(model.deInitModel());
    EXPECT_FALSE(model.deInitModel());
    EXPECT_EQ(0, model.getFeatureCount());
    EXPECT_EQ(0, model.getMachine().l);
    EXPECT_EQ(0, model.getMachine().nr_class);
    // With its counts zeroed, the model writes the same bytes as one built with only its name.
    EXPECT_EQ(binaryOf(SvmModel("gone")), binaryOf(model));
}

TEST(SvmModel, FormWithoutDataReplacesHeldData)
{
    std::vector<uint8_t> bytes = constantForm();
    // With the valid byte cleared in a full form, the reader still takes all 211 bytes, drops the
    // held machine and takes the form's name "m".
    bytes[kValid] = 0;
    SvmModel model = zutest::constantModel("held", 1, 0.5);
    EXPECT_EQ(bytes.size(), readFrom(model, bytes));
    EXPECT_FALSE(model.isValid());
    EXPECT_EQ("m", model.getName());
    EXPECT_EQ(0, model.getMachine().l);
}

TEST(SvmModel, FormWithoutDataIsSteppedOverWithoutAllocating)
{
    // Counts that describe no machine: nothing of them may be allocated.
    std::vector<uint8_t> bytes = binaryOf(SvmModel("n"));
    // With the valid byte 0, the counts -5, INT_MAX and -3 at kF, kL and kK are accepted, and the
    // result equals an empty model named "n".
    zusl::putI32(&bytes[kF], -5);
    zusl::putI32(&bytes[kL], INT_MAX);
    zusl::putI32(&bytes[kK], -3);
    SvmModel model = zutest::constantModel("held", 1, 0.5);
    EXPECT_EQ(bytes.size(), readFrom(model, bytes));
    EXPECT_FALSE(model.isValid());
    EXPECT_EQ("n", model.getName());
    EXPECT_EQ(binaryOf(SvmModel("n")), binaryOf(model));
}

TEST(SvmModel, XmlFormIsEmpty)
{
    SvmModel model = zutest::constantModel("x", 1, 0.5);
    // The XML form is empty and reading XML is refused, leaving the machine valid.
    EXPECT_EQ("", model.toXML());
    EXPECT_FALSE(model.fromXML("<SvmModel/>"));
    EXPECT_TRUE(model.isValid());
}

// Helpers that write a 32-bit integer or a double at an offset through zusl's byte-order
// functions.
void putI32(std::vector<uint8_t>& b, size_t at, int32_t v) { zusl::putI32(&b[at], v); }
void putF64(std::vector<uint8_t>& b, size_t at, double v) { zusl::putF64(&b[at], v); }

TEST(SvmModel, HostileFormsAreRefusedAndChangeNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
    };
    // Each case alters the constant form. Refused values include feature counts and range ids of 0
    // and 62, class counts other than 2, machine types 2 to 4 and -1, kernels 4 and -1, non-finite
    // doubles and malformed node rows.
    const Case cases[] = {
        {"valid byte 2", [](auto& b) { b[kValid] = 2; }},
        {"no feature range", [](auto& b) { putI32(b, kF, 0); }},
        {"62 features", [](auto& b) { putI32(b, kF, 62); }},
        {"huge feature count", [](auto& b) { putI32(b, kF, INT_MAX); }},
        {"negative feature count", [](auto& b) { putI32(b, kF, -1); }},
        {"huge vector count", [](auto& b) { putI32(b, kL, INT_MAX); }},
        {"no support vector", [](auto& b) { putI32(b, kL, 0); }},
        {"huge class count", [](auto& b) { putI32(b, kK, INT_MAX); }},
        {"three classes", [](auto& b) { putI32(b, kK, 3); }},
        {"one class", [](auto& b) { putI32(b, kK, 1); }},
        {"probability flag 0", [](auto& b) { putI32(b, kP, 0); }},
        {"huge weight count without weights",
         [](auto& b) {
             // Drops 24 bytes, the size the two weights take, and claims INT_MAX weights.
             b.resize(b.size() - 24);
             putI32(b, kW, INT_MAX);
         }},
        {"machine type 2", [](auto& b) { putI32(b, kMachine, 2); }},
        {"machine type 3", [](auto& b) { putI32(b, kMachine, 3); }},
        {"machine type 4", [](auto& b) { putI32(b, kMachine, 4); }},
        {"machine type -1", [](auto& b) { putI32(b, kMachine, -1); }},
        {"kernel 4 (precomputed)", [](auto& b) { putI32(b, kKernel, 4); }},
        {"kernel -1", [](auto& b) { putI32(b, kKernel, -1); }},
        {"range id 0", [](auto& b) { putI32(b, kRangeId, 0); }},
        {"range id 62", [](auto& b) { putI32(b, kRangeId, 62); }},
        {"NaN gamma", [nan](auto& b) { putF64(b, kGamma, nan); }},
        {"infinite coefficient", [inf](auto& b) { putF64(b, kCoef, inf); }},
        {"NaN rho", [nan](auto& b) { putF64(b, kRho, nan); }},
        {"infinite probA", [inf](auto& b) { putF64(b, kProbA, -inf); }},
        {"NaN node value", [nan](auto& b) { putF64(b, kNode0Value, nan); }},
        {"node index 0", [](auto& b) { putI32(b, kNode0Index, 0); }},
        {"node index -1 early", [](auto& b) { putI32(b, kNode0Index, -1); }},
        {"row without terminator", [](auto& b) { putI32(b, kTerminator, 11); }},
        {"class counts above L", [](auto& b) { putI32(b, kSVCount1, 1); }},
        {"negative class count",
         [](auto& b) {
             // A negative class count is refused even though the sum, 2 + -1 = 1, stays small.
             putI32(b, kSVCount0, 2);
             putI32(b, kSVCount1, -1);
         }},
        {"form without data but huge counts",
         [](auto& b) {
             // A full form with the valid byte 0 is refused when its counts are huge, unlike a
             // form that held no data from the start.
             b[kValid] = 0;
             putI32(b, kL, INT_MAX);
         }},
        {"form without data, huge class count",
         [](auto& b) {
             b[kValid] = 0;
             putI32(b, kK, INT_MAX);
         }},
        {"name longer than the form", [](auto& b) { putI32(b, 21, 1000); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = constantForm();
        c.change(bytes);
        SvmModel model = zutest::constantModel("kept", 1, 0.5);
        const std::vector<uint8_t> before = binaryOf(model);
        // Every refusal raises the same fromBin message and leaves the model's bytes as before.
        EXPECT_EQ("zusl::Serializable::fromBin() - Failed!", zutest::raisedText([&] { readFrom(model, bytes); }))
            << c.what;
        EXPECT_EQ(before, binaryOf(model)) << c.what;
    }
}

TEST(SvmModel, EveryTruncationIsRefused)
{
    const std::vector<uint8_t> bytes = constantForm();
    // Every prefix of the form, from 0 bytes to one short of 211, must raise and leave no valid
    // machine.
    for (size_t n = 0; n < bytes.size(); ++n) {
        SvmModel model;
        EXPECT_ANY_THROW(readFrom(model, bytes, n)) << n;
        EXPECT_FALSE(model.isValid());
    }
}

TEST(SvmModel, WidestRangeIsReadAndPredictsSoundly)
{
    std::vector<uint8_t> bytes = constantForm();
    // The range INT_MIN..INT_MAX spans 2^32 - 1, more than an int32 holds; predictions must still
    // be label 1 with confidence 0.5 for extreme inputs.
    putI32(bytes, kRangeMin, INT_MIN);
    putI32(bytes, kRangeMax, INT_MAX);
    SvmModel model;
    ASSERT_EQ(bytes.size(), readFrom(model, bytes));
    SubClassifier sub("wide", 1);
    sub.setModel(model);
    ObjectFeatures features;
    for (int32_t value : {INT_MIN, -1, 0, INT_MAX}) {
        features.mHistogram[0] = value;
        EXPECT_TRUE(sub.setResults(features));
        EXPECT_EQ(1, sub.getLastLabel());
        EXPECT_NEAR(0.5, sub.getPositiveConfidence(), 1e-6);
    }
}

TEST(SvmProblem, RowsAreOwnedAndCounted)
{
    // A problem with no rows has neither x nor y, and copying it keeps both null.
    const SvmProblem none(0, 12);
    EXPECT_EQ(nullptr, none.getProblem().x);
    EXPECT_EQ(nullptr, none.getProblem().y);
    const SvmProblem noneCopy(none);
    EXPECT_EQ(nullptr, noneCopy.getProblem().x);

    // Four rows of feature 10 with values 0, 0.25, 0.5 and 0.75, each ending in index -1.
    SvmProblem problem(4, 1);
    const double labels[] = {1.0005, 1.002, -1.0, 0.0};
    for (int32_t i = 0; i < 4; ++i) {
        problem.insertElement({svm_node{10, 0.25 * i}, svm_node{-1, 0.0}}, i, 0);
    }
    // Labels are integers on insertion; set the fractional ones directly.
    for (int32_t i = 0; i < 4; ++i)
        const_cast<double*>(problem.getProblem().y)[i] = labels[i];
    // Of the labels 1.0005, 1.002, -1 and 0, only one counts as positive and one as negative, so 0
    // counts as neither.
    EXPECT_EQ(1, problem.getNumPositives());
    EXPECT_EQ(1, problem.getNumNegatives());
    // Rows outside 0..3 are ignored, and the call still reports true.
    EXPECT_TRUE(problem.insertElement({svm_node{10, 9.0}}, 4, 1));  // outside the rows
    EXPECT_TRUE(problem.insertElement({svm_node{10, 9.0}}, -1, 1));

    SvmProblem copy(problem);
    // Writing into the copy changes only the copy's row 0 and label; the source keeps feature 10.
    copy.insertElement({svm_node{11, 7.0}, svm_node{-1, 0.0}}, 0, -1);
    EXPECT_EQ(10, problem.getProblem().x[0][0].index);
    EXPECT_EQ(11, copy.getProblem().x[0][0].index);
    EXPECT_EQ(-1.0, copy.getProblem().y[0]);
    SvmProblem& self = copy;  // self-assignment, through a name the compiler does not flag
    copy = self;
    EXPECT_EQ(11, copy.getProblem().x[0][0].index);
    copy = problem;
    EXPECT_EQ(10, copy.getProblem().x[0][0].index);
    // Assignment copies the rows into new arrays; row 3 keeps 0.25 * 3 = 0.75.
    EXPECT_NE(problem.getProblem().x[0], copy.getProblem().x[0]);
    EXPECT_EQ(0.75, copy.getProblem().x[3][0].value);
}

}  // namespace
