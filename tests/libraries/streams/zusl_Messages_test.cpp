// Commands, results and pings: their binary forms (golden files), the
// writer's checks, naming, argument sharing, bounded readers, and the
// result wait loop over an in-memory stream.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zu_test_support.h"
#include "zusl_TestRecords.h"
#include "zusl_ByteOrder.h"
#include "zusl_Command.h"
#include "zusl_EndOfFile.h"
#include "zusl_MemIOStream.h"
#include "zusl_Ping.h"
#include "zusl_Result.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"
#include "zutl_Integer.h"
#include "zutl_LogicClock.h"

namespace {

// Path that prefixes the expected Command messages built with zutl::locatedMessage.
const char* const kCommandPath = "../../../../../libraries/src/streams/zusl_Command";

std::vector<uint8_t> bytesOf(const zusl::Serializable& value)
{
    // Sizes the buffer from getBinLength and checks that toBin writes exactly that many bytes.
    std::vector<uint8_t> out(value.getBinLength());
    EXPECT_EQ(out.size(), value.toBin(out.data()));
    return out;
}

zutl::UUID fixedUUID()
{
    zutl::UUID id;
    // A fixed UUID keeps golden forms and byte offsets repeatable.
    EXPECT_TRUE(id.fromString("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"));
    return id;
}

TEST(CommandTest, DefaultCommandHoldsItsDefaultsAndCannotBeWritten)
{
    zusl::Command c;
    // Defaults are type and subtype -1, an invalid UUID and a 15000 ms time-out, and the writer
    // refuses the invalid UUID.
    EXPECT_EQ(-1, c.mCommandType.getValue());
    EXPECT_EQ(-1, c.mSubType.getValue());
    EXPECT_FALSE(c.mUUID.isValid());
    EXPECT_EQ(15000, c.mTimeout.mMilliseconds);
    std::vector<uint8_t> out(c.getBinLength());
    EXPECT_EQ(zutl::locatedMessage(kCommandPath, 146, "zusl::Command", "Invalid Command ID"),
              zutest::raisedText([&] { c.toBin(out.data()); }));
}

TEST(CommandTest, WriterChecksInOrder)
{
    struct Case {
        const char* url;
        unsigned int type;
        unsigned int subType;
        int line;
        const char* text;
    };
    // Each case fails one check, and the expected message names it: a URL without a scheme, a type
    // of 0x80000000 or a subtype of 0xFFFFFFFF.
    const Case cases[] = {
        {"localsite/cam", 1, 0, 147, "Invalid URL"},
        {"scopara://localsite", 0x80000000u, 0, 148, "Invalid Command Type"},
        {"scopara://localsite", 0, 0xFFFFFFFFu, 149, "Invalid Command SubType"},
    };
    for (const Case& k : cases) {
        zusl::Command c(k.url, k.type, k.subType);
        std::vector<uint8_t> out(c.getBinLength());
        EXPECT_EQ(zutl::locatedMessage(kCommandPath, k.line, "zusl::Command", k.text),
                  zutest::raisedText([&] { c.toBin(out.data()); }))
            << k.url;
    }
}

TEST(CommandTest, AuditBitKeepsTheSubType)
{
    zusl::Command c("scopara://localsite", 7, 2);
    // The audit flag is the 0x100 bit of the stored subtype: 2 becomes 0x102, while
    // getCommandSubType still answers 2.
    c.setAudit(true);
    EXPECT_EQ(0x102, c.mSubType.getValue());
    EXPECT_EQ(2u, c.getCommandSubType());
    EXPECT_TRUE(c.getAudit());
    const std::vector<uint8_t> b = bytesOf(c);
    // The subtype follows the 16-byte UUID, the URL field (4-byte length, 19 characters and a NUL,
    // the 5 + 19) and the 4-byte type, at offset 44; it is written with the flag, as 258.
    EXPECT_EQ(258, zusl::getI32(b.data() + 16 + 5 + 19 + 4));
    c.setAudit(false);
    EXPECT_EQ(2, c.mSubType.getValue());
    EXPECT_EQ("zusl::Command(7)::Undefined(2)", c.getCommandString());
}

TEST(CommandTest, CopiesShareTheArgumentStreamAndSelfAssignmentKeepsIt)
{
    zusl::Command c("scopara://localsite", 1, 1);
    zusl::Command copy(c);
    *copy.mArgs << zutl::Integer(42);
    zutl::Integer seen;
    c.mArgs->peek(seen);
    EXPECT_EQ(42, seen.getValue());
    zusl::Command& alias = c;
    // Self-assignment must keep the shared stream and its one record.
    c = alias;
    ASSERT_FALSE(c.mArgs.isNull());
    EXPECT_EQ(1u, c.mArgs->count());
}

TEST(CommandTest, SetURLNeedsAScheme)
{
    zusl::Command c("scopara://a", 1, 1);
    // A URL without a scheme is refused and the old URL is kept.
    EXPECT_FALSE(c.setURL(zutl::url("no-scheme")));
    EXPECT_EQ("scopara://a", c.mURL);
    EXPECT_TRUE(c.setURL(zutl::url("dvc://cam")));
    EXPECT_EQ("dvc://cam", c.mURL);
}

TEST(CommandTest, FormLengthAndRoundTrip)
{
    zusl::Command c(fixedUUID(), "scopara://x", 3004, 2);  // url of 11 bytes
    // UUID 16, URL field 16 (4 + 11 characters + NUL), type 4, subtype 4, empty argument stream 4,
    // time-out 8.
    EXPECT_EQ(16u + 16 + 4 + 4 + 4 + 8, c.getBinLength());
    *c.mArgs << zutl::Integer(9);
    c.mTimeout = zutl::ElapsedTime(static_cast<int64_t>(2500));
    const std::vector<uint8_t> b = bytesOf(c);
    zusl::Command back;
    EXPECT_EQ(b.size(), back.fromBin(b.data(), static_cast<uint32_t>(b.size())));
    // Writing the read-back command gives the same bytes, arguments and time-out included.
    EXPECT_EQ(bytesOf(c), bytesOf(back));
    EXPECT_EQ(2500, back.mTimeout.mMilliseconds);
}

TEST(CommandTest, GoldenForms)
{
    zusl::Command plain(fixedUUID(), "scopara://localsite", 0, 0);
    ZU_EXPECT_GOLDEN("zusl_Command_default.bin", bytesOf(plain));

    zusl::Command full(fixedUUID(), "scopara://cam1.localsite/front?camera-guid=1", 3004, 2);
    full.setAudit(true);
    *full.mArgs << zutl::Integer(7) << zutl::String("ab");
    // A negative time-out and the audit flag both go into the golden form.
    full.mTimeout = zutl::ElapsedTime(static_cast<int64_t>(-3));
    ZU_EXPECT_GOLDEN("zusl_Command_full.bin", bytesOf(full));
}

// Received forms are outside bytes: every broken one is refused by the
// member that sees it, nothing is read past the record, and the command
// keeps what it held.
TEST(CommandTest, RefusesBrokenFormsAndStaysUnchanged)
{
    zusl::Command good(fixedUUID(), "scopara://x", 3004, 2);
    *good.mArgs << zutl::Integer(9);
    const std::vector<uint8_t> form = bytesOf(good);
    // The URL field starts after the 16-byte UUID; the argument stream follows the 16-byte URL
    // field and the 8 bytes of type and subtype.
    const uint32_t urlAt = 16, argsAt = 16 + 16 + 8;

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Truncations at every third length, starting from no bytes.
    for (uint32_t n = 0; n < form.size(); n += 3)
        cases.push_back({"truncated", std::vector<uint8_t>(form.begin(), form.begin() + n)});
    std::vector<uint8_t> noNul = form;
    // Overwrites the NUL that follows the 11 URL characters.
    noNul[urlAt + 4 + 11] = 'z';
    cases.push_back({"url without its NUL", noNul});
    std::vector<uint8_t> longUrl = form;
    zusl::putU32(longUrl.data() + urlAt, 0xFFFFFFF0u);
    cases.push_back({"url length beyond the record", longUrl});
    std::vector<uint8_t> longArgs = form;
    zusl::putU32(longArgs.data() + argsAt, 0x7FFFFFFFu);
    cases.push_back({"argument count beyond the record", longArgs});
    std::vector<uint8_t> brokenArgs = form;
    // argsAt + 4 + 4 skips the argument stream's 4-byte prefix and its first record's 4-byte type,
    // reaching that record's length.
    zusl::putU32(brokenArgs.data() + argsAt + 4 + 4, 100);  // inner record length
    cases.push_back({"argument records not whole", brokenArgs});

    for (const Case& k : cases) {
        // Each broken form is read into a command with different contents, so any partial change
        // shows.
        zusl::Command c(fixedUUID(), "scopara://kept", 1, 1);
        // The exact size: a sanitizer reports any read past it.
        std::vector<uint8_t> exact(k.bytes);
        // An empty input is passed as nullptr with length 0.
        EXPECT_THROW(c.fromBin(exact.empty() ? nullptr : exact.data(), static_cast<uint32_t>(exact.size())),
                     zutl::Exception)
            << k.name;
        EXPECT_EQ("scopara://kept", c.mURL) << k.name;
        EXPECT_EQ(0u, c.mArgs->count()) << k.name;
    }
}

TEST(ResultTest, DefaultFormAndCodes)
{
    zusl::Result r;
    // 29 bytes: code 4, UUID 16, an empty message field of 5, and an empty object stream of 4.
    EXPECT_EQ(29u, r.getBinLength());
    const std::vector<uint8_t> b = bytesOf(r);
    // Reading the default form overwrites the code 5 and the message "x".
    zusl::Result back(5, "x");
    EXPECT_EQ(29u, back.fromBin(b.data(), 29));
    EXPECT_EQ(0, back.mCode.getValue());
    EXPECT_EQ("", back.mMessage);
    EXPECT_EQ(0u, back.peekType());

    const std::pair<int, const char*> codes[] = {
        {-6, "Canceled"}, {-5, "Not Authorized"}, {-4, "Unsupported"}, {-3, "Unknown"},     {-2, "Timeout"},
        {-1, "Failure"},  {0, "Success"},         {1, "Warning"},      {2, "Asynchronous"}, {3, ""},
        {-7, ""}};
    // Codes outside -6 to 2 map to an empty string.
    for (const auto& c : codes)
        EXPECT_EQ(c.second, zusl::Result::codeToString(c.first)) << c.first;
}

TEST(ResultTest, ObjectsPeekAndReplace)
{
    zusl::Result r;
    EXPECT_TRUE(r.addObject(zutl::Integer(5)));
    EXPECT_TRUE(r.addObject(zutl::String("b")));
    EXPECT_EQ(zusl::TypeIds::Integer, r.peekType());
    zutl::Integer i;
    EXPECT_TRUE(r.peek(i));
    EXPECT_EQ(5, i.getValue());
    // peek leaves the object in place, and a String peek fails while the Integer comes first.
    EXPECT_TRUE(r.peek(i));  // still there
    zutl::String s;
    EXPECT_FALSE(r.peek(s));
    // setObject replaces both objects with one.
    EXPECT_TRUE(r.setObject(zutl::String("only")));
    EXPECT_EQ(1u, r.mObjects.count());
}

TEST(ResultTest, GoldenFormWithObjectsAndBrokenForms)
{
    zusl::Command c(fixedUUID(), "scopara://x", 3012, 0);
    zusl::Result r(c, 1, "Warning text");
    r.addObject(zutl::Integer(7));
    r.addObject(zutl::String("ab"));
    const std::vector<uint8_t> b = bytesOf(r);
    ZU_EXPECT_GOLDEN("zusl_Result_objects.bin", b);

    // Objects whose stated count runs past the record, and every truncation.
    std::vector<uint8_t> past = b;
    // The object stream follows the 4-byte code, the 16-byte UUID and the message field of 5 + 12
    // bytes for "Warning text".
    const uint32_t objectsAt = 4 + 16 + 5 + 12;
    // Its prefix is set to the whole record's size, more than the bytes that follow it.
    zusl::putU32(past.data() + objectsAt, static_cast<uint32_t>(b.size()));
    zusl::Result into;
    EXPECT_THROW(into.fromBin(past.data(), static_cast<uint32_t>(past.size())), zutl::Exception);
    // Every strict prefix of the form, down to no bytes, must be refused.
    for (size_t n = 0; n < b.size(); ++n) {
        std::vector<uint8_t> cut(b.begin(), b.begin() + n);
        zusl::Result x;
        EXPECT_THROW(x.fromBin(cut.empty() ? nullptr : cut.data(), static_cast<uint32_t>(n)), zutl::Exception) << n;
    }
}

TEST(ResultTest, WaitForResultOutcomes)
{
    zusl::Command mine(fixedUUID(), "scopara://x", 1, 1);
    zusl::Command other("scopara://x", 1, 1);
    // A command with a nil UUID matches the first result of any command.
    zusl::Command any;  // nil UUID: any result

    struct Case {
        const char* name;
        std::vector<int> codes;  // results written in order; 99: another command's, 100: EOF
        const zusl::Command* waitFor;
        int64_t timeoutMs;
        bool answer;
        int code;
    };
    // Time-out 0 answers false with Timeout (-2) even though a matching result is stored;
    // EndOfFile ends the wait with Failure (-1); another command's result is skipped and a Warning
    // (1) counts as success; Unsupported (-4) is returned but answers false.
    const Case cases[] = {
        {"time-out 0", {0}, &mine, 0, false, -2},
        {"end of conversation", {100}, &mine, 1000, false, -1},
        {"warning is success", {99, 1}, &mine, 1000, true, 1},
        {"unsupported fails", {-4}, &mine, 1000, false, -4},
        {"nil UUID takes the first", {99}, &any, 1000, true, 0},
    };
    for (const Case& k : cases) {
        zusl::MemIOStream s;
        // Each stream starts with a non-result record that waitForResult must pass over.
        s << zutl::Integer(3);  // a record of another kind is skipped
        for (int code : k.codes) {
            if (code == 100)
                s << zusl::EndOfFile();
            else if (code == 99)
                s << zusl::Result(other, 0, "theirs");
            else
                s << zusl::Result(mine, code, "mine");
        }
        zusl::Result result;
        EXPECT_EQ(k.answer,
                  zusl::Result::waitForResult(s, zutl::ElapsedTime(k.timeoutMs), *k.waitFor, result, nullptr, nullptr))
            << k.name;
        EXPECT_EQ(k.code, result.mCode.getValue()) << k.name;
    }
}

TEST(PingTest, FormIsTheTimeStampAndGolden)
{
    // The manual clock gives the Ping's time stamp a fixed value, so the golden form stays the
    // same.
    zutl::ManualLogicClock clock(0, 1700000000123LL);
    zusl::Ping p;
    EXPECT_EQ(9u, p.getBinLength());
    const std::vector<uint8_t> b = bytesOf(p);
    // The Ping's form is exactly its time stamp's form, 9 bytes.
    EXPECT_EQ(bytesOf(p.mTimestamp), b);
    ZU_EXPECT_GOLDEN("zusl_Ping.bin", b);
    zusl::MemIOStream s;
    s << p;
    // In a stream it takes 17 bytes: an 8-byte record header and the 9-byte form.
    EXPECT_EQ(17u, s.size());
    EXPECT_EQ("", p.toXML(nullptr));
    const zutl::TimeStamp before = p.mTimestamp;
    // A bad time stamp text answers false and leaves the time stamp as it was.
    EXPECT_FALSE(p.fromXML("<zusl_Ping><timestamp>x</timestamp></zusl_Ping>"));
    EXPECT_EQ(bytesOf(before), bytesOf(p.mTimestamp));
    zusl::Ping q(zutl::TimeStamp(0));
    // 8 of the 9 bytes are not enough, so fromBin raises.
    EXPECT_THROW(q.fromBin(b.data(), 8), zutl::Exception);
}

}  // namespace
