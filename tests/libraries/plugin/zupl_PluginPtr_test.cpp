/*
 * Tests PluginPtr, a counted pointer to a Plugin interface, against Both, one object carrying
 * Alpha, Beta and LastError views of itself. supports<T> asks the held object for the view
 * matching an interface identifier and stores that view in a target PluginPtr that shares the same
 * count. The object is destroyed through release once its last holder lets go. The global counters
 * record calls to release and to the destructor and are reset before each test, so each test can
 * count exactly how many objects were freed.
 */
#include "zupl_Plugin.h"
#include "zupl_PluginPtr.h"

#include <gtest/gtest.h>

#include <string>

#include "zu_cstring.h"

namespace {

const char* const kAlphaId = "{11111111-2222-3333-4444-55555555AAAA}";
const char* const kBetaId = "{11111111-2222-3333-4444-55555555BBBB}";

int gReleased = 0;
int gDestroyed = 0;

class Alpha : public zupl::Plugin {
public:
    virtual int alpha() const = 0;
};

class Beta : public zupl::Plugin {
public:
    virtual int beta() const = 0;
};

// Implements two interfaces, each with its own Plugin base, plus LastError.
class Both : public Alpha, public Beta, public zupl::LastError {
public:
    Both() : mError("last failure") {}
    ~Both() override { ++gDestroyed; }
    // Hands out the base subobject matching the identifier, so the Alpha and Beta views have
    // different addresses; identifiers it does not know go on to LastError's own check.
    bool supports(const char* iid, zupl::Plugin** out) override
    {
        if (zupl::isInterface(iid, kAlphaId)) {
            *out = static_cast<Alpha*>(this);
            return true;
        }
        if (zupl::isInterface(iid, kBetaId)) {
            *out = static_cast<Beta*>(this);
            return true;
        }
        return zupl::LastError::supports(iid, out);
    }
    // Counts the call and frees the whole object; the tests expect this to run once per Both.
    void release() override
    {
        ++gReleased;
        delete this;
    }
    int alpha() const override { return 1; }
    int beta() const override { return 2; }
    const zutl::String& getErrorText() const override { return mError; }

private:
    zutl::String mError;
};

class PluginPtrTest : public ::testing::Test {
protected:
    void SetUp() override { gReleased = gDestroyed = 0; }
};

// Lower-cases an identifier byte by byte, casting to unsigned char first as tolower requires.
std::string lower(const char* id)
{
    std::string s = id;
    for (char& c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST_F(PluginPtrTest, LowerCaseIdentifierFindsTheInterface)
{
    zupl::PluginPtr<Alpha> a(new Both);
    zupl::PluginPtr<Beta> b;
    // Identifiers are matched without regard to case, so the lower-cased form still finds Beta.
    EXPECT_TRUE(a.supports<Beta>(lower(kBetaId).c_str(), &b));
    EXPECT_EQ(2, b->beta());
    zupl::PluginPtr<zupl::LastError> e;
    EXPECT_TRUE(a.supports<zupl::LastError>(lower(zupl::LastError::kInterfaceId).c_str(), &e));
    EXPECT_EQ("last failure", e->getErrorText());
}

TEST_F(PluginPtrTest, ViewsDifferButLeadToOneObject)
{
    Both* object = new Both;
    zupl::PluginPtr<Alpha> a(object);
    zupl::PluginPtr<Beta> b;
    ASSERT_TRUE(a.supports<Beta>(kBetaId, &b));
    // The two views point at different base subobjects, yet dynamic_cast from either of them
    // reaches the same Both.
    EXPECT_NE(static_cast<void*>(a.get()), static_cast<void*>(b.get()));
    EXPECT_EQ(object, dynamic_cast<Both*>(a.get()));
    EXPECT_EQ(object, dynamic_cast<Both*>(b.get()));
}

TEST_F(PluginPtrTest, ObtainedInterfaceKeepsObjectAliveAndReleasesOnce)
{
    zupl::PluginPtr<Beta> b;
    {
        zupl::PluginPtr<Alpha> a(new Both);
        zupl::PluginPtr<Alpha> copy(a);
        ASSERT_TRUE(a.supports<Beta>(kBetaId, &b));
    }
    // a and its copy are gone, but b shares their count, so the object lives on.
    EXPECT_EQ(0, gReleased);
    EXPECT_EQ(2, b->beta());
    b.removeReference();
    EXPECT_EQ(1, gReleased);
    EXPECT_EQ(1, gDestroyed);
    EXPECT_TRUE(b.isNull());
}

TEST_F(PluginPtrTest, TargetsPreviousObjectIsReleasedFirst)
{
    zupl::PluginPtr<Beta> b(new Both);  // held only by b
    zupl::PluginPtr<Alpha> a(new Both);
    // b gives up its own first Both, which is released at once; afterwards a and b share the
    // second one, so dropping a alone releases nothing.
    ASSERT_TRUE(a.supports<Beta>(kBetaId, &b));
    EXPECT_EQ(1, gReleased);
    a = zupl::PluginPtr<Alpha>();
    EXPECT_EQ(1, gReleased);
    b = zupl::PluginPtr<Beta>();
    EXPECT_EQ(2, gReleased);
}

TEST_F(PluginPtrTest, TargetMayBeTheSourceItself)
{
    // The last holder asks for another view of its own object into itself:
    // the new share is taken before the old one is dropped.
    zupl::PluginPtr<Alpha> a(new Both);
    ASSERT_TRUE(a.supports<Alpha>(kAlphaId, &a));
    EXPECT_EQ(0, gReleased);
    EXPECT_EQ(1, a->alpha());
    a.removeReference();
    EXPECT_EQ(1, gReleased);
}

TEST_F(PluginPtrTest, UnknownIdentifierLeavesTargetUntouched)
{
    zupl::PluginPtr<Alpha> a(new Both);
    Both* other = new Both;
    zupl::PluginPtr<Beta> b(other);
    EXPECT_FALSE(a.supports<Beta>("{00000000-0000-0000-0000-000000000000}", &b));
    EXPECT_EQ(static_cast<Beta*>(other), b.get());
    zupl::PluginPtr<zupl::Schemes> s;
    // The identifier is known, but the view it yields is not a Schemes, so supports still answers
    // false and the target stays null.
    EXPECT_FALSE(a.supports<zupl::Schemes>(kAlphaId, &s));  // the object is no Schemes
    EXPECT_TRUE(s.isNull());
    EXPECT_EQ(0, gReleased);
}

TEST_F(PluginPtrTest, EmptyPointerRaises)
{
    zupl::PluginPtr<Alpha> a;
    zupl::PluginPtr<Beta> b;
    try {
        a.supports<Beta>(kBetaId, &b);
        FAIL() << "no exception";
    } catch (const zutl::Exception& e) {
        const std::string what = e.what();
        // Only the tail of the message is compared; whatever precedes it goes unchecked.
        const std::string tail = "PluginPtr::supports() - pointer is NULL!";
        ASSERT_GE(what.size(), tail.size());
        EXPECT_EQ(tail, what.substr(what.size() - tail.size()));
    }
}

TEST_F(PluginPtrTest, CopiesShareOneCount)
{
    zupl::PluginPtr<Alpha> a(new Both);
    {
        zupl::PluginPtr<Alpha> b(a);
        zupl::PluginPtr<Alpha> c;
        c = b;
        const zupl::PluginPtr<Alpha>& same = c;
        // Assigning c to itself through a reference must keep the shared count intact; the single
        // release after a is dropped shows it was neither dropped early nor doubled.
        c = same;
    }
    EXPECT_EQ(0, gReleased);
    a = zupl::PluginPtr<Alpha>();
    EXPECT_EQ(1, gReleased);
}

class SchemeSource : public zupl::Schemes {
public:
    void getSchemes(zusl::StringMap<zutl::Integer>& schemes) const override { schemes["dvc"] = 1; }
};

TEST_F(PluginPtrTest, SchemesAnswersItsOwnIdentifier)
{
    SchemeSource* s = new SchemeSource;
    zupl::Plugin* out = nullptr;
    // The identifier mixes upper and lower case, another check that matching ignores case.
    EXPECT_TRUE(s->supports("{d59fed8d-450f-41F4-8b0e-df1989af5fa9}", &out));
    EXPECT_EQ(static_cast<zupl::Plugin*>(s), out);
    zupl::Plugin* untouched = nullptr;
    EXPECT_FALSE(s->supports(zupl::LastError::kInterfaceId, &untouched));
    EXPECT_EQ(nullptr, untouched);
    zusl::StringMap<zutl::Integer> schemes;
    s->getSchemes(schemes);
    EXPECT_EQ(1, schemes["dvc"].getValue());
    // No PluginPtr holds s, so it is released by hand.
    s->release();
}

}  // namespace
