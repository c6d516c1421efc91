// Application events: payloads written byte for byte into numbered files,
// a refused send, and numbering that continues across a restart of the kit.
#include <unistd.h>

#include "csdk_test_support.h"
#include "zu_test_support.h"

namespace {

using csdktest::KitTest;
using csdktest::setKitVar;

class EventTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        mDir = zutest::makeTempDir();
        // Set in SetUp, before any test calls start(), so each EventTest kit writes into this
        // test's own empty folder.
        setKitVar("EVENT_DIR", mDir);
    }
    // Reads event file n with six-digit zero padding, e.g. n = 3 gives "/event_000003.txt".
    // Whether the read succeeded goes to mPresent, which callers check on their own, since an
    // empty payload also yields empty bytes.
    std::vector<uint8_t> eventFile(int n)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/event_%06d.txt", n);
        std::vector<uint8_t> out;
        mPresent = zutest::readFile(mDir + name, out);
        return out;
    }
    // The size comes from std::string, so a payload with an embedded NUL byte is sent in full.
    int send(const std::string& payload) { return csdk_event_send(payload.data(), 0, payload.size()); }
    std::string mDir;
    bool mPresent = false;
};

TEST_F(EventTest, PayloadsAreWrittenExactlyIntoNumberedFiles)
{
    start();
    // Covers leading and trailing whitespace, binary bytes (the explicit length 17 keeps the
    // embedded NUL), and an empty payload, which must still produce a file.
    const std::string payloads[] = {
        "      <CameraAppEventPayload>\n      <vendorName>Corvane</vendorName>\n      ",
        std::string("bytes \0 \xff \r\n kept", 17),
        "",
    };
    int n = 0;
    for (const std::string& p : payloads) {
        ASSERT_EQ(0, send(p));
        // Files are numbered from 1 and rise by one per accepted send.
        EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.end()), eventFile(++n));
        EXPECT_TRUE(mPresent);
    }
}

TEST_F(EventTest, ConfiguredSendIsRefusedWithItsCode)
{
    setKitVar("EVENT_REFUSE", "2:-77");
    start();
    EXPECT_EQ(0, send("one"));
    // With EVENT_REFUSE "2:-77", the second send is refused and returns -77.
    EXPECT_EQ(-77, send("two"));
    eventFile(2);
    EXPECT_FALSE(mPresent) << "a refused event leaves no file";
    EXPECT_EQ(0, send("three"));
    // The refused send still used number 2, so the next accepted send lands in file 3.
    EXPECT_EQ(std::vector<uint8_t>({'t', 'h', 'r', 'e', 'e'}), eventFile(3));
}

TEST_F(EventTest, NumberingContinuesAfterTheKitRestarts)
{
    start();
    ASSERT_EQ(0, send("first"));
    stop();
    start();
    ASSERT_EQ(0, send("second"));
    // After the restart, numbering goes on at 2 instead of starting over at 1 and overwriting file
    // 1.
    EXPECT_EQ(std::vector<uint8_t>({'f', 'i', 'r', 's', 't'}), eventFile(1)) << "not overwritten";
    EXPECT_EQ(std::vector<uint8_t>({'s', 'e', 'c', 'o', 'n', 'd'}), eventFile(2));
}

TEST_F(EventTest, NullPayloadOrUnwritableFolderFails)
{
    start();
    EXPECT_EQ(CSDK_ERR_EVENT, csdk_event_send(nullptr, 0, 4));
    // A null pointer with zero length is accepted. The failed call above used number 1, so this
    // send wrote event_000002.txt.
    EXPECT_EQ(0, csdk_event_send(nullptr, 0, 0));
    // That file is the folder's only content and must be removed, because rmdir only removes an
    // empty folder.
    std::remove((mDir + "/event_000002.txt").c_str());
    ASSERT_EQ(0, rmdir(mDir.c_str()));
    // With the folder gone, the write fails and the send answers CSDK_ERR_EVENT.
    EXPECT_EQ(CSDK_ERR_EVENT, send("lost"));
}

TEST_F(EventTest, MissingEventFolderIsRefusedAtStart)
{
    setKitVar("EVENT_DIR", mDir + "/missing");
    const int rc = csdk_init();
    EXPECT_EQ(CSDK_ERR_CONFIG, rc);
    // The refusal text names the variable with its CSDK_SIM_ prefix.
    EXPECT_NE(nullptr, std::strstr(csdk_strerr(rc), "CSDK_SIM_EVENT_DIR"));
}

// This uses the plain fixture, so no EVENT_DIR is set, and a send still answers 0.
TEST_F(KitTest, EventsWithoutFolderAreAccepted)
{
    start();
    EXPECT_EQ(0, csdk_event_send("x", 0, 1));
}

}  // namespace
