// zusl::Map<K,V>: a standard ordered map that is also a serialisable value,
// and its two concrete forms, zusl::StringMap<V> (zutl::String keys, ids
// 15000 + value id, name value name + "StringMap", with an XML form) and
// zusl::IntMap<V> (zutl::Integer keys, ids 20000 + value id, name value name
// + "IntMap", no XML form).
//
// Binary form, little-endian and packed, nothing before or between the parts:
//   i32 count, then count entries in ascending key order, each the key's
//   binary form directly followed by the value's.
// fromBin empties the map first, bounds every entry by the bytes left and
// reads each entry into a fresh key and value; a broken form raises
// "zusl::Serializable::fromBin() - Failed!" (or the key's or value's own
// exception) and keeps the entries read before it.
//
// Entries are held by value. No lock: an owner that shares a map between
// threads guards it itself.
#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "zusl_BinReader.h"
#include "zusl_Serializable.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"
#include "zutl_Integer.h"
#include "zutl_String.h"
#include "zuxml_DomIterator.h"

namespace zusl {

// Namespace of the settings schema, declared on the root of every map's XML.
constexpr const char* SETTINGS_SCHEMA_NAMESPACE = "http://settings.invalid/SettingsSchema";

namespace detail {
// Path of the map's located messages.
constexpr const char* MAP_SOURCE_PATH = "../../../../../libraries/src/streams/zusl_Map";
}  // namespace detail

template <class K, class V>
class Map : public std::map<K, V>, public Serializable {
public:
    typedef std::map<K, V> Base;
    typedef typename Base::iterator iterator;
    typedef typename Base::const_iterator const_iterator;

    using Base::Base;
    Map() = default;
    Map(const Map& other) : Base(other), Serializable() {}
    Map& operator=(const Map& other)
    {
        Base::operator=(other);
        return *this;
    }
    ~Map() override {}

    // The map's type id and name (the concrete map's).
    virtual zutl::String internalTypeName() const = 0;
    virtual uint32_t internalTypeId() const = 0;

    uint32_t getTypeId() const override { return internalTypeId(); }
    std::string getTypeName() const override { return internalTypeName(); }
    std::string toXML() const override { return toXML(getTypeName().c_str()); }

    // Not defined for a map in general: raises (string-keyed maps override).
    std::string toXML(const char*) const override
    {
        ZU_THROW_LOCATED(detail::MAP_SOURCE_PATH, 286, internalTypeName(), "toXML - not defined for this type of map.");
    }
    bool fromXML(const char*) override
    {
        ZU_THROW_LOCATED(detail::MAP_SOURCE_PATH, 297, internalTypeName(),
                         "fromXML - not defined for this type of map.");
    }

    uint32_t getBinLength() const override
    {
        uint32_t length = 4;
        for (const auto& entry : *this)
            length += entry.first.getBinLength() + entry.second.getBinLength();
        return length;
    }

    uint32_t toBin(unsigned char* out) const override
    {
        uint32_t pos = zutl::Integer(static_cast<int32_t>(this->size())).toBin(out);
        for (const auto& entry : *this) {
            pos += entry.first.toBin(out + pos);
            pos += entry.second.toBin(out + pos);
        }
        return pos;
    }

    uint32_t fromBin(const unsigned char* data, uint32_t length) override
    {
        this->clear();
        zutl::Integer count;
        uint32_t pos = count.fromBin(data, length);
        for (int32_t i = 0; i < count.getValue(); ++i) {
            // Every entry must consume bytes, so a huge count cannot spin.
            K key;
            pos += zusl::readPart(key, data, length, pos);
            V value;
            pos += zusl::readPart(value, data, length, pos);
            // Entries arrive in ascending order: the end is the right hint.
            Base::emplace_hint(this->end(), std::move(key), std::move(value));
        }
        return pos;
    }

    using Base::erase;
    using Base::insert;
    using Base::operator[];

    // The value under key; raises when the key is absent.
    const V& operator[](const K& key) const
    {
        const_iterator it = this->find(key);
        if (it == this->end())
            ZU_THROW_LOCATED(detail::MAP_SOURCE_PATH, 423, internalTypeName(), "operator[] - no such key in the map.");
        return it->second;
    }

    // Assigns the value under key to out when present; answers out.
    V& peek(const K& key, V& out) const
    {
        const_iterator it = this->find(key);
        if (it != this->end())
            out = it->second;
        return out;
    }

    // Adds the entry unless key is present (then the old value stays).
    std::pair<iterator, bool> insert(const K& key, const V& value)
    {
        return Base::insert(typename Base::value_type(key, value));
    }
};

template <class V>
class StringMap : public Map<zutl::String, V> {
public:
    typedef Map<zutl::String, V> MapBase;
    using MapBase::MapBase;
    StringMap() = default;
    StringMap(const StringMap& other) : MapBase(other) {}
    StringMap& operator=(const StringMap& other)
    {
        MapBase::operator=(other);
        return *this;
    }
    ~StringMap() override {}

    zutl::String internalTypeName() const override { return V().getTypeName() + "StringMap"; }
    uint32_t internalTypeId() const override { return TypeIds::stringMapOf(V().getTypeId()); }

    using MapBase::toXML;

    // "<tag xmlns:zu=\"...\">", every value as an "item" element carrying
    // zu:displayName="key", "</tag>" and a line feed. A null tag gives the
    // empty text. The key goes into the attribute as it is.
    std::string toXML(const char* tag) const override
    {
        if (!tag)
            return std::string();
        std::ostringstream out;
        out << "<" << tag << " xmlns:zu=\"" << SETTINGS_SCHEMA_NAMESPACE << "\">";
        for (const auto& entry : *this) {
            std::string item = entry.second.toXML("item");
            const std::string attribute = std::string(" zu:displayName=\"") + entry.first.c_str() + "\"";
            item.insert(item.size() < 5 ? item.size() : 5, attribute);
            out << item;
        }
        out << "</" << tag << ">\n";
        return out.str();
    }

    // Replaces the content with the root's children (key: the attribute
    // zu:displayName, else the element name; the first child with a key
    // wins). An empty or childless document answers false and keeps the map.
    bool fromXML(const char* xml) override
    {
        zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String(xml));
        if (root.atEnd() || !root.hasChildren())
            return false;
        this->clear();
        for (zuxml::DomIterator child = root.childrenBegin(); !child.atEnd(); child.nextSibling()) {
            zutl::String key = child.getAttribute("zu:displayName");
            if (key.empty())
                key = child.getName();
            V value;
            value.fromXML(child.toXML().c_str());
            this->Base::insert(typename MapBase::Base::value_type(key, value));
        }
        return true;
    }

private:
    typedef typename MapBase::Base Base;
};

template <class V>
class IntMap : public Map<zutl::Integer, V> {
public:
    typedef Map<zutl::Integer, V> MapBase;
    using MapBase::MapBase;
    IntMap() = default;
    IntMap(const IntMap& other) : MapBase(other) {}
    IntMap& operator=(const IntMap& other)
    {
        MapBase::operator=(other);
        return *this;
    }
    ~IntMap() override {}

    zutl::String internalTypeName() const override { return V().getTypeName() + "IntMap"; }
    uint32_t internalTypeId() const override { return TypeIds::intMapOf(V().getTypeId()); }
};

}  // namespace zusl
