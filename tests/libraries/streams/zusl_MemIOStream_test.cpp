/*
 * Exercises zusl::MemIOStream, an in-memory record queue that writes serialised objects at its end
 * and reads, peeks or skips them from a read position at its front. Tests build streams through
 * operator<<, write, close and direct buffer fills, then check counts, sizes, capacities and the
 * exact bytes left unread. Raised errors are compared as full located messages built by located(),
 * so each expected text names the library source and the failing method. The helper records Faulty
 * and OneRecordSource inject writer, reader and source failures, and the tests check that the
 * stored records stay intact after each one.
 */
#include "zusl_MemIOStream.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zu_test_support.h"
#include "zusl_EndOfFile.h"
#include "zusl_TestRecords.h"
#include "zutl_Exception.h"
#include "zutl_Integer.h"
#include "zutl_String.h"

namespace {

using zutest::raisedText;
using zutest::readFrom;

// Path that prefixes every expected MemIOStream message; located() appends a source line in
// parentheses and the method text.
const std::string kLocation = "../../../../../libraries/src/streams/zusl_MemIOStream";

std::string located(int line, const std::string& text)
{
    return kLocation + " (" + std::to_string(line) + "): zusl::MemIOStream::" + text;
}

// Copies the bytes from the read position to the end, as getBuffer reports them, so two streams
// can be compared by their unread records only.
std::vector<uint8_t> unreadBytes(const zusl::MemIOStream& s)
{
    const unsigned char* data = nullptr;
    uint32_t length = 0;
    s.getBuffer(data, length);
    return std::vector<uint8_t>(data, data + length);
}

// The binary form; toBin() must write as many bytes as getBinLength() announced.
std::vector<uint8_t> binaryForm(const zusl::Serializable& object)
{
    const std::vector<uint8_t> out = zutest::binaryOf(object);
    EXPECT_EQ(object.getBinLength(), out.size());
    return out;
}

// A record whose writer or reader misbehaves on request.
class Faulty : public zusl::Serializable {
public:
    // Each fault drives one failure path: ThrowOnWrite and ShortWrite break toBin, ThrowOnRead and
    // ThrowIntOnRead break fromBin with a zutl::Exception or with a non-exception value, and
    // HugeLength announces UINT32_MAX bytes so that growing the buffer must overflow 32 bits.
    enum Fault { None, ThrowOnWrite, ShortWrite, ThrowOnRead, ThrowIntOnRead, HugeLength };
    explicit Faulty(Fault fault = None) : mFault(fault) {}
    uint32_t getTypeId() const override { return 900; }
    std::string getTypeName() const override { return "Faulty"; }
    std::string toXML() const override { return ""; }
    std::string toXML(const char*) const override { return ""; }
    bool fromXML(const char*) override { return false; }
    uint32_t getBinLength() const override { return mFault == HugeLength ? UINT32_MAX : 4; }
    uint32_t toBin(unsigned char* out) const override
    {
        if (mFault == ThrowOnWrite)
            throw zutl::Exception("no bytes today");
        std::memcpy(out, "abcd", 4);
        // Announces 4 bytes but reports writing 3, so the stream sees a length mismatch.
        return mFault == ShortWrite ? 3 : 4;
    }
    uint32_t fromBin(const unsigned char*, uint32_t) override
    {
        if (mFault == ThrowOnRead)
            throw zutl::Exception("bad payload");
        if (mFault == ThrowIntOnRead)
            throw 7;
        return 4;
    }

private:
    Fault mFault;
};

// A source stream that hands out one prepared record.
class OneRecordSource : public zusl::IStream {
public:
    explicit OneRecordSource(std::vector<uint8_t> record) : mRecord(std::move(record)) {}
    uint16_t getNextType() const override { return 0; }
    bool isEmpty() const override { return mRecord.empty(); }
    uint32_t read(zusl::Serializable&) override { return 0; }
    uint32_t skip() override { return 0; }
    zusl::IStream& operator>>(zusl::Serializable&) override { return *this; }
    // Hands out a new[] copy of the record once, then clears it so that later calls return false
    // and isEmpty turns true.
    bool readNextObject(unsigned char*& data, uint32_t& length) override
    {
        if (mRecord.empty())
            return false;
        data = new unsigned char[mRecord.size()];
        std::memcpy(data, mRecord.data(), mRecord.size());
        length = static_cast<uint32_t>(mRecord.size());
        mRecord.clear();
        return true;
    }

private:
    std::vector<uint8_t> mRecord;
};

TEST(MemIOStreamTest, EndOfFileIntoUnallocatedStreamTakesExactlyEightBytes)
{
    // Capacity 0 means no buffer yet; close() appends an EndOfFile record and the buffer grows to
    // exactly its 8 bytes, twice 0 plus the 8 needed.
    zusl::MemIOStream s(0);
    EXPECT_EQ(0u, s.capacity());
    EXPECT_EQ(8u, s.close());
    EXPECT_EQ(8u, s.capacity());
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}), unreadBytes(s));
    EXPECT_EQ(1u, s.count());
    EXPECT_TRUE(s.isEOF());
    EXPECT_EQ(1, s.getNextType());
}

TEST(MemIOStreamTest, WritesAndReadsRecordsInOrder)
{
    zusl::MemIOStream s;
    // An Integer record takes 12 bytes: an 8-byte header and a 4-byte payload.
    EXPECT_EQ(12u, s.write(zutl::Integer(7)));
    s << zutl::String("ab");
    EXPECT_EQ(2u, s.count());
    EXPECT_FALSE(s.isEOF());
    // 504 is the type of the next unread record, the Integer.
    EXPECT_EQ(504, s.getNextType());
    zutl::Integer i;
    EXPECT_EQ(12u, s.read(i));
    EXPECT_EQ(7, i.getValue());
    zutl::String text;
    s >> text;
    EXPECT_EQ("ab", text);
    // Reading every record leaves the stream empty but not at EOF, since no EndOfFile record was
    // written.
    EXPECT_TRUE(s.isEmpty());
    EXPECT_FALSE(s.isEOF());
}

TEST(MemIOStreamTest, SerialisableFormHoldsTheUnreadRecords)
{
    zusl::MemIOStream s;
    s << zutl::Integer(7) << zutl::String("ab");
    const std::vector<uint8_t> bytes = binaryForm(s);
    // The form is a 4-byte prefix followed by the unread records: 12 bytes for the Integer and 15
    // for the String "ab".
    EXPECT_EQ(4u + 12u + 15u, bytes.size());
    ZU_EXPECT_GOLDEN("zusl_MemIOStream_integer7_stringab.bin", bytes);

    zusl::MemIOStream back;
    // fromBin reports the whole form as consumed and rebuilds both records.
    EXPECT_EQ(bytes.size(), back.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(2u, back.count());
    EXPECT_EQ(6u, back.getTypeId());
    EXPECT_EQ("zusl_MemIOStream", back.getTypeName());
}

TEST(MemIOStreamTest, EmptyStreamFormIsFourZeroBytes)
{
    zusl::MemIOStream s;
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), binaryForm(s));
    zusl::MemIOStream back;
    back << zutl::Integer(1);
    const uint8_t empty[] = {0, 0, 0, 0};
    // Loading the empty form replaces the Integer already held, so the stream ends empty.
    EXPECT_EQ(4u, back.fromBin(empty, 4));
    EXPECT_TRUE(back.isEmpty());
}

TEST(MemIOStreamTest, NextTypeOfEmptyStreamIsEndOfFileAndOfAPartialHeaderRaises)
{
    zusl::MemIOStream s;
    // An empty stream reports the EndOfFile type 1 rather than raising.
    EXPECT_EQ(1, s.getNextType());
    unsigned char* p = nullptr;
    // Reserves 3 bytes at the end, fewer than a record header, so every header read below must
    // raise.
    s.getWriteBuffer(p, 3);
    EXPECT_EQ(located(294, "getNextType() - no data"), raisedText([&] { s.getNextType(); }));
    EXPECT_EQ(located(485, "skip() - no data"), raisedText([&] { s.skip(); }));
    EXPECT_EQ(located(313, "checkTypes() - no data"), raisedText([&] { s.checkTypes({nullptr}); }));
    // validate() is false because the stored bytes do not form whole records.
    EXPECT_FALSE(s.validate());
}

TEST(MemIOStreamTest, ReadingFromEmptyStreamIsATypeMismatch)
{
    zusl::MemIOStream s;
    zutl::Integer i(5);
    // The empty stream's next type is EndOfFile (1), which does not match the Integer (504); the
    // target keeps its value 5.
    EXPECT_EQ(located(341, "read() - type mismatch"), raisedText([&] { s.read(i); }));
    EXPECT_EQ(located(376, "peek() - type mismatch 1 != 504"), raisedText([&] { s.peek(i); }));
    EXPECT_EQ(5, i.getValue());
}

TEST(MemIOStreamTest, NeverReadsIntoAnEndOfFile)
{
    zusl::MemIOStream s;
    s.close();
    zusl::EndOfFile eof;
    // An EndOfFile target is refused even when the next record is an EndOfFile.
    EXPECT_EQ(located(340, "read() - trying to read EOF"), raisedText([&] { s.read(eof); }));
    EXPECT_EQ(located(374, "peek() - trying to read EOF"), raisedText([&] { s.peek(eof); }));
    s << zutl::Integer(1);
    // The same refusal holds inside a peek list, before the Integer behind the EndOfFile is
    // reached.
    EXPECT_EQ(located(423, "peek() - trying to read EOF"), raisedText([&] { s.peek({&eof, nullptr}); }));
    // skip() removes the 8-byte EndOfFile record, leaving only the Integer.
    EXPECT_EQ(8u, s.skip());
    EXPECT_EQ(1u, s.count());
}

TEST(MemIOStreamTest, ReaderFailuresLeaveTheReadPosition)
{
    struct Case {
        Faulty::Fault fault;
        std::string readText;
        std::string peekText;
    };
    const Case cases[] = {
        {Faulty::ThrowOnRead, located(354, "read() - bad payload"), located(389, "peek() - bad payload")},
        {Faulty::ThrowIntOnRead, located(359, "read() - could not read object"),
         located(394, "peek() - could not read object")},
    };
    // Each case stores a good Faulty record and then reads it with a failing reader; after both
    // read and peek the stream must still hold one 12-byte record.
    for (const Case& c : cases) {
        zusl::MemIOStream s;
        s << Faulty();
        Faulty reader(c.fault);
        EXPECT_EQ(c.readText, raisedText([&] { s.read(reader); }));
        EXPECT_EQ(c.peekText, raisedText([&] { s.peek(reader); }));
        EXPECT_EQ(1u, s.count());
        EXPECT_EQ(12u, s.size());
    }
    zusl::MemIOStream s;
    s << Faulty();
    Faulty reader(Faulty::ThrowOnRead);
    // The list form of peek wraps reader failures the same way, with its own source location.
    EXPECT_EQ(located(433, "peek() - bad payload"), raisedText([&] { s.peek({&reader}); }));
    Faulty other(Faulty::ThrowIntOnRead);
    EXPECT_EQ(located(438, "peek() - could not read object"), raisedText([&] { s.peek({&other}); }));
}

TEST(MemIOStreamTest, FailedWriteLeavesNoPartOfTheRecord)
{
    const Faulty::Fault faults[] = {Faulty::ThrowOnWrite, Faulty::ShortWrite};
    for (Faulty::Fault fault : faults) {
        zusl::MemIOStream s;
        s << zutl::Integer(3);
        // A thrown writer and a short write raise the same message, and the stream must still hold
        // only the valid Integer 3, so the next write appends cleanly after it.
        EXPECT_EQ(located(262, "couldn't convert object to binary data"), raisedText([&] { s.write(Faulty(fault)); }));
        EXPECT_EQ(1u, s.count());
        EXPECT_EQ(12u, s.size());
        EXPECT_TRUE(s.validate());
        s << zutl::Integer(4);
        zutl::Integer a, b;
        s >> a >> b;
        EXPECT_EQ(3, a.getValue());
        EXPECT_EQ(4, b.getValue());
    }
}

TEST(MemIOStreamTest, GrowthBeyondThirtyTwoBitsRaisesBadAllocAndKeepsTheStream)
{
    zusl::MemIOStream s;
    s << zutl::Integer(3);
    // Room for UINT32_MAX payload bytes plus a header cannot be counted in 32 bits, so write
    // raises std::bad_alloc and the 12 stored bytes stay.
    EXPECT_THROW(s.write(Faulty(Faulty::HugeLength)), std::bad_alloc);
    EXPECT_EQ(12u, s.size());
    EXPECT_TRUE(s.validate());
    unsigned char* p = nullptr;
    // 12 stored bytes plus UINT32_MAX - 8 requested also overflows 32 bits.
    EXPECT_THROW(s.getWriteBuffer(p, UINT32_MAX - 8), std::bad_alloc);
    EXPECT_EQ(12u, s.size());
}

TEST(MemIOStreamTest, CompactsInsteadOfGrowingWhenTheFrontIsSpent)
{
    // Capacity 32: the three records fill 12 + 8 + 8 = 28 bytes, and the read and the skip below
    // spend the first 20 of them.
    zusl::MemIOStream s(32);
    s << zutl::Integer(1);  // 12 bytes, read below
    s.close();              // 8 bytes, skipped below
    s.close();              // 8 bytes: the one unread record
    const unsigned char* start = nullptr;
    uint32_t length = 0;
    s.getBuffer(start, length);
    zutl::Integer i;
    s.read(i);
    s.skip();
    ASSERT_EQ(8u, s.size());

    // The new 12 bytes would need 40 bytes from the current start, more than 32, but once the 8
    // unread bytes move to the front 8 + 12 = 20 fit, so the buffer is compacted rather than
    // grown.
    s << zutl::Integer(2);
    EXPECT_EQ(32u, s.capacity());
    const unsigned char* now = nullptr;
    s.getBuffer(now, length);
    // The same buffer address shows that no reallocation happened.
    EXPECT_EQ(start, now);
    EXPECT_EQ(20u, length);
    EXPECT_EQ(2u, s.count());
    EXPECT_TRUE(s.isEOF());
}

TEST(MemIOStreamTest, GrowsToTwiceTheCapacityPlusTheNeed)
{
    zusl::MemIOStream s(32);
    s << zutl::Integer(1) << zutl::Integer(2);
    ASSERT_EQ(24u, s.size());
    // 24 + 12 = 36 exceeds 32, so the capacity becomes 2 * 32 + 12 = 76.
    s << zutl::Integer(3);
    EXPECT_EQ(76u, s.capacity());
    EXPECT_EQ(3u, s.count());
}

TEST(MemIOStreamTest, PeekOfACountAndCheckTypes)
{
    zusl::MemIOStream s;
    s << zutl::Integer(7) << zutl::String("ab") << zutl::Integer(9);
    zutl::Integer a, b;
    zutl::String text;
    // In a peek list a nullptr passes over one record without reading it; the answer is the byte
    // total of the records visited, here 12 + 15 + 12, and nothing is consumed.
    EXPECT_EQ(12u + 15u + 12u, s.peek({&a, nullptr, &b}));
    EXPECT_EQ(7, a.getValue());
    EXPECT_EQ(9, b.getValue());
    EXPECT_EQ(27u, s.peek({nullptr, &text}));
    EXPECT_EQ("ab", text);
    EXPECT_EQ(3u, s.count());

    // A type mismatch in a list raises, while a list longer than the stored records, or an empty
    // list, answers 0.
    EXPECT_EQ(located(424, "peek() - type mismatch"), raisedText([&] { s.peek({&text}); }));
    EXPECT_EQ(0u, s.peek({&a, &text, &b, nullptr}));
    EXPECT_EQ(0u, s.peek({}));

    // checkTypes answers with a bool on the same matching rules as peek lists, with nullptr
    // matching any type.
    EXPECT_TRUE(s.checkTypes({&a, &text, &b}));
    EXPECT_TRUE(s.checkTypes({nullptr, nullptr}));
    EXPECT_TRUE(s.checkTypes({}));
    EXPECT_FALSE(s.checkTypes({&text}));
    EXPECT_FALSE(s.checkTypes({&a, &text, &b, nullptr}));
}

TEST(MemIOStreamTest, ALoneEmptyRecordIsNotPeekable)
{
    zusl::MemIOStream s;
    s.close();
    // A lone EndOfFile record does not count as a peekable record: passing over it answers 0 and
    // checkTypes({nullptr}) is false.
    EXPECT_EQ(0u, s.peek({nullptr}));
    EXPECT_EQ(1u, s.count());
    EXPECT_FALSE(s.checkTypes({nullptr}));
    EXPECT_TRUE(s.checkTypes({}));
}

TEST(MemIOStreamTest, WaitAnswersAtOnceWhenItCan)
{
    zusl::MemIOStream s;
    s << zutl::Integer(1);
    // wait(0) answers false even with a record stored, while a longer time-out answers true at
    // once.
    EXPECT_FALSE(s.wait(0));
    EXPECT_TRUE(s.wait(0xFFFFFFFFu));
    EXPECT_TRUE(s.wait(1000));

    zusl::MemIOStream empty;
    const auto start = std::chrono::steady_clock::now();
    // With nothing stored, wait runs out its whole 20 ms time-out.
    EXPECT_FALSE(empty.wait(20));
    const auto took = std::chrono::steady_clock::now() - start;
    // The clock counts whole milliseconds: allow for the part of one.
    EXPECT_GE(took, std::chrono::milliseconds(19));
    EXPECT_LT(took, std::chrono::seconds(2));
}

TEST(MemIOStreamTest, CopyHoldsOnlyTheUnreadRecordsAtTheStart)
{
    // The copy takes the source capacity 64 but holds only the unread Integer 2, and reading from
    // it leaves the source's count unchanged.
    zusl::MemIOStream s(64);
    s << zutl::Integer(1) << zutl::Integer(2);
    zutl::Integer i;
    s >> i;
    zusl::MemIOStream copy(s);
    EXPECT_EQ(64u, copy.capacity());
    EXPECT_EQ(unreadBytes(s), unreadBytes(copy));
    copy >> i;
    EXPECT_EQ(2, i.getValue());
    EXPECT_EQ(1u, s.count());

    // Assignment also takes the source capacity, replacing the target's own 8.
    zusl::MemIOStream assigned(8);
    assigned = s;
    EXPECT_EQ(64u, assigned.capacity());
    EXPECT_EQ(unreadBytes(s), unreadBytes(assigned));

    // Copying or assigning from a stream with no buffer leaves capacity 0.
    zusl::MemIOStream unallocated;
    assigned = unallocated;
    EXPECT_EQ(0u, assigned.capacity());
    EXPECT_TRUE(assigned.isEmpty());
    zusl::MemIOStream copyOfNothing(unallocated);
    EXPECT_EQ(0u, copyOfNothing.capacity());
}

TEST(MemIOStreamTest, SelfAssignmentKeepsTheRecords)
{
    zusl::MemIOStream s;
    s << zutl::Integer(1) << zutl::Integer(2);
    zutl::Integer i;
    s >> i;
    zusl::MemIOStream& same = s;
    // Assigning a stream to itself must not drop the unread Integer 2.
    s = same;
    EXPECT_EQ(1u, s.count());
    s >> i;
    EXPECT_EQ(2, i.getValue());
}

TEST(MemIOStreamTest, DirectBufferFillIsWholeOnlyAfterValidate)
{
    zusl::MemIOStream source;
    source << zutl::Integer(42) << zutl::String("xyz");
    const std::vector<uint8_t> records = unreadBytes(source);

    zusl::MemIOStream s;
    s << zutl::Integer(1);
    // clear() drops the written Integer before the direct fill.
    s.clear();
    unsigned char* p = nullptr;
    // Reserves 64 bytes for writing; size counts all 64 until finalizeBuffer trims them.
    s.getWriteBuffer(p, 64);
    std::memcpy(p, records.data(), records.size());
    // 65 exceeds the 64 reserved, so the call is ignored, and the 64 bytes, of which only 27 hold
    // records, fail validate().
    s.finalizeBuffer(p, 65);  // more than was reserved: no change
    EXPECT_EQ(64u, s.size());
    EXPECT_FALSE(s.validate());
    // Trimming to the 27 copied bytes leaves exactly the Integer and String records, which
    // validate.
    s.finalizeBuffer(p, static_cast<uint32_t>(records.size()));
    EXPECT_EQ(records.size(), s.size());
    EXPECT_TRUE(s.validate());
    zutl::Integer i;
    s >> i;
    EXPECT_EQ(42, i.getValue());
}

TEST(MemIOStreamTest, RecordsRunningPastTheStoredBytesAreNeverRead)
{
    // A header announcing 100 payload bytes of which 4 are stored.
    zusl::MemIOStream s;
    unsigned char* p = nullptr;
    s.getWriteBuffer(p, 12);
    const uint8_t broken[] = {0xF8, 0x01, 0, 0, 100, 0, 0, 0, 7, 0, 0, 0};
    std::memcpy(p, broken, sizeof broken);
    // count() is 0 because no whole record is stored; each read path below raises instead of
    // reading past the 12 bytes, and the size stays 12.
    EXPECT_FALSE(s.validate());
    EXPECT_EQ(0u, s.count());
    zutl::Integer i;
    EXPECT_EQ(located(228, "read() - record runs past the stored bytes"), raisedText([&] { s.read(i); }));
    EXPECT_EQ(located(251, "peek() - record runs past the stored bytes"), raisedText([&] { s.peek(i); }));
    EXPECT_EQ(located(316, "skip() - record runs past the stored bytes"), raisedText([&] { s.skip(); }));
    EXPECT_EQ(0u, s.peek({&i}));
    EXPECT_FALSE(s.checkTypes({nullptr}));
    EXPECT_EQ(12u, s.size());
}

TEST(MemIOStreamTest, RejectsBrokenBinaryForms)
{
    struct Case {
        std::vector<uint8_t> bytes;
        bool plainFailure;  // else the setBuffer() message
        const char* why;
    };
    // Message expected when the byte prefix is consistent but the records inside it are not.
    const std::string notValid = located(643, "setBuffer() - resulting memory is not valid.");
    const Case cases[] = {
        {{}, true, "no bytes"},
        {{0, 0, 0}, true, "short count"},
        {{8, 0, 0, 0, 1, 0, 0, 0}, true, "length beyond the bytes given"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0}, true, "length that would wrap"},
        {{4, 0, 0, 0, 1, 0, 0, 0}, false, "piece shorter than a header"},
        {{8, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, false, "payload beyond the records"},
        {{12, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9}, false, "trailing bytes"},
        {{8, 0, 0, 0, 1, 0, 0, 0, 0xF8, 0xFF, 0xFF, 0xFF}, false, "negative payload length"},
    };
    // Each case loads into a stream holding one Integer: a plain failure leaves that record, a
    // setBuffer failure empties the stream, and either way validate() must hold afterwards.
    for (const Case& c : cases) {
        zusl::MemIOStream s;
        s << zutl::Integer(5);
        // From an exact-size copy, so that any over-read shows under the sanitizer.
        const std::string message = raisedText([&] { readFrom(s, c.bytes); });
        if (c.plainFailure) {
            EXPECT_EQ("zusl::Serializable::fromBin() - Failed!", message) << c.why;
            EXPECT_EQ(1u, s.count()) << c.why;
        } else {
            EXPECT_EQ(notValid, message) << c.why;
            EXPECT_TRUE(s.isEmpty()) << c.why;
        }
        EXPECT_TRUE(s.validate()) << c.why;
    }
}

TEST(MemIOStreamTest, ConstructionFromBytesChecksTheRecords)
{
    const uint8_t good[] = {1, 0, 0, 0, 0, 0, 0, 0};
    // Construction from bytes runs the same record check, so bytes that do not form a whole record
    // make the constructor raise.
    zusl::MemIOStream s(good, 8);
    EXPECT_TRUE(s.isEOF());
    const uint8_t bad[] = {1, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_THROW(zusl::MemIOStream(bad, 8), zutl::Exception);
}

TEST(MemIOStreamTest, SetBufferAcceptsItsOwnBytes)
{
    zusl::MemIOStream s;
    s << zutl::Integer(1) << zutl::Integer(2);
    zutl::Integer i;
    s >> i;
    const unsigned char* data = nullptr;
    uint32_t length = 0;
    s.getBuffer(data, length);
    // Passing the stream's own buffer back to setBuffer must still leave the unread Integer 2
    // readable.
    s.setBuffer(data, length);
    EXPECT_EQ(1u, s.count());
    s >> i;
    EXPECT_EQ(2, i.getValue());
}

TEST(MemIOStreamTest, SavesAndLoadsTheUnreadRecords)
{
    const std::string dir = zutest::makeTempDir();
    const std::string path = dir + "/records.bin";
    zusl::MemIOStream s;
    s << zutl::Integer(1) << zutl::String("two");
    zutl::Integer i;
    s >> i;
    // save() writes the unread records, so the loaded stream below matches only the String "two".
    ASSERT_TRUE(s.save(path.c_str()));

    zusl::MemIOStream back(4);
    back << zutl::Integer(9);
    // Loading replaces the Integer 9 that back held, even though back started with capacity 4.
    EXPECT_TRUE(back.load(path.c_str()));
    EXPECT_EQ(unreadBytes(s), unreadBytes(back));

    // A missing file answers false and keeps the loaded record.
    EXPECT_FALSE(back.load((dir + "/missing.bin").c_str()));
    EXPECT_EQ(1u, back.count());

    const std::string brokenPath = dir + "/broken.bin";
    FILE* f = fopen(brokenPath.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite("\x01\x00\x00\x00\x05\x00\x00\x00", 1, 8, f);
    fclose(f);
    // A file whose bytes do not form a valid stream answers false and leaves the stream empty but
    // valid.
    EXPECT_FALSE(back.load(brokenPath.c_str()));
    EXPECT_TRUE(back.isEmpty());
    EXPECT_TRUE(back.validate());
    remove(path.c_str());
    remove(brokenPath.c_str());
    rmdir(dir.c_str());
}

TEST(MemIOStreamTest, LoadRefusesAFifoAndKeepsTheRecords)
{
    const std::string dir = zutest::makeTempDir();
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    zusl::MemIOStream s;
    s << zutl::Integer(9);
    // Loading from a FIFO answers false and the stored Integer 9 stays.
    EXPECT_FALSE(s.load(fifo.c_str()));
    EXPECT_EQ(1u, s.count());
    remove(fifo.c_str());
    rmdir(dir.c_str());
}

TEST(MemIOStreamTest, MovesWholeRecordsFromASourceStream)
{
    zusl::MemIOStream s;
    OneRecordSource good({0xF8, 0x01, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0});
    // operator<< pulls one record through readNextObject and appends it whole, so it reads back as
    // the Integer 3.
    s << good;
    zutl::Integer i;
    s >> i;
    EXPECT_EQ(3, i.getValue());

    OneRecordSource none({});
    // A source with nothing to hand out adds nothing.
    s << none;
    EXPECT_TRUE(s.isEmpty());

    OneRecordSource broken({0xF8, 0x01, 0, 0, 9, 0, 0, 0, 3, 0, 0, 0});
    // A handed-out record whose header does not match its bytes is refused and nothing is
    // appended.
    EXPECT_EQ(located(174, "operator<<() - the source handed out a broken record"), raisedText([&] { s << broken; }));
    EXPECT_TRUE(s.isEmpty());

    zusl::MemIOStream other;
    other << zutl::Integer(1);
    // A MemIOStream used as a plain IStream source raises, because its readNextObject is not
    // implemented.
    EXPECT_EQ(located(704, "readNextObject() - not implemented"),
              raisedText([&] { s << static_cast<zusl::IStream&>(other); }));
}

TEST(MemIOStreamTest, HasNoXmlForm)
{
    zusl::MemIOStream s;
    // Both XML forms raise located messages.
    EXPECT_EQ(located(685, "toXML() - not implemented"), raisedText([&] { s.toXML(); }));
    EXPECT_EQ(located(694, "fromXML() - not implemented"), raisedText([&] { s.fromXML("<a/>"); }));
}

TEST(MemIOStreamTest, PurgeReserveAndDefrag)
{
    zusl::MemIOStream s;
    // reserve grows the buffer to the size asked but never shrinks it, as reserve(8) shows.
    s.reserve(16);
    EXPECT_EQ(16u, s.capacity());
    s << zutl::Integer(1);
    s.reserve(8);
    EXPECT_EQ(16u, s.capacity());
    s.close();
    zutl::Integer i;
    s >> i;
    // After defrag the unread EndOfFile record is still next; checkBuff(100) then makes room for
    // 100 bytes after its 8, so capacity reaches at least 108.
    s.defrag();
    EXPECT_TRUE(s.isEOF());
    EXPECT_TRUE(s.checkBuff(100));
    EXPECT_GE(s.capacity(), 108u);
    // purge releases the buffer: capacity 0, and getBuffer overwrites the sentinel pointer and
    // length with nullptr and 0.
    s.purge();
    EXPECT_EQ(0u, s.capacity());
    EXPECT_TRUE(s.isEmpty());
    const unsigned char* data = reinterpret_cast<const unsigned char*>(1);
    uint32_t length = 5;
    s.getBuffer(data, length);
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0u, length);
}

}  // namespace
