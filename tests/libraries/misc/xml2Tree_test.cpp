/*
 * Checks xml2Tree, which builds treeNode records from a restricted XML subset, along with the tag
 * scanner parseXmlBuf, the node helpers and xml2TreeFault, which also reports why a document was
 * refused. The cases pin the limits: tags of at most 63 characters, which caps names at 60 so
 * their closing tag fits, text of at most 255 characters unless it is blank, 64 children per node
 * and kTreeMaxDepth levels. Comments, declarations, attributes on non-empty elements and blanks
 * inside tags are refused. Tree owns the root record across parses.
 */
#include "xml2Tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace {

// Owns a root record and releases the tree below it quietly, whatever the
// parse answered.
struct Tree {
    treeNode root;
    // Zero-filling gives an empty name, text and child list, so the destructor can release even a
    // root no parse has touched.
    Tree() { memset(&root, 0, sizeof root); }
    ~Tree() { releaseTree(&root); }
    int parse(const std::string& text)
    {
        // The previous tree is released first, so a second parse starts from an empty child list.
        releaseTree(&root);
        return xml2Tree(text.c_str(), &root);
    }
    const treeNode* child(int i) const { return root.children[i]; }
};

std::string repeat(const std::string& s, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

std::string nested(int depth)
{
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<e>";
        close += "</e>";
    }
    return open + close;
}

// Requires every record to be closed and at level depth - 1, so the root sits at level 0 and each
// child one level deeper than its parent.
bool allClosed(const treeNode* n, int depth)
{
    if (n->closed != 1 || n->level != depth - 1)
        return false;
    for (int i = 0; i < n->childNum; ++i) {
        if (!allClosed(n->children[i], depth + 1))
            return false;
    }
    return true;
}

TEST(Xml2TreeTest, ReadsRealisticSettingsDocument)
{
    // The root's seven children, in order, are sensitivity, alarm_interval, alarm_interval_unit,
    // zone_type, empty_key, zones and line; the indices below follow that order.
    const std::string doc =
        "<Settings>\n"
        "  <sensitivity>60</sensitivity>\n"
        "  <alarm_interval>5</alarm_interval>\n"
        "  <alarm_interval_unit>seconds</alarm_interval_unit>\n"
        "  <zone_type>inclusion</zone_type>\n"
        "  <empty_key></empty_key>\n"
        "  <zones>\n"
        "    <polygon>\n"
        "      <point><x>0.1</x><y>0.2</y></point>\n"
        "      <point><x>0.9</x><y>0.2</y></point>\n"
        "      <point><x>0.5</x><y>0.8</y></point>\n"
        "    </polygon>\n"
        "    <polygon>\n"
        "      <point><x>0</x><y>0</y></point>\n"
        "    </polygon>\n"
        "  </zones>\n"
        "  <line>\n"
        "    <first><x>0.0</x><y>0.5</y></first>\n"
        "    <second><x>1.0</x><y>0.5</y></second>\n"
        "  </line>\n"
        "</Settings>\n";
    Tree t;
    ASSERT_EQ(0, t.parse(doc));
    EXPECT_STREQ("Settings", t.root.name);
    ASSERT_EQ(7, t.root.childNum);
    EXPECT_STREQ("sensitivity", t.child(0)->name);
    EXPECT_STREQ("60", t.child(0)->text);
    EXPECT_STREQ("seconds", t.child(2)->text);
    EXPECT_STREQ("", t.child(4)->text);

    const treeNode* zones = t.child(5);
    EXPECT_STREQ("zones", zones->name);
    ASSERT_EQ(2, zones->childNum);
    const treeNode* poly = zones->children[0];
    EXPECT_STREQ("polygon", poly->name);
    ASSERT_EQ(3, poly->childNum);
    const treeNode* point = poly->children[1];
    ASSERT_EQ(2, point->childNum);
    EXPECT_STREQ("x", point->children[0]->name);
    EXPECT_STREQ("0.9", point->children[0]->text);
    EXPECT_STREQ("y", point->children[1]->name);
    EXPECT_STREQ("0.2", point->children[1]->text);
    EXPECT_EQ(1, zones->children[1]->childNum);

    const treeNode* line = t.child(6);
    ASSERT_EQ(2, line->childNum);
    EXPECT_STREQ("first", line->children[0]->name);
    EXPECT_STREQ("second", line->children[1]->name);
    EXPECT_STREQ("1.0", line->children[1]->children[0]->text);

    EXPECT_TRUE(allClosed(&t.root, 1));
}

TEST(Xml2TreeTest, TextWithoutElementsLeavesRootCleared)
{
    Tree t;
    // Text with no tag is accepted and leaves the root unnamed and childless; an empty string is
    // accepted too.
    EXPECT_EQ(0, t.parse("just words, no markup"));
    EXPECT_STREQ("", t.root.name);
    EXPECT_EQ(0, t.root.childNum);
    EXPECT_EQ(0, t.parse(""));
}

TEST(Xml2TreeTest, KeepsBlanksAroundTextAndEmptiesBlankText)
{
    Tree t;
    // Text with any non-blank character is kept verbatim, blanks included, while text made only of
    // blanks and controls becomes empty.
    ASSERT_EQ(0, t.parse("<r><a>  12 </a><b> \n\t </b></r>"));
    ASSERT_EQ(2, t.root.childNum);
    EXPECT_STREQ("  12 ", t.child(0)->text);
    EXPECT_STREQ("", t.child(1)->text);
}

TEST(Xml2TreeTest, KeepsOnlyTextAfterLastChild)
{
    Tree t;
    // Text before and between children is dropped, and only the run before the closing tag
    // survives.
    ASSERT_EQ(0, t.parse("<r>before<a>1</a>between<b>2</b>after</r>"));
    EXPECT_STREQ("after", t.root.text);
}

TEST(Xml2TreeTest, SelfClosingElementsGetBareName)
{
    Tree t;
    // Attributes are cut from a self-closing element's name. Such an element gets empty text, is
    // closed at once and sits at level 1 under the root.
    ASSERT_EQ(0, t.parse("<r><flag kind=\"x\" on=\"1\"/><bare/></r>"));
    ASSERT_EQ(2, t.root.childNum);
    EXPECT_STREQ("flag", t.child(0)->name);
    EXPECT_STREQ("", t.child(0)->text);
    EXPECT_EQ(1, t.child(0)->closed);
    EXPECT_EQ(1, t.child(0)->level);
    EXPECT_STREQ("bare", t.child(1)->name);
}

TEST(Xml2TreeTest, SelfClosingFirstTagEndsAtOnce)
{
    Tree t;
    // When the first tag is self-closing, the root keeps no name, the element becomes its only
    // child and parsing stops, so the following element is never added.
    ASSERT_EQ(0, t.parse("<only/><ignored>x</ignored>"));
    EXPECT_STREQ("", t.root.name);
    ASSERT_EQ(1, t.root.childNum);
    EXPECT_STREQ("only", t.child(0)->name);
}

TEST(Xml2TreeTest, IgnoresEverythingAfterRootClosed)
{
    Tree t;
    // Once the root closes, the rest is not examined, so even an unmatched closing tag and a lone
    // "<" leave the answer at 0.
    EXPECT_EQ(0, t.parse("<r><a>1</a></r><second>2</second></unbalanced><"));
    EXPECT_EQ(1, t.root.childNum);
}

TEST(Xml2TreeTest, SkipsLongTextBeforeOpeningTags)
{
    // Only text before a closing tag is kept, so a long run elsewhere is fine.
    Tree t;
    const std::string words = repeat("word ", 400);
    // Each run is 2000 characters, far over the text limit. The one text that is kept, before
    // </r>, is blank and so ends up empty.
    ASSERT_EQ(0, t.parse(words + "<r>" + words + "<a>1</a>" + words + "<b/>  </r>"));
    EXPECT_EQ(2, t.root.childNum);
    EXPECT_STREQ("", t.root.text);
}

TEST(Xml2TreeTest, AcceptsSixtyFourChildren)
{
    Tree t;
    ASSERT_EQ(0, t.parse("<r>" + repeat("<c>1</c>", 64) + "</r>"));
    EXPECT_EQ(64, t.root.childNum);
    EXPECT_TRUE(allClosed(&t.root, 1));
}

TEST(Xml2TreeTest, AcceptsDeepestAllowedNesting)
{
    Tree t;
    ASSERT_EQ(0, t.parse(nested(kTreeMaxDepth)));
    EXPECT_TRUE(allClosed(&t.root, 1));
}

// Broken or hostile documents: each one is answered as listed, with nothing
// read or written past the text or a record (the sanitizers watch).
struct DocCase {
    const char* label;
    std::string text;
    // 0 when the document is accepted, -1 when it is refused.
    int expected;
    // Why it was refused: the fault, the element and the root's child it
    // lies in.
    int fault;
    // In WrongInnermost, </a> arrives while b is the innermost open element, so element is "b" and
    // rootChild is "a". Where the fault lies in the root itself, as in ChildName61, rootChild
    // stays empty.
    const char* element;
    const char* rootChild;
};

// Lets gtest print a failing parameter by its label instead of dumping the struct's bytes.
void PrintTo(const DocCase& c, std::ostream* os) { *os << c.label; }

class Xml2TreeDocTest : public ::testing::TestWithParam<DocCase> {};

TEST_P(Xml2TreeDocTest, AnswersAsExpected)
{
    Tree t;
    EXPECT_EQ(GetParam().expected, t.parse(GetParam().text)) << GetParam().label;
}

TEST_P(Xml2TreeDocTest, NamesTheFaultAndWhereItLies)
{
    Tree t;
    xmlFault fault;
    // The 0x5a fill makes any field the call leaves unwritten show up as a mismatch. That includes
    // accepted documents, where the kind must be kXmlFaultNone and both strings empty.
    memset(&fault, 0x5a, sizeof fault);
    EXPECT_EQ(GetParam().expected, xml2TreeFault(GetParam().text.c_str(), &t.root, &fault));
    EXPECT_EQ(GetParam().fault, fault.kind);
    EXPECT_STREQ(GetParam().element, fault.element);
    EXPECT_STREQ(GetParam().rootChild, fault.rootChild);
}

const std::string kTag61(61, 'n');  // "<" + 61 + ">" = 63 characters
// 62 characters make even the opening tag 64 long, which the tag limit refuses.
const std::string kTag62(62, 'n');

// Each case's label becomes its test name, so labels stay unique identifiers. The Name61 cases
// fail with kXmlFaultName because the 61-character name itself is refused, even where a matching
// close exists. The 64-character opening, self-closing and closing tags fail as kXmlFaultTag. Only
// '<' starts markup, so LoneGt is plain text and is accepted.
INSTANTIATE_TEST_SUITE_P(
    Documents, Xml2TreeDocTest,
    ::testing::Values(
        DocCase{"BlankRunOf1000", "<r><a>" + std::string(1000, ' ') + "</a></r>", 0, kXmlFaultNone, "", ""},
        DocCase{"BlankRunOfControls", "<r><a>" + std::string(1000, '\n') + "</a></r>", 0, kXmlFaultNone, "", ""},
        DocCase{"Text255", "<r><a>" + std::string(255, 'x') + "</a></r>", 0, kXmlFaultNone, "", ""},
        DocCase{"Text256", "<r><a>" + std::string(256, 'x') + "</a></r>", -1, kXmlFaultText, "a", "a"},
        DocCase{"TextWithHighBytes", "<r><a>" + std::string(300, '\xC3') + "</a></r>", -1, kXmlFaultText, "a", "a"},
        DocCase{"LongTextOneNonBlank", "<r><a>" + std::string(600, ' ') + "x</a></r>", -1, kXmlFaultText, "a", "a"},
        DocCase{"Name60Closes", "<" + std::string(60, 'n') + "></" + std::string(60, 'n') + ">", 0, kXmlFaultNone, "",
                ""},
        DocCase{"Name61CannotClose", "<" + kTag61 + "></" + std::string(60, 'n') + "></" + kTag61 + ">", -1,
                kXmlFaultName, "", ""},
        DocCase{"Name61ClosedBy64", "<" + kTag61 + "></" + kTag61 + ">", -1, kXmlFaultName, "", ""},
        DocCase{"ChildName61", "<r><" + kTag61 + ">1</" + kTag61 + "></r>", -1, kXmlFaultName, "r", ""},
        DocCase{"SelfClosing63", "<r><" + std::string(60, 'n') + "/></r>", 0, kXmlFaultNone, "", ""},
        DocCase{"OpenTag64", "<" + kTag62 + "></" + kTag62 + ">", -1, kXmlFaultTag, "", ""},
        DocCase{"SelfClosing64", "<r><" + std::string(61, 'n') + "/></r>", -1, kXmlFaultTag, "r", ""},
        DocCase{"CloseTag64", "<r></" + std::string(61, 'n') + "></r>", -1, kXmlFaultTag, "r", ""},
        DocCase{"LtWithoutGt", "<r><a>1</a><b", -1, kXmlFaultMarkup, "r", ""},
        DocCase{"LtWithoutGtFirst", "text <", -1, kXmlFaultMarkup, "", ""},
        DocCase{"SixtyFiveChildren", "<r>" + repeat("<c/>", 65) + "</r>", -1, kXmlFaultChildren, "r", ""},
        DocCase{"SixtyFiveOpenChildren", "<r>" + repeat("<c>1</c>", 65) + "</r>", -1, kXmlFaultChildren, "r", ""},
        DocCase{"TooDeep", nested(kTreeMaxDepth + 1), -1, kXmlFaultDepth, "e", "e"},
        DocCase{"TooDeepSelfClosing", repeat("<e>", kTreeMaxDepth) + "<x/>" + repeat("</e>", kTreeMaxDepth), -1,
                kXmlFaultDepth, "e", "e"},
        DocCase{"VeryDeep", repeat("<e>", 5000), -1, kXmlFaultDepth, "e", "e"},
        DocCase{"EmptyClosingFirst", "</><r></r>", -1, kXmlFaultMarkup, "", ""},
        DocCase{"ClosingFirst", "</r><r></r>", -1, kXmlFaultMarkup, "", ""},
        DocCase{"ElementLeftOpen", "<r><a>1</a>", -1, kXmlFaultMarkup, "r", ""},
        DocCase{"XmlDeclaration", "<?xml version=\"1.0\"?><r></r>", -1, kXmlFaultMarkup, "?xml version=\"1.0\"?", ""},
        DocCase{"Comment", "<r><!-- note --></r>", -1, kXmlFaultMarkup, "!-- note --", "!-- note --"},
        DocCase{"CaseMismatch", "<r><a>1</A></r>", -1, kXmlFaultMarkup, "a", "a"},
        DocCase{"AttributesOnOpeningTag", "<r><a x=\"1\">1</a></r>", -1, kXmlFaultMarkup, "a x=\"1\"", "a x=\"1\""},
        DocCase{"BlankInsideTag", "<r><a >1</a></r>", -1, kXmlFaultMarkup, "a ", "a "},
        DocCase{"WrongInnermost", "<r><a><b></a></b></r>", -1, kXmlFaultMarkup, "b", "a"},
        DocCase{"EmptyNames", "<></>", -1, kXmlFaultName, "", ""},
        DocCase{"EmptyChildName", "<r><>1</></r>", -1, kXmlFaultName, "r", ""},
        DocCase{"LoneGt", "<r>></r>", 0, kXmlFaultNone, "", ""}),
    [](const ::testing::TestParamInfo<DocCase>& info) { return std::string(info.param.label); });

TEST(Xml2TreeTest, RefusedDocumentLeavesReleasableTree)
{
    Tree t;
    // r holds a, and a holds b and then c, whose 300-character text is refused, so two levels of
    // records exist when the parse stops.
    ASSERT_EQ(-1, t.parse("<r><a><b>1</b><c>" + std::string(300, 'x') + "</c></a></r>"));
    // The records built so far are attached and released by the fixture.
    ASSERT_EQ(1, t.root.childNum);
    EXPECT_EQ(2, t.child(0)->childNum);
}

TEST(Xml2TreeTest, ParsingAgainClearsTheRoot)
{
    Tree t;
    ASSERT_EQ(0, t.parse("<r><a>1</a></r>"));
    ASSERT_EQ(0, t.parse("<s></s>"));
    EXPECT_STREQ("s", t.root.name);
    EXPECT_EQ(0, t.root.childNum);
}

TEST(Xml2TreeTest, ParseTagReportsKinds)
{
    struct Case {
        const char* text;
        int kind;
        const char* name;
        const char* closeName;
        const char* tagText;
    };
    // Opening tags keep their attributes in the name, while self-closing tags lose them. A closing
    // tag reports its name and any non-blank text before it. The last case expects leading blanks
    // skipped but the slash kept in the name, and each call must return a pointer to the end of
    // the given string.
    const Case cases[] = {
        {"<abc>", kXmlTagOpen, "abc", "", ""},         {"<a b=\"1\">", kXmlTagOpen, "a b=\"1\"", "", ""},
        {" 7 </abc>", kXmlTagClose, "", "abc", " 7 "}, {"  </abc>", kXmlTagClose, "", "abc", ""},
        {"<abc/>", kXmlTagEmpty, "abc", "", ""},       {"<abc k=\"v\" />", kXmlTagEmpty, "abc", "", ""},
        {"<  abc/>", kXmlTagEmpty, "abc/", "", ""},
    };
    for (const Case& c : cases) {
        char name[kTreeNodeNameSize] = {};
        char closeName[kTreeNodeNameSize] = {};
        char text[kTreeNodeTextSize] = {};
        int kind = 99;
        const char* next = parseXmlBuf(c.text, name, closeName, text, &kind);
        ASSERT_NE(nullptr, next) << c.text;
        EXPECT_EQ('\0', *next) << c.text;
        EXPECT_EQ(c.kind, kind) << c.text;
        EXPECT_STREQ(c.name, name) << c.text;
        EXPECT_STREQ(c.closeName, closeName) << c.text;
        EXPECT_STREQ(c.tagText, text) << c.text;
    }
    char name[kTreeNodeNameSize] = {}, closeName[kTreeNodeNameSize] = {}, text[kTreeNodeTextSize] = {};
    int kind = 99;
    // Without any '<' the call returns null and leaves kind alone; a '<' with no '>' is marked
    // refused.
    EXPECT_EQ(nullptr, parseXmlBuf("no tag", name, closeName, text, &kind));
    EXPECT_EQ(99, kind);
    EXPECT_EQ(nullptr, parseXmlBuf("<open", name, closeName, text, &kind));
    EXPECT_EQ(kXmlTagRefused, kind);
    // An opening tag is refused where its closing tag could not be read.
    kind = 99;
    // A 60-character name is accepted, but 61 characters or an empty name are refused, since "</"
    // plus 61 characters plus ">" is already 64.
    EXPECT_NE(nullptr, parseXmlBuf(("<" + std::string(60, 'n') + ">").c_str(), name, closeName, text, &kind));
    EXPECT_EQ(kXmlTagOpen, kind);
    for (const std::string& tag : {"<" + std::string(61, 'n') + ">", std::string("<>")}) {
        kind = 99;
        EXPECT_EQ(nullptr, parseXmlBuf(tag.c_str(), name, closeName, text, &kind)) << tag;
        EXPECT_EQ(kXmlTagRefused, kind) << tag;
    }
}

TEST(Xml2TreeTest, NodeFunctionsBuildAndCloseByLevel)
{
    // A hand-built root at level 1 named r, so the helpers can be called without the parser.
    treeNode root;
    memset(&root, 0, sizeof root);
    root.level = 1;
    strcpy(root.name, "r");
    // a is opened with depth argument 2. An empty element added with 3 is stored at level 2 and
    // closed at once, and name lookups for closing are case-sensitive.
    treeNode* a = addNode(&root, 2, "a");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, findPoint2Add(&root, 2));
    EXPECT_EQ(a, findPoint2Close(&root, "a", 2));
    EXPECT_EQ(nullptr, findPoint2Close(&root, "A", 2));
    treeNode* e = addEmptyNode(&root, 3, "e");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(1, e->closed);
    EXPECT_EQ(2, e->level);
    // closeNode returns the record it closed and stores its text. A second close of a finds no
    // open record and answers null.
    EXPECT_EQ(a, closeNode(&root, "a", 1, "t"));
    EXPECT_STREQ("t", a->text);
    EXPECT_EQ(1, a->level);
    EXPECT_EQ(nullptr, closeNode(&root, "a", 1, ""));
    EXPECT_EQ(nullptr, addNode(&root, 3, "orphan"));  // no open parent at level 2
    // a plus these kTreeNodeMaxChildren - 1 empty children fill the root, so the next add is
    // refused.
    for (int i = 1; i < kTreeNodeMaxChildren; ++i)
        ASSERT_NE(nullptr, addEmptyNode(&root, 2, "c"));
    EXPECT_EQ(nullptr, addEmptyNode(&root, 2, "c"));  // a 65th child is not attached
    releaseTree(&root);
    EXPECT_EQ(0, root.childNum);
}

}  // namespace
