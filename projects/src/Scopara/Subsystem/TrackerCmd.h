// TrackerCmd: the tracker command family (type 3012): query the debug image
// names a client may request, remove a tracked object (argument: one
// zutl::Integer id), lock or unlock tracking. Its checking constructor
// also needs a valid scopara address (a camera name or a GUID); received
// commands are rebuilt with the constructor from a zusl::Command. A value.
#pragma once

#include <cstdint>

#include "ScoparaCmd.h"

class TrackerCmd : public ScoparaCmd {
public:
    static constexpr unsigned int TYPE = 3012;
    enum SubType { QUERY_DEBUG_IMAGES = 0, REMOVE_OBJECT = 1, LOCK_TRACKING = 2, UNLOCK_TRACKING = 3 };
    static const char* const TrackerCmdStrings[4];

    // Throws unless the URL passes ScoparaCmd's check and is a valid
    // scopara address.
    TrackerCmd(const zutl::url& address, unsigned int subType);
    // A received command; no check.
    explicit TrackerCmd(const zusl::Command& command);
    ~TrackerCmd() override;
    using ScoparaCmd::operator=;

    static TrackerCmd queryImages(const zutl::url& address);
    static TrackerCmd removeObject(const zutl::url& address, unsigned int objectId);
    static TrackerCmd lock(const zutl::url& address);
    static TrackerCmd unlock(const zutl::url& address);

    // The first argument as an Integer, read without consuming it; throws
    // when there is none.
    unsigned int getObjectID() const;

    zutl::String getCommandName() const override;
    zutl::String getCommandSubName(uint32_t subType) const override;
};
