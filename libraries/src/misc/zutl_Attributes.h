// zutl::Attributes: named text attributes that a class acquires by deriving
// from it. attributeMap maps each name to one value (names ordered byte-wise,
// case-sensitive). An attribute belongs to namespace ns when its name begins
// with ns followed by ":"; the rest of the name is its key there, so
// namespaces nest by prefix. A namespace list attribute holds namespace names
// joined by "|", kept sorted and without duplicates when written here.
//
// setAttribute and updateAttributes never store an empty value (it removes
// the attribute); addNamespaceValues stores the values as given. The class has
// no serialised form: derived records carry attributeMap in their own forms.
// No locking: one thread at a time; the owner guards a shared object.
#pragma once

#include "zusl_Map.h"
#include "zusl_Set.h"
#include "zutl_String.h"

namespace zutl {

class Attributes {
public:
    Attributes();
    Attributes(const Attributes& other);
    Attributes& operator=(const Attributes& other);
    virtual ~Attributes();

    // The stored value, or a shared empty text for an absent name; valid
    // while the attribute exists (the empty text until the program ends).
    const String& getAttribute(const String& name) const;

    // Sets the attribute to value; an empty value removes it.
    void setAttribute(const String& name, const String& value);

    // Applies every entry as setAttribute would, in key order.
    void updateAttributes(const zusl::StringMap<String>& changes);

    // Records ns in the list attribute listName (unless listName is empty) and
    // sets ns:key to the value of every entry, empty values included.
    void addNamespaceValues(String ns, const zusl::StringMap<String>& values, const String& listName);

    // Empties out and fills it with key to value for every attribute of ns.
    void getNamespaceValues(String ns, zusl::StringMap<String>& out) const;

    // Empties out and fills it with the names listed in attribute listName.
    void getNamespaceNames(const String& listName, zusl::Set<String>& out) const;

protected:
    zusl::StringMap<String> attributeMap;
};

}  // namespace zutl
