/*
 * Tests zutl::Attributes, a map from names to strings in which an empty value means the name is
 * absent. Its namespace helpers store values under "ns:key" names and keep a sorted, "|"-joined
 * list of namespace names in a chosen attribute. Record exposes the protected attributeMap so the
 * tests can see exactly which entries are stored.
 */
#include "zutl_Attributes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using zutl::String;

// Shows the attribute map, which the class keeps for derived records.
class Record : public zutl::Attributes {
public:
    // Copies into a std::map so comparisons see a sorted view of plain strings, whatever the order
    // of the class's own map.
    std::map<std::string, std::string> all() const
    {
        std::map<std::string, std::string> out;
        for (const auto& e : attributeMap)
            out[e.first] = e.second;
        return out;
    }
};

zusl::StringMap<String> mapOf(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    zusl::StringMap<String> m;
    for (const auto& e : entries)
        m[e.first] = e.second;
    return m;
}

std::vector<std::string> namesOf(const zusl::Set<String>& s) { return std::vector<std::string>(s.begin(), s.end()); }

TEST(AttributesTest, AbsentAndRemovedAttributesReadEmpty)
{
    Record r;
    EXPECT_EQ("", r.getAttribute("x"));
    const String& empty = r.getAttribute("y");
    // Reading a missing name returns a reference to one shared empty string, so both addresses
    // match.
    EXPECT_EQ(&empty, &r.getAttribute("z"));  // one shared empty text
    r.setAttribute("x", "1");
    EXPECT_EQ("1", r.getAttribute("x"));
    // Setting an empty value removes the entry instead of storing "". Setting an empty value on an
    // absent name adds nothing.
    r.setAttribute("x", "");
    EXPECT_EQ("", r.getAttribute("x"));
    EXPECT_TRUE(r.all().empty());
    r.setAttribute("absent", "");
    EXPECT_TRUE(r.all().empty());
}

TEST(AttributesTest, UpdateSetsAndRemoves)
{
    Record r;
    r.setAttribute("a", "1");
    r.setAttribute("c", "2");
    r.updateAttributes(mapOf({{"a", ""}, {"b", "x"}}));
    EXPECT_EQ((std::map<std::string, std::string>{{"b", "x"}, {"c", "2"}}), r.all());
}

TEST(AttributesTest, UpdateFromOwnMapIsSafe)
{
    class Self : public Record {
    public:
        // Passes the object's own attributeMap as the source, to check that updating and copying
        // still work when the source changes while it is being read.
        void selfUpdate() { updateAttributes(attributeMap); }
        void selfNamespace() { addNamespaceValues("n", attributeMap, "L"); }
        void put(const char* k, const char* v) { attributeMap[k] = v; }
    } r;
    r.put("a", "");
    r.put("b", "1");
    r.selfUpdate();
    EXPECT_EQ((std::map<std::string, std::string>{{"b", "1"}}), r.all());
    r.selfNamespace();
    // Only "b" is copied as "n:b", and "L" lists "n"; the empty "a" entry was already removed by
    // selfUpdate.
    EXPECT_EQ((std::map<std::string, std::string>{{"L", "n"}, {"b", "1"}, {"n:b", "1"}}), r.all());
}

TEST(AttributesTest, NamespaceListStaysSortedWithoutDuplicates)
{
    Record r;
    r.addNamespaceValues("n", mapOf({{"k", "v"}}), "L");
    EXPECT_EQ((std::map<std::string, std::string>{{"L", "n"}, {"n:k", "v"}}), r.all());
    r.addNamespaceValues("m", mapOf({}), "L");
    // New names are inserted in sorted order, and adding "n" a second time leaves the list
    // unchanged.
    EXPECT_EQ("m|n", r.getAttribute("L"));
    r.addNamespaceValues("n", mapOf({}), "L");
    EXPECT_EQ("m|n", r.getAttribute("L"));
}

TEST(AttributesTest, ListWithEmptyPiecesIsRewrittenSorted)
{
    Record r;
    r.setAttribute("L", "b||a|");
    zusl::Set<String> names;
    names.insert("stale");
    // The output set is cleared first, and the empty pieces between and after separators are
    // dropped, which leaves a and b.
    r.getNamespaceNames("L", names);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), namesOf(names));
    r.addNamespaceValues("c", mapOf({}), "L");
    // Adding a name rewrites the list from the parsed set, so "b||a|" becomes "a|b|c".
    EXPECT_EQ("a|b|c", r.getAttribute("L"));
    r.getNamespaceNames("absent", names);
    EXPECT_TRUE(names.empty());
}

TEST(AttributesTest, EmptyListNameSetsOnlyValuesAndKeepsEmptyValues)
{
    Record r;
    // With an empty list name no list attribute is written, and the empty value is stored as "n:k"
    // instead of being dropped.
    r.addNamespaceValues("n", mapOf({{"k", ""}, {"j", "1"}}), "");
    EXPECT_EQ((std::map<std::string, std::string>{{"n:j", "1"}, {"n:k", ""}}), r.all());
    zusl::StringMap<String> out;
    r.getNamespaceValues("n", out);
    EXPECT_EQ(2u, out.size());
    EXPECT_EQ("", out["k"]);
    EXPECT_EQ("1", out["j"]);
}

TEST(AttributesTest, NamespaceValuesReadOnlyThatNamespace)
{
    Record r;
    for (const char* name : {"a:x", "a:y", "ab:z", "a", "a:b:c", "b:q", ":lead"})
        r.setAttribute(name, String("v-") + name);
    zusl::StringMap<String> out;
    out["stale"] = "1";
    // Only names that start with "a:" count, and that prefix is stripped. "ab:z", the bare "a" and
    // the other names are skipped, while a nested name such as "a:b:c" comes back as "b:c". The
    // stale entry shows that the output is cleared first.
    r.getNamespaceValues("a", out);
    EXPECT_EQ(3u, out.size());
    EXPECT_EQ("v-a:x", out["x"]);
    EXPECT_EQ("v-a:y", out["y"]);
    EXPECT_EQ("v-a:b:c", out["b:c"]);
    r.getNamespaceValues("a:b", out);
    EXPECT_EQ(1u, out.size());
    EXPECT_EQ("v-a:b:c", out["c"]);
    // The empty namespace matches the names that start with ":".
    r.getNamespaceValues("", out);
    EXPECT_EQ(1u, out.size());
    EXPECT_EQ("v-:lead", out["lead"]);
}

TEST(AttributesTest, EmptyNamespaceAddsAnEmptyPieceThatReadsAway)
{
    Record r;
    r.addNamespaceValues("", mapOf({{"k", "v"}}), "L");
    // An empty namespace name adds an empty piece to the list, and getNamespaceNames then drops
    // that piece.
    EXPECT_EQ((std::map<std::string, std::string>{{":k", "v"}, {"L", ""}}), r.all());
    zusl::Set<String> names;
    r.getNamespaceNames("L", names);
    EXPECT_TRUE(names.empty());
}

TEST(AttributesTest, CopiesAreIndependent)
{
    Record a;
    a.setAttribute("k", "1");
    Record b(a);
    b.setAttribute("k", "2");
    EXPECT_EQ("1", a.getAttribute("k"));
    a = b;
    EXPECT_EQ("2", a.getAttribute("k"));
    zutl::Attributes* base = new Record(b);
    // Deleting through a base pointer relies on a virtual destructor in zutl::Attributes, so that
    // the derived part is destroyed as well.
    delete base;  // through the base's virtual destructor
}

}  // namespace
