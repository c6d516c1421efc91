/*
 * Pins the file form of a single record and how fromFile refuses bad files. The form is a
 * little-endian 16-bit type id, a 32-bit payload length, then the payload, written with mode 0644.
 * FileFormTest gives each test a fresh temporary directory holding one record path, raw-byte
 * helpers to write and read that path, and removal on teardown. Faulty, a two-byte record that can
 * misreport its write or throw, drives the refused writes. The other tests feed short, oversized,
 * foreign or non-regular files and expect false with the value kept.
 */
#include "zusl_Serializable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "zu_bounded_call.h"
#include "zu_test_support.h"
#include "zutl_Double.h"
#include "zutl_Exception.h"
#include "zutl_Integer.h"
#include "zutl_String.h"

namespace {

// A record whose toBin can be made to lie about its length or to throw.
class Faulty : public zusl::Serializable {
public:
    // Honest writes two bytes and answers 2; ShortWrite writes both but answers 1; Throwing raises
    // before writing anything.
    enum Mode { Honest, ShortWrite, Throwing };
    explicit Faulty(Mode mode) : mMode(mode) {}
    uint32_t getTypeId() const override { return 37; }
    std::string getTypeName() const override { return "Faulty"; }
    std::string toXML() const override { return toXML("Faulty"); }
    std::string toXML(const char*) const override { return std::string(); }
    bool fromXML(const char*) override { return false; }
    uint32_t getBinLength() const override { return 2; }
    uint32_t toBin(unsigned char* out) const override
    {
        if (mMode == Throwing)
            throw zutl::Exception("cannot serialise");
        out[0] = 1;
        out[1] = 2;
        // Answering fewer bytes than getBinLength's 2 is what toFile must treat as a failed write.
        return mMode == ShortWrite ? 1 : 2;
    }
    // Takes any payload of two or more bytes but reports using only 1, so fromFile sees unused
    // stored bytes.
    uint32_t fromBin(const unsigned char*, uint32_t length) override { return length < 2 ? 0 : 1; }

private:
    Mode mMode;
};

class FileFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty result means no directory could be made, and the test stops there.
        mDir = zutest::makeTempDir();
        ASSERT_FALSE(mDir.empty());
        mPath = mDir + "/record.bin";
    }
    void TearDown() override
    {
        // rmdir only removes an empty directory, so a test that adds other files, such as the
        // FIFO, unlinks them itself.
        unlink(mPath.c_str());
        rmdir(mDir.c_str());
    }
    void writeBytes(const std::vector<uint8_t>& bytes)
    {
        // trunc so that a shorter case in the loop keeps no bytes of the one before.
        std::ofstream out(mPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> fileBytes()
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(zutest::readFile(mPath, bytes));
        return bytes;
    }
    std::string mDir;
    std::string mPath;
};

TEST_F(FileFormTest, IntegerRecordFileHasIdLengthAndPayload)
{
    ASSERT_TRUE(zutl::Integer(7).toFile(mPath.c_str()));
    const std::vector<uint8_t> bytes = fileBytes();
    // 0xF8 0x01 is id 504 little-endian, then the length 4, then the value 7 in four bytes.
    EXPECT_EQ((std::vector<uint8_t>{0xF8, 0x01, 0x04, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00}), bytes);
    ZU_EXPECT_GOLDEN("zusl_Integer_file.bin", bytes);
    struct stat info;
    ASSERT_EQ(0, stat(mPath.c_str(), &info));
    // Only the permission bits are compared; the file-type bits are masked off.
    EXPECT_EQ(0644u, info.st_mode & 0777u);

    zutl::Integer back;
    EXPECT_TRUE(back.fromFile(mPath.c_str()));
    EXPECT_EQ(7, back);
}

TEST_F(FileFormTest, ForeignTypeIdIsRefusedAndValueKept)
{
    ASSERT_TRUE(zutl::Integer(7).toFile(mPath.c_str()));
    zutl::Double other(2.5);
    // The file carries Integer's id 504, which does not match Double's, so the read is refused and
    // 2.5 stays.
    EXPECT_FALSE(other.fromFile(mPath.c_str()));
    EXPECT_EQ(2.5, other.mValue);
}

TEST_F(FileFormTest, BrokenFilesAreRefused)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } const cases[] = {
        {"empty", {}},
        {"half an id", {0xF8}},
        {"no length", {0xF8, 0x01, 0x04}},
        {"payload shorter than stated", {0xF8, 0x01, 0x04, 0x00, 0x00, 0x00, 0x07, 0x00}},
        {"huge stated length", {0xF8, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x00, 0x00, 0x00}},
        {"payload too short for the value", {0xF8, 0x01, 0x02, 0x00, 0x00, 0x00, 0x07, 0x00}},
        {"payload longer than the value uses", {0xF8, 0x01, 0x05, 0x00, 0x00, 0x00, 7, 0, 0, 0, 0}},
    };
    // Each case starts from the value 3 and must fail. The cases are too few bytes for the id or
    // the length, a stated length beyond the bytes present, a 0xFFFFFFFF length, a 2-byte payload
    // for a 4-byte value, and 5 bytes where the value uses 4.
    for (const Case& c : cases) {
        writeBytes(c.bytes);
        zutl::Integer value(3);
        EXPECT_FALSE(value.fromFile(mPath.c_str())) << c.name;
    }
    zutl::Integer value;
    // A path that does not exist and a directory both answer false.
    EXPECT_FALSE(value.fromFile((mDir + "/missing").c_str()));
    EXPECT_FALSE(value.fromFile(mDir.c_str()));
}

// A FIFO that no one writes held the reader in its open for ever (a model
// file of the classifier is read this way); a device is no record file.
TEST_F(FileFormTest, WhatIsNoRegularFileIsRefusedAtOnce)
{
    const std::string fifo = mDir + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // The FIFO has no writer and /dev/zero is a device that reads without end. Both must return
    // within endsWithin's bound, answer false and keep 3.
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        zutl::Integer value(3);
        // Starts true, so a call that never ends also fails the check below.
        bool read = true;
        EXPECT_TRUE(zutest::endsWithin(10000, {fifo}, [&] { read = value.fromFile(path.c_str()); })) << path;
        EXPECT_FALSE(read) << path;
        EXPECT_EQ(3, value) << path;
    }
    unlink(fifo.c_str());
}

TEST_F(FileFormTest, BytesAfterThePayloadAreIgnored)
{
    // Length 4 takes 09 00 00 00; the AA BB after it are left unread.
    writeBytes({0xF8, 0x01, 0x04, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0xAA, 0xBB});
    zutl::Integer value;
    EXPECT_TRUE(value.fromFile(mPath.c_str()));
    EXPECT_EQ(9, value);
}

TEST_F(FileFormTest, RefusedWriteLeavesExistingFileUntouched)
{
    ASSERT_TRUE(zutl::Integer(7).toFile(mPath.c_str()));
    // Neither a short write nor a throw may replace the earlier file, and a path inside a missing
    // directory fails too.
    EXPECT_FALSE(Faulty(Faulty::ShortWrite).toFile(mPath.c_str()));
    EXPECT_FALSE(Faulty(Faulty::Throwing).toFile(mPath.c_str()));
    EXPECT_FALSE(zutl::Integer(8).toFile((mDir + "/missing/x.bin").c_str()));
    EXPECT_EQ((std::vector<uint8_t>{0xF8, 0x01, 0x04, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00}), fileBytes());
    EXPECT_TRUE(Faulty(Faulty::Honest).toFile(mPath.c_str()));
    // Faulty's id 37, its length 2, then its two bytes 1 and 2.
    EXPECT_EQ((std::vector<uint8_t>{37, 0, 2, 0, 0, 0, 1, 2}), fileBytes());
    // fromBin that uses less than the stored length answers false.
    Faulty reader(Faulty::Honest);
    EXPECT_FALSE(reader.fromFile(mPath.c_str()));
}

TEST_F(FileFormTest, StringReplacesTheOneRecordFormWithBareText)
{
    ASSERT_TRUE(zutl::String("plain").toFile(mPath.c_str()));
    // No id or length precedes the text.
    EXPECT_EQ((std::vector<uint8_t>{'p', 'l', 'a', 'i', 'n'}), fileBytes());
}

}  // namespace
