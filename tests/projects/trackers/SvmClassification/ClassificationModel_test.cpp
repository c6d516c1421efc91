/*
 * Tests ClassificationModel records in each of their forms. The binary form is checked against
 * fixed bytes and a golden file, read back to the same bytes, and cut short at every length to
 * show that a failed read throws and changes nothing. Other tests build the data from a pointer
 * list that stops at a null pointer, write XML with escaped names and base64 data, and show that
 * the XML reader finds nothing. The last test round-trips a model through a file and refuses a
 * file holding some other record.
 */
#include "ClassificationModel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zu_record_test_util.h"
#include "zu_svm_test_util.h"
#include "zu_test_support.h"
#include "zucl_Base64.h"
#include "zutl_Integer.h"

namespace {

using zutest::binaryOf;
using zutest::readFrom;

TEST(ClassificationModel, TypeOnlyRecordWritesTheEmptyForm)
{
    const ClassificationModel model(zutl::String("SVM"));
    // A record holding only a type is 18 bytes, and getBinLength must report exactly the size that
    // is written.
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 3, 0, 0, 0, 'S', 'V', 'M', 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(expected, binaryOf(model));
    EXPECT_EQ(expected.size(), model.getBinLength());
    EXPECT_EQ(29u, model.getTypeId());
    // A type built from a null char pointer becomes the empty string.
    EXPECT_EQ("", ClassificationModel(zutl::String(static_cast<const char*>(nullptr))).type);
}

TEST(ClassificationModel, BinaryFormReadsBackToTheSameBytes)
{
    const ClassificationModel model(zutl::String("SVM"), zutl::String("car"), zutest::constantModel("carLocal", 1, 0.5),
                                    true);
    const std::vector<uint8_t> bytes = binaryOf(model);
    ZU_EXPECT_GOLDEN("ClassificationModel_svm.bin", bytes);
    ClassificationModel read;
    EXPECT_EQ(bytes.size(), readFrom(read, bytes));
    EXPECT_TRUE(read.valid);
    EXPECT_EQ("car", read.name);
    EXPECT_EQ(1u, read.data.count());
    // Writing the record that was read back must give the original bytes, so nothing is lost on
    // reading.
    EXPECT_EQ(bytes, binaryOf(read));
}

TEST(ClassificationModel, BrokenFormsAreRefusedAndChangeNothing)
{
    const ClassificationModel model(zutl::String("SVM"), zutl::String("car"), zutest::constantModel("carLocal", 1, 0.5),
                                    true);
    const std::vector<uint8_t> bytes = binaryOf(model);
    // Each proper prefix, from 0 bytes up to one short of the whole, must throw. The target keeps
    // its type "kept" and its empty data, so a failed read assigns nothing partway.
    for (size_t n = 0; n < bytes.size(); ++n) {
        ClassificationModel read(zutl::String("kept"));
        EXPECT_ANY_THROW(readFrom(read, bytes, n)) << n;
        EXPECT_EQ("kept", read.type);
        EXPECT_TRUE(read.data.isEmpty());
    }
}

TEST(ClassificationModel, RecordListStopsAtANullPointer)
{
    const zutl::Integer one(1), two(2);
    const ClassificationModel both(zutl::String("SVM"), zutl::String("n"), {&one, &two});
    EXPECT_TRUE(both.valid);
    EXPECT_EQ(2u, both.data.count());
    // The list is cut at the first null pointer. &two is never added, the count stays 1 and the
    // model is not valid.
    const ClassificationModel cut(zutl::String("SVM"), zutl::String("n"), {&one, nullptr, &two});
    EXPECT_FALSE(cut.valid);
    EXPECT_EQ(1u, cut.data.count());
}

TEST(ClassificationModel, XmlFormsEscapeNamesAndCarryTheData)
{
    const zutl::Integer one(1);
    // When valid is false, toXML writes only the escaped name and the type, as a self-closed
    // element.
    ClassificationModel notValid(zutl::String("SVM"), zutl::String("a\"<b>&"), {&one});
    notValid.valid = false;
    EXPECT_EQ("<model name=\"a&quot;&lt;b&gt;&amp;\" type=\"SVM\" />", notValid.toXML("model"));

    const ClassificationModel empty(zutl::String("SVM"), zutl::String("car"), {});
    EXPECT_FALSE(empty.valid);
    // Forcing valid on an empty model gives an open and a close tag with an empty body.
    ClassificationModel validEmpty(zutl::String("SVM"), zutl::String("car"), nullptr, 0);
    validEmpty.valid = true;
    EXPECT_EQ("<m name=\"car\" type=\"SVM\"></m>", validEmpty.toXML("m"));

    const ClassificationModel valid(zutl::String("SVM"), zutl::String("car"), {&one});
    const unsigned char* data = nullptr;
    uint32_t count = 0;
    // getBuffer exposes the data bytes. Their base64 text is the element body, and the tag
    // defaults to "ClassificationModel".
    valid.data.getBuffer(data, count);
    EXPECT_EQ("<ClassificationModel name=\"car\" type=\"SVM\">" + zucl::base64::encode(data, count) +
                  "</ClassificationModel>",
              valid.toXML());
    // A null tag name gives an empty string and no element.
    EXPECT_EQ("", valid.toXML(nullptr));
}

TEST(ClassificationModel, XmlReaderFindsNoAttributesAndChangesNothing)
{
    ClassificationModel model(zutl::String("SVM"));
    model.name = "kept";
    // fromXML answers false and leaves the name untouched.
    EXPECT_FALSE(model.fromXML("<model name=\"car\" type=\"SVM\">AAAA</model>"));
    EXPECT_EQ("kept", model.name);
}

TEST(ClassificationModel, FileFormRoundTripsAndRefusesOtherRecords)
{
    const std::string dir = zutest::makeTempDir();
    const std::string path = dir + "/car.bin";
    const ClassificationModel model(zutl::String("SVM"), zutl::String("car"), zutest::constantModel("carLocal", 1, 0.5),
                                    true);
    ASSERT_TRUE(model.toFile(path.c_str()));
    ClassificationModel read;
    ASSERT_TRUE(read.fromFile(path.c_str()));
    EXPECT_EQ(binaryOf(model), binaryOf(read));

    const std::string other = dir + "/int.bin";
    ASSERT_TRUE(zutl::Integer(5).toFile(other.c_str()));
    // The file holds an Integer record, so reading it as a model is refused.
    EXPECT_FALSE(read.fromFile(other.c_str()));
    std::remove(path.c_str());
    std::remove(other.c_str());
    std::remove(dir.c_str());
}

}  // namespace
