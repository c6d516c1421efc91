// zupl::Plugin: the base of every plug-in interface. An object may implement
// several interfaces, each a class derived from zupl::Plugin and named by a
// GUID text; supports() answers an identifier (compared without regard to
// case) with the object's view as that interface. Objects are created on the
// heap and end their life only through release(), so that an object from a
// shared library is destroyed by that library's code.
//
// zupl::Schemes and zupl::LastError are the two interfaces of the plug-in
// library itself. Each interface's identifier is its kInterfaceId.
#pragma once

#include "zusl_Map.h"
#include "zutl_Integer.h"
#include "zutl_String.h"

namespace zupl {

class Plugin {
public:
    virtual ~Plugin();
    // When iid names an interface of the object: stores the object's view as
    // that interface in *out and answers true. Otherwise answers false and
    // leaves *out untouched.
    virtual bool supports(const char* iid, Plugin** out) = 0;
    // Destroys the object (which must live on the heap).
    virtual void release();
};

// A plug-in that offers schemes, keyed by scheme name.
class Schemes : public Plugin {
public:
    static constexpr const char* kInterfaceId = "{D59FED8D-450F-41f4-8B0E-DF1989AF5FA9}";

    ~Schemes() override;
    // Answers its own identifier with itself.
    bool supports(const char* iid, Plugin** out) override;
    virtual void getSchemes(zusl::StringMap<zutl::Integer>& schemes) const = 0;
};

// A plug-in that can explain its last failure. A caller that receives this
// view checks that the object really is a LastError before it asks.
class LastError : public Plugin {
public:
    static constexpr const char* kInterfaceId = "{F96C7A86-92ED-4430-BA0D-41F12AB68E7E}";

    ~LastError() override;
    // Answers its own identifier with itself.
    bool supports(const char* iid, Plugin** out) override;
    virtual const zutl::String& getErrorText() const = 0;
};

// True when iid names the interface identifier id, in any letter case.
bool isInterface(const char* iid, const char* id);

}  // namespace zupl
