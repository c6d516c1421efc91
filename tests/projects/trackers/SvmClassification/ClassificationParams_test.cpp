/*
 * Tests ClassificationParams, which keeps a map from keys, such as model file paths, to
 * ClassificationModel records and a set of required classes. binSerialize writes one nested record
 * holding the map and then the class set. Any records that follow it in a payload are kept and
 * written back behind it. binUnserialize reads a stream without consuming it, and the models
 * survive a copy to a plain ProcessParams and back. Models that are not yet loaded are reported as
 * unknown, and the XML forms are exercised with the null reader.
 */
#include "ClassificationParams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zu_record_test_util.h"
#include "zu_svm_test_util.h"
#include "zu_test_support.h"
#include "zutl_Integer.h"

namespace {

using zutest::binaryOf;

// Both keys get empty placeholder models, which getUnknownModels lists until a loaded model
// replaces them.
ClassificationParams twoPaths()
{
    ClassificationParams params(zutl::String("SvmClassification"), true);
    params.setModel("/html/a.bin", ClassificationModel(zutl::String()));
    params.setModel("/html/b.bin", ClassificationModel(zutl::String()));
    return params;
}

TEST(ClassificationParams, PayloadIsOneNestedRecordOfModelsAndClasses)
{
    const ClassificationParams params = twoPaths();
    zusl::MemIOStream payload = params.binSerialize();
    ASSERT_EQ(1u, payload.count());
    // The outer and inner record type ids are fixed values, so any change to the payload layout
    // fails here.
    EXPECT_EQ(6, payload.getNextType());
    zusl::MemIOStream nested;
    // peek copies out the nested record without advancing, so the payload still counts one record
    // afterwards.
    payload.peek(nested);
    ASSERT_EQ(2u, nested.count());
    EXPECT_EQ(15029, nested.getNextType());
    ClassificationParams::ModelMap models;
    zusl::Set<zutl::String> classes;
    nested >> models >> classes;
    EXPECT_EQ(2u, models.size());
    EXPECT_TRUE(classes.empty());

    ClassificationParams read;
    ASSERT_TRUE(read.binUnserialize(payload));
    EXPECT_EQ(2u, read.getModels().size());
    EXPECT_EQ(2u, read.getUnknownModels().size());
    EXPECT_FALSE(read.hasExtraContent());
    EXPECT_EQ(1u, payload.count());  // the stream is not consumed
    // The golden file pins the whole wrapping ProcessParams, payload included.
    ZU_EXPECT_GOLDEN("ClassificationParams_paths.bin", binaryOf(ProcessParams(params)));
}

TEST(ClassificationParams, ModelsSurviveAPlainProcessParamsCopy)
{
    ClassificationParams params = twoPaths();
    zusl::Set<zutl::String> classes;
    classes.insert("car");
    params.setRequiredClasses(classes);
    const ProcessParams plain(params);
    std::vector<uint8_t> bytes = binaryOf(plain);
    ProcessParams reread;
    zutest::readFrom(reread, bytes);
    ClassificationParams back;
    // Assigning the plain ProcessParams copies its payload in; parsing that payload again restores
    // the two models and the "car" class.
    back = reread;
    ASSERT_TRUE(back.binUnserialize(back.payload));
    EXPECT_EQ(2u, back.getModels().size());
    EXPECT_EQ(1u, back.getRequiredClasses().count("car"));
    EXPECT_EQ("SvmClassification", back.type);
}

TEST(ClassificationParams, ExtraPayloadRecordsAreKeptBehindTheClassRecord)
{
    ClassificationParams source = twoPaths();
    ClassificationParams params;
    params.payload = source.binSerialize();
    // An Integer placed after the class record is extra content. binUnserialize keeps it and
    // reports it through hasExtraContent.
    params.payload << zutl::Integer(42);
    ASSERT_TRUE(params.binUnserialize(params.payload));
    EXPECT_TRUE(params.hasExtraContent());
    params.removeModel("/html/a.bin");
    zusl::MemIOStream out = params.binSerialize();
    // The rewritten payload holds the new nested record first and the kept Integer second. skip
    // then steps past the first record to reach the Integer.
    ASSERT_EQ(2u, out.count());
    ClassificationParams first;
    ASSERT_TRUE(first.binUnserialize(out));
    EXPECT_EQ(1u, first.getModels().size());
    out.skip();
    zutl::Integer extra;
    out >> extra;
    EXPECT_EQ(42, extra.getValue());
}

TEST(ClassificationParams, UnreadablePayloadsAnswerFalseOrRaise)
{
    ClassificationParams params;
    zusl::MemIOStream wrong;
    wrong << zutl::Integer(1);
    // A payload whose first record is not the nested one throws rather than answering false. So
    // does a nested record that has the map but no class set.
    EXPECT_ANY_THROW(params.binUnserialize(wrong));
    zusl::MemIOStream nestedWithoutClasses;
    zusl::MemIOStream nested;
    nested << ClassificationParams::ModelMap();
    // The cast picks the Serializable overload, so the whole stream is written as one nested
    // record.
    nestedWithoutClasses << static_cast<const zusl::Serializable&>(nested);
    EXPECT_ANY_THROW(params.binUnserialize(nestedWithoutClasses));
}

TEST(ClassificationParams, ModelsAreKeptOnePerKey)
{
    ClassificationParams params = twoPaths();
    ClassificationModel loaded(zutl::String("SVM"), zutl::String("car"), zutest::constantModel("carLocal", 1, 0.5),
                               true);
    // Setting an existing key replaces its model, so the count stays 2 and the key is no longer
    // unknown.
    params.setModel("/html/a.bin", loaded);
    EXPECT_EQ(2u, params.getModels().size());
    EXPECT_TRUE(params.getModels()["/html/a.bin"].valid);
    const zusl::Set<zutl::String> unknown = params.getUnknownModels();
    ASSERT_EQ(1u, unknown.size());
    EXPECT_EQ("/html/b.bin", *unknown.begin());
    // removeModel returns how many entries it removed: 1 the first time and 0 once the key is
    // gone.
    EXPECT_EQ(1u, params.removeModel("/html/b.bin"));
    EXPECT_EQ(0u, params.removeModel("/html/b.bin"));
    EXPECT_TRUE(params.getUnknownModels().empty());
    params.clearModels();
    EXPECT_TRUE(params.getModels().empty());
}

TEST(ClassificationParams, XmlFormsWithTheNullReader)
{
    ClassificationParams params = twoPaths();
    // xmlSerialize writes nothing. Without extra content, classXmlSerialize writes only an empty
    // ModelPaths element.
    EXPECT_EQ("", params.xmlSerialize());
    EXPECT_EQ("<ModelPaths/>\n", params.classXmlSerialize());
    // The null reader parses a root without children: the models are
    // cleared, and no model element is found.
    EXPECT_FALSE(params.xmlUnserialize("<ModelPaths><path>/x.bin</path></ModelPaths>"));
    EXPECT_TRUE(params.getModels().empty());

    // With extra content the unknown models are written as paths and the
    // loaded ones as elements; names are escaped.
    ClassificationParams extra;
    // The trailing Integer gives the params extra content, which makes classXmlSerialize write the
    // full form below.
    extra.payload = twoPaths().binSerialize();
    extra.payload << zutl::Integer(1);
    ASSERT_TRUE(extra.binUnserialize(extra.payload));
    extra.setModel("loaded", ClassificationModel(zutl::String("SVM"), zutl::String("c<r"),
                                                 zutest::constantModel("x", 1, 0.5), true));
    zusl::Set<zutl::String> classes;
    classes.insert("car");
    extra.setRequiredClasses(classes);
    const std::string xml = extra.classXmlSerialize();
    // The unknown keys come first as paths in key order, then the loaded model as an element with
    // an escaped name, then the required classes.
    EXPECT_EQ(0u, xml.find("<ModelPaths><path>/html/a.bin</path><path>/html/b.bin</path></ModelPaths>\n<Models>"
                           "<model name=\"c&lt;r\" type=\"SVM\">"));
    EXPECT_NE(std::string::npos, xml.find("</Models><RequiredClasses><class>car</class></RequiredClasses>\n"));
}

}  // namespace
