// The small XML tree parser of the settings file and of the zone and line
// fragments: plain functions over fixed-size node records.
//
// It reads only nested elements, the text directly before a closing tag and
// self-closing elements; it decodes no entities and splits no attributes.
// Bounds: a tag (from '<' to '>') of at most 63 characters, an opening tag's
// name of 1 to 60 characters (so that its closing tag fits the tag bound), a
// non-blank text of at most 255 characters, at most 64 children per element
// and at most 32 levels of nesting. A document beyond any of them is refused
// with -1, as is an opening tag with an empty name, a '<' with no later '>', a
// closing tag that does not name the innermost open element and a closing tag
// while no element is open. A text without any '<' gives 0 and a cleared root.
//
// Ownership: the caller owns the root record; every record below it is
// allocated by the parser and belongs to the caller, also after -1. Release
// them with releaseTree (quiet). No locking; one thread per tree.
#pragma once

#include <cstdint>

enum {
    kTreeNodeMaxChildren = 64,
    kTreeNodeTextSize = 256,                         // text bytes including the terminating NUL
    kTreeNodeNameSize = 64,                          // name bytes including the terminating NUL
    kTreeNodeMaxNameLength = kTreeNodeNameSize - 4,  // "</" + name + ">" within 63
    kTreeMaxDepth = 32                               // deepest element accepted (the root is depth 1)
};

struct treeNode {
    treeNode* children[kTreeNodeMaxChildren];  // entries past childNum are null
    int32_t childNum;
    char text[kTreeNodeTextSize];  // text directly before the closing tag
    char name[kTreeNodeNameSize];  // opening tag body, or a self-closing name
    int32_t level;                 // depth while open, depth - 1 once closed
    int32_t closed;                // 1 once closed (or self-closing)
};

// Tag kinds reported by parseXmlBuf.
enum { kXmlTagOpen = 0, kXmlTagClose = 1, kXmlTagEmpty = 2, kXmlTagRefused = -1 };

// Parses text into the tree below root (cleared first). 0 when the document
// was read, -1 when it was refused. Never reads past the text's NUL nor writes
// past a record.
int xml2Tree(const char* text, treeNode* root);

// Why a document was refused, so that a caller can name the bound it passed.
enum {
    kXmlFaultNone = 0,      // not refused
    kXmlFaultMarkup = 1,    // a '<' with no later '>', a closing tag that names no open element, an element left open
    kXmlFaultTag = 2,       // a tag of 64 characters or more
    kXmlFaultName = 3,      // an opening tag whose name is empty or longer than kTreeNodeMaxNameLength
    kXmlFaultText = 4,      // a non-blank text of 256 characters or more before a closing tag
    kXmlFaultChildren = 5,  // a child beyond kTreeNodeMaxChildren
    kXmlFaultDepth = 6,     // an element deeper than kTreeMaxDepth
    kXmlFaultMemory = 7     // a record could not be allocated
};

// Where a document was refused: the fault, the element it lies in (the
// innermost open one; for kXmlFaultChildren the one that would take the
// child; empty outside the root) and the root's child that holds it (empty
// when the fault lies in the root itself or outside it).
struct xmlFault {
    int32_t kind;
    char element[kTreeNodeNameSize];
    char rootChild[kTreeNodeNameSize];
};

// xml2Tree, and fault (when not null) filled in: kXmlFaultNone after 0.
int xml2TreeFault(const char* text, treeNode* root, xmlFault* fault);

// Reads the next tag at or after pos. Returns the position just past its '>',
// or null when no '<' is left (kind untouched) or the tag is refused (kind set
// to kXmlTagRefused: a '<' with no '>', a tag of 64 characters or more, an
// opening tag whose name is empty or longer than kTreeNodeMaxNameLength, or a
// non-blank text of 256 characters or more before a closing tag). name and
// closeName hold kTreeNodeNameSize bytes, text kTreeNodeTextSize bytes; the
// caller clears them before each call.
const char* parseXmlBuf(const char* pos, char* name, char* closeName, char* text, int* kind);

// First record, in depth-first pre-order from node, whose level equals level
// and which is not closed; null when there is none.
treeNode* findPoint2Add(treeNode* node, int level);

// As findPoint2Add, and the record's name must equal name exactly.
treeNode* findPoint2Close(treeNode* node, const char* name, int level);

// Creates a cleared record with level and name and attaches it as the last
// child of findPoint2Add(root, level - 1). Returns it, or null (and frees it)
// when there is no such parent or the parent already has 64 children.
treeNode* addNode(treeNode* root, int level, const char* name);

// addNode, then closes the new record at once (level - 1, closed 1, no text).
treeNode* addEmptyNode(treeNode* root, int level, const char* name);

// Closes findPoint2Close(root, name, level + 1): level drops by one, closed
// becomes 1 and text is copied in. Returns the record, or null.
treeNode* closeNode(treeNode* root, const char* name, int level, const char* text);

// Prints every record as "%s : %s, child num : %d\n" to standard output.
void printAllTreeNode(const treeNode* node);

// Releases a heap record with everything below it, printing
// "count i  = %d \n" for each child index. For a caller-owned root, call it
// on each child; releaseTree does the same without printing.
void freeTreeNode(treeNode* node);

// Quietly releases every record below the caller-owned root and leaves the
// root without children. Safe on a cleared root and after xml2Tree's -1.
void releaseTree(treeNode* root);
