/*
 * Tests zusl::MemberSerializable, a base whose subclasses list their members in fillSerializable,
 * in a list that fixes the binary order and a map that names them for XML. The binary form is the
 * members' own forms back to back in list order, while XML elements follow the map's name order.
 * The constructor takes a source location, a line and a class name, which the XML forms quote in
 * their "Not implemented" messages when a record cannot be written as XML.
 */
#include "zusl_MemberSerializable.h"

#include <gtest/gtest.h>

#include "zu_test_support.h"
#include "zutl_Double.h"
#include "zutl_Exception.h"
#include "zutl_Integer.h"
#include "zutl_String.h"

namespace {

// A record with three named members listed out of name order.
class Sample : public zusl::MemberSerializable {
public:
    Sample() : zusl::MemberSerializable("../../x/sample_record", 21, "Sample") {}
    uint32_t getTypeId() const override { return 35; }
    std::string getTypeName() const override { return "Sample"; }
    // The list order id, name, ratio fixes the binary layout; the names zeta, alpha, mid make the
    // XML order differ from it.
    void fillSerializable(MemberList& list, MemberMap& map) override
    {
        list.push_back(&mId);
        map["zeta"] = &mId;
        list.push_back(&mName);
        map["alpha"] = &mName;
        list.push_back(&mRatio);
        map["mid"] = &mRatio;
    }
    zutl::Integer mId;
    zutl::String mName;
    zutl::Double mRatio;
};

// A record with a member that has no name.
class Unnamed : public zusl::MemberSerializable {
public:
    Unnamed() : zusl::MemberSerializable(ZUSL_MEMBERS_HERE("zusl::Unnamed")) {}
    uint32_t getTypeId() const override { return 12; }
    std::string getTypeName() const override { return "Unnamed"; }
    void fillSerializable(MemberList& list, MemberMap& map) override
    {
        list.push_back(&mCode);
        map["code"] = &mCode;
        // mText is listed but given no name, which makes both XML forms raise.
        list.push_back(&mText);
    }
    zutl::Integer mCode;
    zutl::String mText;
};

// A member that claims to have used more bytes than it was given.
class Greedy : public zutl::Integer {
public:
    // Reports consuming one byte more than it was given, whatever the input.
    uint32_t fromBin(const unsigned char*, uint32_t length) override { return length + 1; }
};

class GreedyRecord : public zusl::MemberSerializable {
public:
    GreedyRecord() : zusl::MemberSerializable("p", 1, "GreedyRecord") {}
    uint32_t getTypeId() const override { return 2; }
    std::string getTypeName() const override { return "GreedyRecord"; }
    void fillSerializable(MemberList& list, MemberMap&) override
    {
        list.push_back(&mFirst);
        list.push_back(&mGreedy);
        list.push_back(&mAfter);
    }
    zutl::Integer mFirst;
    Greedy mGreedy;
    zutl::Integer mAfter;
};

Sample makeSample()
{
    Sample s;
    s.mId = 258;
    s.mName = "ab";
    s.mRatio = 0.5;
    return s;
}

TEST(MemberSerializableTest, BinaryFormIsMembersBackToBackInListOrder)
{
    const Sample s = makeSample();
    // 4 bytes for the Integer, 7 for the String "ab" and 8 for the Double.
    EXPECT_EQ(4u + 7u + 8u, s.getBinLength());
    std::vector<uint8_t> bytes(s.getBinLength());
    EXPECT_EQ(19u, s.toBin(bytes.data()));
    EXPECT_EQ((std::vector<uint8_t>{0x02, 0x01, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}), bytes);
    ZU_EXPECT_GOLDEN("zusl_MemberSerializable_sample.bin", bytes);

    Sample back;
    EXPECT_EQ(19u, back.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(258, back.mId);
    EXPECT_EQ("ab", back.mName);
    EXPECT_EQ(0.5, back.mRatio.mValue);
}

TEST(MemberSerializableTest, ShortInputFailsInTheMemberThatRunsOut)
{
    const Sample s = makeSample();
    std::vector<uint8_t> bytes(s.getBinLength());
    s.toBin(bytes.data());
    Sample back;
    try {
        // 15 bytes cover the Integer and the String (4 + 7 = 11) but leave only 4 of the Double's
        // 8, so the Double's read fails and the generic fromBin message is raised.
        back.fromBin(bytes.data(), 15);
        ADD_FAILURE() << "short input accepted";
    } catch (const zutl::Exception& e) {
        EXPECT_STREQ("zusl::Serializable::fromBin() - Failed!", e.what());
    }
}

TEST(MemberSerializableTest, MemberAnsweringMoreThanLeftFails)
{
    GreedyRecord record;
    const uint8_t bytes[12] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    try {
        // 12 bytes would hold three Integers, but the middle member's answer exceeds the bytes
        // left, so the record's fromBin fails.
        record.fromBin(bytes, sizeof(bytes));
        ADD_FAILURE() << "overlong member answer accepted";
    } catch (const zutl::Exception& e) {
        EXPECT_STREQ("zusl::Serializable::fromBin() - Failed!", e.what());
    }
}

TEST(MemberSerializableTest, XmlWritesMembersInNameOrder)
{
    const Sample s = makeSample();
    // Elements follow name order alpha, mid, zeta; with no tag the type name is used, and a
    // nullptr tag gives an empty string.
    EXPECT_EQ("<rec><alpha>ab</alpha><mid>0.5</mid><zeta>258</zeta></rec>", s.toXML("rec"));
    EXPECT_EQ("<Sample><alpha>ab</alpha><mid>0.5</mid><zeta>258</zeta></Sample>", s.toXML());
    EXPECT_EQ("", s.toXML(nullptr));
}

TEST(MemberSerializableTest, FromXmlWithNullIteratorAnswersFalseAndChangesNothing)
{
    Sample s = makeSample();
    // fromXML answers false and the members keep 258 and "ab".
    EXPECT_FALSE(s.fromXML("<Sample><zeta>1</zeta></Sample>"));
    EXPECT_EQ(258, s.mId);
    EXPECT_EQ("ab", s.mName);
}

TEST(MemberSerializableTest, UnnamedMemberMakesXmlFormsRaiseLocatedMessages)
{
    Unnamed u;
    try {
        u.toXML("x");
        ADD_FAILURE() << "toXML did not raise";
    } catch (const zutl::Exception& e) {
        const std::string what = e.what();
        // ZUSL_MEMBERS_HERE supplies this test file's location, so the message holds its stem,
        // then its line in parentheses and the given class name.
        EXPECT_NE(std::string::npos, what.find("zusl_MemberSerializable_test (")) << what;
        EXPECT_NE(std::string::npos, what.find("): zusl::Unnamed::toXML() - Not implemented")) << what;
    }
    try {
        u.fromXML("<x/>");
        ADD_FAILURE() << "fromXML did not raise";
    } catch (const zutl::Exception& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("zusl::Unnamed::fromXML() - Not implemented"));
    }
    // The binary forms still work.
    u.mCode = 1;
    u.mText = "t";
    // 4 bytes for the Integer and 6 for the String "t": the binary forms work without member
    // names.
    EXPECT_EQ(4u + 6u, u.getBinLength());
}

TEST(MemberSerializableTest, QuotedLocationIsUsedVerbatim)
{
    struct Located : public zusl::MemberSerializable {
        Located() : zusl::MemberSerializable("../../../../../libraries/src/streams/zusl_Result", 21, "zusl::Result") {}
        uint32_t getTypeId() const override { return 12; }
        std::string getTypeName() const override { return "zusl_Result"; }
        void fillSerializable(MemberList& list, MemberMap&) override { list.push_back(&mCode); }
        zutl::Integer mCode;
    } located;
    try {
        located.toXML("r");
        ADD_FAILURE();
    } catch (const zutl::Exception& e) {
        // The path, line and class name passed in appear unchanged in the message.
        EXPECT_STREQ("../../../../../libraries/src/streams/zusl_Result (21): zusl::Result::toXML() - Not implemented",
                     e.what());
    }
}

}  // namespace
