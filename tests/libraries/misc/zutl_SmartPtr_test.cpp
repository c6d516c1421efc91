/*
 * Checks the reference-counted pointer holder SmartPtr and its read-only form ConstSmartPtr. It
 * covers building from a raw or null pointer, sharing through copies and assignments, and deletion
 * of the object by the last holder. It also covers the virtual uninitializeData hook, assignment
 * from a holder owned by the object being released, concurrent copying on several threads, and the
 * messages raised on a null dereference. Tracked and Node count live objects and HookedPtr counts
 * hook calls. The fixture zeroes all three counters before each test, so every test starts from
 * zero.
 */
#include "zutl_SmartPtr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts constructions and destructions of the held objects.
struct Tracked {
    static int alive;
    int value;
    explicit Tracked(int v) : value(v) { ++alive; }
    virtual ~Tracked() { --alive; }
};
int Tracked::alive = 0;

// A holder whose hook counts, as the event and mutex holders release their
// system objects; it drops its reference in its own destructor so that the
// hook is still in force.
class HookedPtr : public zutl::SmartPtr<Tracked> {
public:
    static int hookCalls;
    HookedPtr() = default;
    explicit HookedPtr(Tracked* t) : zutl::SmartPtr<Tracked>(t) {}
    HookedPtr(const HookedPtr&) = default;
    HookedPtr& operator=(const HookedPtr&) = default;
    ~HookedPtr() override { removeReference(); }
    void uninitializeData() override
    {
        ++hookCalls;
        EXPECT_EQ(1, Tracked::alive);  // runs before the object goes
    }
};
int HookedPtr::hookCalls = 0;

// A node of a singly linked list whose link owns the next node.
struct Node {
    static int alive;
    int value;
    zutl::SmartPtr<Node> next;
    explicit Node(int v) : value(v) { ++alive; }
    ~Node() { --alive; }
};
int Node::alive = 0;

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The counters are statics shared by every test in the process, so each test must start them from
// zero.
class SmartPtrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tracked::alive = 0;
        HookedPtr::hookCalls = 0;
        Node::alive = 0;
    }
};

TEST_F(SmartPtrTest, NullRawPointerGivesEmptyHolder)
{
    zutl::SmartPtr<Tracked> p(nullptr);
    EXPECT_TRUE(p.isNull());
    EXPECT_EQ(nullptr, p.get());
    zutl::SmartPtr<Tracked> copy(p);
    EXPECT_TRUE(copy.isNull());
}

// second shares first's object, and its end only drops one reference: no hook call and no
// deletion. first's end drops the last reference, so the hook runs once and then the object is
// deleted.
TEST_F(SmartPtrTest, LastHolderDeletesObjectAndRunsHookOnce)
{
    {
        HookedPtr first(new Tracked(5));
        {
            HookedPtr second(first);
            EXPECT_EQ(first.get(), second.get());
        }
        EXPECT_EQ(1, Tracked::alive);
        EXPECT_EQ(0, HookedPtr::hookCalls);
        EXPECT_EQ(5, first->value);
    }
    EXPECT_EQ(0, Tracked::alive);
    EXPECT_EQ(1, HookedPtr::hookCalls);
}

// a, b, c and d all hold one object. b's removeReference leaves three holders, and the hook runs
// once, when the last of a, c and d goes at the closing brace.
TEST_F(SmartPtrTest, HookRunsOnceAcrossManyCopiesAndAssignments)
{
    {
        HookedPtr a(new Tracked(1));
        HookedPtr b(a), c(b);
        HookedPtr d;
        d = c;
        b.removeReference();
        EXPECT_TRUE(b.isNull());
        EXPECT_EQ(0, HookedPtr::hookCalls);
    }
    EXPECT_EQ(1, HookedPtr::hookCalls);
    EXPECT_EQ(0, Tracked::alive);
}

TEST_F(SmartPtrTest, AssigningEmptyHolderDropsReference)
{
    zutl::SmartPtr<Tracked> p(new Tracked(1));
    p = zutl::SmartPtr<Tracked>();
    EXPECT_TRUE(p.isNull());
    EXPECT_EQ(0, Tracked::alive);
}

// Self-assignment through an alias keeps the count unchanged, so the object survives; only the
// explicit removeReference frees it.
TEST_F(SmartPtrTest, SelfAssignmentKeepsObject)
{
    zutl::SmartPtr<Tracked> p(new Tracked(3));
    zutl::SmartPtr<Tracked>& alias = p;
    p = alias;
    ASSERT_FALSE(p.isNull());
    EXPECT_EQ(3, p->value);
    EXPECT_EQ(1, Tracked::alive);
    p.removeReference();
    EXPECT_EQ(0, Tracked::alive);
}

// Three nodes are chained, each owned by the previous node's next.
TEST_F(SmartPtrTest, AssignFromHolderInsideReleasedObjectIsSafe)
{
    zutl::SmartPtr<Node> head(new Node(1));
    head->next = zutl::SmartPtr<Node>(new Node(2));
    head->next->next = zutl::SmartPtr<Node>(new Node(3));
    // Walking the list drops each node while its link is the source.
    head = head->next;
    EXPECT_EQ(2, head->value);
    EXPECT_EQ(2, Node::alive);
    head = head->next;
    EXPECT_EQ(3, head->value);
    EXPECT_EQ(1, Node::alive);
    head = head->next;
    EXPECT_TRUE(head.isNull());
    EXPECT_EQ(0, Node::alive);
}

// c shares p's object, so a change made through p is seen through c, and after p drops out c alone
// keeps the object alive.
TEST_F(SmartPtrTest, ConstHolderSharesWithMutableHolder)
{
    zutl::SmartPtr<Tracked> p(new Tracked(4));
    zutl::ConstSmartPtr<Tracked> c(p);
    p->value = 9;
    EXPECT_EQ(9, c->value);
    EXPECT_EQ(9, (*c).value);
    p.removeReference();
    EXPECT_EQ(1, Tracked::alive);
}

// Four threads each run 2000 rounds of making and dropping two holders of one object.
TEST_F(SmartPtrTest, HoldersOfOneObjectMayBeCopiedAndDroppedOnSeveralThreads)
{
    HookedPtr shared(new Tracked(1));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread works on holders of its own, made from its own copy.
        threads.emplace_back([own = shared] {
            for (int i = 0; i < 2000; ++i) {
                HookedPtr copy(own);
                HookedPtr other;
                other = copy;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // No hook call yet: the count never reached zero during the concurrent copies. shared is then
    // the last holder, because each thread's captured copy went with its thread.
    EXPECT_EQ(0, HookedPtr::hookCalls);
    EXPECT_EQ(1, Tracked::alive);
    shared.removeReference();
    EXPECT_EQ(1, HookedPtr::hookCalls);
    EXPECT_EQ(0, Tracked::alive);
}

// Each case names the operator in its message tail. Its text must also carry the located prefix
// "zutl_SmartPtr (" and must not contain ".h (".
TEST_F(SmartPtrTest, DereferencingEmptyHolderRaisesLocatedMessage)
{
    zutl::SmartPtr<Tracked> p;
    const zutl::ConstSmartPtr<Tracked> c;
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* tail;
    } const cases[] = {
        {"arrow", [&] { (void)p->value; }, "zutl::SmartPtr<>::operator->() - pointer is NULL!"},
        {"star", [&] { (void)(*p).value; }, "zutl::SmartPtr<>::operator*() - pointer is NULL!"},
        {"const arrow", [&] { (void)c->value; }, "zutl::SmartPtr<>::operator->() - pointer is NULL!"},
        {"const star", [&] { (void)(*c).value; }, "zutl::SmartPtr<>::operator*() - pointer is NULL!"},
    };
    for (const Case& k : cases) {
        try {
            k.call();
            ADD_FAILURE() << k.name << " did not raise";
        } catch (const zutl::Exception& e) {
            const std::string what = e.what();
            EXPECT_TRUE(endsWith(what, k.tail)) << k.name << ": " << what;
            EXPECT_NE(std::string::npos, what.find("zutl_SmartPtr (")) << what;
            EXPECT_EQ(std::string::npos, what.find(".h (")) << "path keeps its extension: " << what;
        }
    }
}

}  // namespace
