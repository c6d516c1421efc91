// A settings-parser tree owned by one scope: the root record lives here and
// the records below it are released when the scope ends, whatever path it
// leaves by. Used by the settings and geometry readers only.
#pragma once

#include <cstring>

#include "xml2Tree.h"

class SettingsTree {
public:
    SettingsTree() { memset(&mRoot, 0, sizeof mRoot); }
    ~SettingsTree() { releaseTree(&mRoot); }
    SettingsTree(const SettingsTree&) = delete;
    SettingsTree& operator=(const SettingsTree&) = delete;

    // True when the text parsed and has a root element that was opened and
    // closed (a text without elements or with a self-closing first tag has
    // no root record to read). fault, when given, says why the parser
    // refused it (kXmlFaultNone when it did not).
    bool parse(const char* text, xmlFault* fault = nullptr)
    {
        return xml2TreeFault(text, &mRoot, fault) == 0 && mRoot.closed == 1 && mRoot.name[0] != '\0';
    }

    const treeNode& root() const { return mRoot; }

private:
    treeNode mRoot;
};
