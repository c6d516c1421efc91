// zuxml::DomIterator: the XML reading interface behind every fromXML of the
// system. This is its null implementation, which needs no XML library:
// parse() gives an iterator on an empty root element (not at its end, but
// without name, value, attributes or children); every iterator that leads
// away from the root is at its end. So every walk over children ends at once
// and every read gives empty texts. The settings file is read by xml2Tree
// instead. Iterators touch no shared data; any thread may use them.
#pragma once

#include <map>

#include "zutl_String.h"

namespace zuxml {

class DomIterator {
public:
    typedef std::map<zutl::String, zutl::String> AttributeMap;

    // An iterator at its end.
    DomIterator();
    DomIterator(const DomIterator& other);
    DomIterator& operator=(const DomIterator& other);
    virtual ~DomIterator();

    // An iterator on an empty root; the texts are not looked at.
    static DomIterator parse(const zutl::String& xml);
    static DomIterator parse(const zutl::String& xml, const zutl::String& second);

    bool atEnd() const;
    bool isEqual(const DomIterator& other) const;
    bool operator<(const DomIterator& other) const;

    bool hasChildren() const;
    unsigned int numChildren() const;
    unsigned int numChildren(const zutl::String& name) const;
    bool hasValue() const;
    bool hasAttributes() const;
    bool hasAttribute(const zutl::String& name) const;
    AttributeMap attributes() const;

    zutl::String getName() const;
    // Leaves name untouched.
    zutl::String getName(zutl::String& name) const;
    zutl::String getValue() const;
    zutl::String getAttribute(const zutl::String& name) const;
    zutl::String toXML() const;

    DomIterator childrenBegin() const;
    DomIterator childrenEnd() const;
    DomIterator findChild(const zutl::String& name) const;
    DomIterator searchChild(const zutl::String& name) const;

    DomIterator& nextSibling();
    DomIterator& previousSibling();

    static zutl::String removeDoctype(const zutl::String& xml);
    static zutl::String addDTD(const zutl::String& xml, const zutl::String& dtd);

private:
    explicit DomIterator(bool atEnd);

    bool mAtEnd;
};

// Frame the use of the XML layer; nothing to do here.
void initialize();
void uninitialize();
zutl::String open(const char* text);
zutl::String close(const char* text);

}  // namespace zuxml
