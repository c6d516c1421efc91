/*
 * Answers every DomIterator query without an XML library. parse() builds the only iterator that is
 * not at its end, and each navigation call yields a default iterator, which is at its end. Queries
 * answer false, zero or empty texts whatever the state.
 */
#include "zuxml_DomIterator.h"

namespace zuxml {

DomIterator::DomIterator() : mAtEnd(true) {}
DomIterator::DomIterator(bool atEnd) : mAtEnd(atEnd) {}
DomIterator::DomIterator(const DomIterator& other) = default;
DomIterator& DomIterator::operator=(const DomIterator& other) = default;
DomIterator::~DomIterator() = default;

// The text is ignored, and the result is not at its end, so a caller's first atEnd() check passes.
DomIterator DomIterator::parse(const zutl::String&) { return DomIterator(false); }
DomIterator DomIterator::parse(const zutl::String&, const zutl::String&) { return DomIterator(false); }

bool DomIterator::atEnd() const { return mAtEnd; }
// Two iterators are equal only when both are at their end. So a loop from childrenBegin() to
// childrenEnd() stops before its first step, and a root equals nothing, not even a copy of itself.
bool DomIterator::isEqual(const DomIterator& other) const { return mAtEnd && other.mAtEnd; }
// No iterator orders before another.
bool DomIterator::operator<(const DomIterator&) const { return false; }

bool DomIterator::hasChildren() const { return false; }
unsigned int DomIterator::numChildren() const { return 0; }
unsigned int DomIterator::numChildren(const zutl::String&) const { return 0; }
bool DomIterator::hasValue() const { return false; }
bool DomIterator::hasAttributes() const { return false; }
bool DomIterator::hasAttribute(const zutl::String&) const { return false; }
DomIterator::AttributeMap DomIterator::attributes() const { return AttributeMap(); }

zutl::String DomIterator::getName() const { return zutl::String(); }
zutl::String DomIterator::getName(zutl::String&) const { return zutl::String(); }
zutl::String DomIterator::getValue() const { return zutl::String(); }
zutl::String DomIterator::getAttribute(const zutl::String&) const { return zutl::String(); }
zutl::String DomIterator::toXML() const { return zutl::String(); }

DomIterator DomIterator::childrenBegin() const { return DomIterator(); }
DomIterator DomIterator::childrenEnd() const { return DomIterator(); }
DomIterator DomIterator::findChild(const zutl::String&) const { return DomIterator(); }
DomIterator DomIterator::searchChild(const zutl::String&) const { return DomIterator(); }

// A root has no siblings either: both moves end up at the end.
DomIterator& DomIterator::nextSibling()
{
    mAtEnd = true;
    return *this;
}

DomIterator& DomIterator::previousSibling()
{
    mAtEnd = true;
    return *this;
}

// Both answer the empty text, not the xml they are given.
zutl::String DomIterator::removeDoctype(const zutl::String&) { return zutl::String(); }
zutl::String DomIterator::addDTD(const zutl::String&, const zutl::String&) { return zutl::String(); }

void initialize() {}
void uninitialize() {}
zutl::String open(const char*) { return zutl::String(); }
zutl::String close(const char*) { return zutl::String(); }

}  // namespace zuxml
