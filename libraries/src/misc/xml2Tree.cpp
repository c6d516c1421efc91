#include "xml2Tree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Characters of 32 and below (space and control characters) are blank; bytes
// of 128 and above count as text whatever the signedness of char.
bool isBlankRun(const char* begin, const char* end)
{
    for (const char* p = begin; p != end; ++p) {
        if (static_cast<unsigned char>(*p) > 32)
            return false;
    }
    return true;
}

void copyName(char* dest, const char* src, size_t len)
{
    if (len > kTreeNodeNameSize - 1)
        len = kTreeNodeNameSize - 1;
    memcpy(dest, src, len);
    dest[len] = '\0';
}

treeNode* newNode(int level, const char* name)
{
    treeNode* node = static_cast<treeNode*>(calloc(1, sizeof(treeNode)));
    if (!node)
        return nullptr;
    node->level = level;
    copyName(node->name, name, strlen(name));
    return node;
}

bool attach(treeNode* parent, treeNode* child)
{
    if (parent->childNum < 0 || parent->childNum >= kTreeNodeMaxChildren)
        return false;
    parent->children[parent->childNum++] = child;
    return true;
}

void freeQuietly(treeNode* node)
{
    for (int32_t i = 0; i < node->childNum && i < kTreeNodeMaxChildren; ++i) {
        if (node->children[i])
            freeQuietly(node->children[i]);
    }
    free(node);
}

// parseXmlBuf, with the fault (a kXmlFault value) of a refused tag.
const char* parseTag(const char* pos, char* name, char* closeName, char* text, int* kind, int* fault)
{
    const char* lt = strchr(pos, '<');
    if (!lt)
        return nullptr;
    const char* gt = strchr(lt + 1, '>');
    if (!gt) {
        *kind = kXmlTagRefused;
        *fault = kXmlFaultMarkup;
        return nullptr;
    }
    // Both pointers lie inside the text, so the difference cannot wrap.
    const size_t tagLen = static_cast<size_t>(gt - lt) + 1;
    if (tagLen > kTreeNodeNameSize - 1) {
        *kind = kXmlTagRefused;
        *fault = kXmlFaultTag;
        return nullptr;
    }
    char tag[kTreeNodeNameSize];
    memset(tag, 0, sizeof tag);
    memcpy(tag, lt, tagLen);

    if (tag[1] == '/') {
        copyName(closeName, tag + 2, tagLen - 3);
        // Only the text directly before a closing tag is kept; a blank run of any
        // length reads as empty.
        if (!isBlankRun(pos, lt)) {
            const size_t textLen = static_cast<size_t>(lt - pos);
            if (textLen > kTreeNodeTextSize - 1) {
                *kind = kXmlTagRefused;
                *fault = kXmlFaultText;
                return nullptr;
            }
            memcpy(text, pos, textLen);
            text[textLen] = '\0';
        }
        *kind = kXmlTagClose;
    } else if (tagLen >= 3 && tag[tagLen - 2] == '/') {
        // Self-closing: the body lies between '<' and the final '/'.
        const char* body = tag + 1;
        const char* bodyEnd = tag + tagLen - 1;  // the '>' position
        if (memchr(body, ' ', static_cast<size_t>(bodyEnd - body))) {
            const char* w = body;
            while (w != bodyEnd && *w == ' ')
                ++w;
            const char* e = w;
            while (e != bodyEnd && *e != ' ')
                ++e;
            copyName(name, w, static_cast<size_t>(e - w));
        } else {
            const char* slash = static_cast<const char*>(memchr(body, '/', static_cast<size_t>(bodyEnd - body)));
            copyName(name, body, static_cast<size_t>(slash - body));
        }
        *kind = kXmlTagEmpty;
    } else {
        // An element must be closable: its closing tag is one character
        // longer than its opening tag and has to fit the same bound. An empty
        // name is no element.
        const size_t nameLen = tagLen - 2;
        if (nameLen == 0 || nameLen > kTreeNodeMaxNameLength) {
            *kind = kXmlTagRefused;
            *fault = kXmlFaultName;
            return nullptr;
        }
        copyName(name, tag + 1, nameLen);
        *kind = kXmlTagOpen;
    }
    return gt + 1;
}

// Refuses the document with the fault, in the element open at depth
// (open[1] is the root) and the root's child open at depth 2.
int refuse(xmlFault* fault, int kind, treeNode* const* open, int depth)
{
    if (fault) {
        fault->kind = kind;
        if (depth >= 1)
            copyName(fault->element, open[depth]->name, strlen(open[depth]->name));
        if (depth >= 2)
            copyName(fault->rootChild, open[2]->name, strlen(open[2]->name));
    }
    return -1;
}

}  // namespace

const char* parseXmlBuf(const char* pos, char* name, char* closeName, char* text, int* kind)
{
    int fault = kXmlFaultNone;
    return parseTag(pos, name, closeName, text, kind, &fault);
}

treeNode* findPoint2Add(treeNode* node, int level)
{
    if (!node)
        return nullptr;
    if (node->level == level && node->closed != 1)
        return node;
    for (int32_t i = 0; i < node->childNum && i < kTreeNodeMaxChildren; ++i) {
        treeNode* found = findPoint2Add(node->children[i], level);
        if (found)
            return found;
    }
    return nullptr;
}

treeNode* findPoint2Close(treeNode* node, const char* name, int level)
{
    if (!node)
        return nullptr;
    if (node->level == level && node->closed != 1 && strcmp(node->name, name) == 0)
        return node;
    for (int32_t i = 0; i < node->childNum && i < kTreeNodeMaxChildren; ++i) {
        treeNode* found = findPoint2Close(node->children[i], name, level);
        if (found)
            return found;
    }
    return nullptr;
}

treeNode* addNode(treeNode* root, int level, const char* name)
{
    treeNode* parent = findPoint2Add(root, level - 1);
    if (!parent)
        return nullptr;
    treeNode* node = newNode(level, name);
    if (!node)
        return nullptr;
    if (!attach(parent, node)) {
        free(node);
        return nullptr;
    }
    return node;
}

treeNode* addEmptyNode(treeNode* root, int level, const char* name)
{
    treeNode* node = addNode(root, level, name);
    if (node) {
        node->level -= 1;
        node->closed = 1;
        node->text[0] = '\0';
    }
    return node;
}

treeNode* closeNode(treeNode* root, const char* name, int level, const char* text)
{
    treeNode* node = findPoint2Close(root, name, level + 1);
    if (!node)
        return nullptr;
    node->level -= 1;
    node->closed = 1;
    const size_t len = strnlen(text, kTreeNodeTextSize - 1);
    memcpy(node->text, text, len);
    node->text[len] = '\0';
    return node;
}

int xml2Tree(const char* text, treeNode* root) { return xml2TreeFault(text, root, nullptr); }

int xml2TreeFault(const char* text, treeNode* root, xmlFault* fault)
{
    if (fault)
        memset(fault, 0, sizeof *fault);
    if (!root)
        return refuse(fault, kXmlFaultMarkup, nullptr, 0);
    memset(root, 0, sizeof(treeNode));
    if (!text)
        return refuse(fault, kXmlFaultMarkup, nullptr, 0);

    // The open records are exactly the chain from the root to the innermost
    // open element, one per depth, so a stack of them finds the same parent and
    // the same element to close as a search from the root would, without the
    // quadratic cost. open[0] is the root in its cleared state (level 0, open),
    // which receives a self-closing first tag.
    treeNode* open[kTreeMaxDepth + 1];
    open[0] = root;
    int depth = 0;

    char name[kTreeNodeNameSize];
    char closeName[kTreeNodeNameSize];
    char txt[kTreeNodeTextSize];
    const char* pos = text;
    for (;;) {
        memset(name, 0, sizeof name);
        memset(closeName, 0, sizeof closeName);
        memset(txt, 0, sizeof txt);
        int kind = kXmlTagOpen;
        int tagFault = kXmlFaultNone;
        const char* next = parseTag(pos, name, closeName, txt, &kind, &tagFault);
        if (!next) {
            if (kind == kXmlTagRefused)
                return refuse(fault, tagFault, open, depth);
            // An element still open at the end.
            return depth == 0 ? 0 : refuse(fault, kXmlFaultMarkup, open, depth);
        }
        pos = next;

        if (kind == kXmlTagOpen) {
            if (depth >= kTreeMaxDepth)
                return refuse(fault, kXmlFaultDepth, open, depth);
            ++depth;
            if (depth == 1) {
                root->level = 1;
                root->closed = 0;
                copyName(root->name, name, strlen(name));
                open[1] = root;
                continue;
            }
            treeNode* node = newNode(depth, name);
            if (!node)
                return refuse(fault, kXmlFaultMemory, open, depth - 1);
            if (!attach(open[depth - 1], node)) {
                free(node);
                return refuse(fault, kXmlFaultChildren, open, depth - 1);
            }
            open[depth] = node;
        } else if (kind == kXmlTagClose) {
            if (depth == 0)
                return refuse(fault, kXmlFaultMarkup, open, depth);  // nothing is open
            treeNode* node = open[depth];
            if (strcmp(node->name, closeName) != 0)
                return refuse(fault, kXmlFaultMarkup, open, depth);
            node->level = depth - 1;
            node->closed = 1;
            memcpy(node->text, txt, sizeof txt);
            --depth;
            if (depth == 0)
                return 0;
        } else {
            if (depth >= kTreeMaxDepth)
                return refuse(fault, kXmlFaultDepth, open, depth);
            treeNode* node = newNode(depth, name);  // closed at once: level = depth
            if (!node)
                return refuse(fault, kXmlFaultMemory, open, depth);
            node->closed = 1;
            if (!attach(open[depth], node)) {
                free(node);
                return refuse(fault, kXmlFaultChildren, open, depth);
            }
            if (depth == 0)
                return 0;
        }
    }
}

void printAllTreeNode(const treeNode* node)
{
    if (!node)
        return;
    printf("%s : %s, child num : %d\n", node->name, node->text, node->childNum);
    for (int32_t i = 0; i < node->childNum && i < kTreeNodeMaxChildren; ++i) {
        printAllTreeNode(node->children[i]);
    }
}

void freeTreeNode(treeNode* node)
{
    if (!node)
        return;
    for (int32_t i = 0; i < node->childNum && i < kTreeNodeMaxChildren; ++i) {
        printf("count i  = %d \n", i);
        freeTreeNode(node->children[i]);
    }
    free(node);
}

void releaseTree(treeNode* root)
{
    if (!root)
        return;
    for (int32_t i = 0; i < root->childNum && i < kTreeNodeMaxChildren; ++i) {
        if (root->children[i])
            freeQuietly(root->children[i]);
        root->children[i] = nullptr;
    }
    root->childNum = 0;
}
