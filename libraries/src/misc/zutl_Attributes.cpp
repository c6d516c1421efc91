/*
 * Implements Attributes over the one ordered map attributeMap. The two bulk writers first copy
 * their argument when it is attributeMap itself, then work on the copy. Namespace values live
 * under keys of the form "ns:key", and getNamespaceValues finds them by the map's byte order:
 * every key with a given prefix sits in one run starting at lower_bound of that prefix.
 */
#include "zutl_Attributes.h"

namespace zutl {

namespace {

const String& szEmpty()
{
    static const String empty;  // made once, also under concurrent first calls
    return empty;
}

// The names of a list value: pieces between "|", empty ones dropped,
// duplicates merged, in byte order.
void splitNames(const String& list, zusl::Set<String>& names)
{
    for (const String& piece : list.tokenize("|"))
        names.insert(piece);
}

}  // namespace

Attributes::Attributes() {}

Attributes::Attributes(const Attributes& other) = default;

Attributes& Attributes::operator=(const Attributes& other) = default;

Attributes::~Attributes() {}

const String& Attributes::getAttribute(const String& name) const
{
    auto it = attributeMap.find(name);
    if (it == attributeMap.end())
        return szEmpty();
    return it->second;
}

void Attributes::setAttribute(const String& name, const String& value)
{
    if (value.empty()) {
        attributeMap.erase(name);
        return;
    }
    attributeMap[name] = value;
}

void Attributes::updateAttributes(const zusl::StringMap<String>& changes)
{
    if (&changes == &attributeMap) {
        // Erasing while walking the same map would lose the position.
        const zusl::StringMap<String> copy(changes);
        updateAttributes(copy);
        return;
    }
    for (const auto& entry : changes)
        setAttribute(entry.first, entry.second);
}

void Attributes::addNamespaceValues(String ns, const zusl::StringMap<String>& values, const String& listName)
{
    // This is the same guard as in updateAttributes: the attributeMap[...] writes below would
    // insert into the map being walked.
    if (&values == &attributeMap) {
        const zusl::StringMap<String> copy(values);
        addNamespaceValues(ns, copy, listName);
        return;
    }
    if (!listName.empty()) {
        // operator[] creates an absent list attribute as empty text, so splitNames starts from no
        // names. For example, list "b|a" with ns "a" gives the set {a, b} and is written back as
        // "a|b".
        String& list = attributeMap[listName];
        zusl::Set<String> names;
        splitNames(list, names);
        names.insert(ns);
        list = String::join(names, "|");
    }
    const String prefix = ns + ":";
    for (const auto& entry : values)
        attributeMap[prefix + entry.first] = entry.second;
}

void Attributes::getNamespaceValues(String ns, zusl::StringMap<String>& out) const
{
    const String prefix = ns + ":";
    out.clear();
    // For example, with prefix "cam:" and keys "cam:gain", "cam:x:y" and "camera", the walk yields
    // "gain" and "x:y" (a nested namespace), then stops at "camera", which sorts after them
    // because 'e' follows ':'.
    for (auto it = attributeMap.lower_bound(prefix); it != attributeMap.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0)
            break;
        out[it->first.substr(prefix.size())] = it->second;
    }
}

void Attributes::getNamespaceNames(const String& listName, zusl::Set<String>& out) const
{
    out.clear();
    auto it = attributeMap.find(listName);
    if (it != attributeMap.end())
        splitNames(it->second, out);
}

}  // namespace zutl
