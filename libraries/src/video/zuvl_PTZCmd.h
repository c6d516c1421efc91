// zuvl::PTZCmd: the client-protocol command that asks a camera to pan, tilt
// or zoom, or to store, recall or list preset positions (command type 2005),
// addressed to a video device by a URL of the scheme "dvc" with a host. The
// preset name, when there is one, is the first record of the argument
// stream. It travels as every command does (record type 13), on its own or
// inside a camera command, which reads it back into the empty command of
// the default constructor. A value; one thread at a time.
#pragma once

#include <cstdint>

#include "zusl_Command.h"
#include "zutl_String.h"
#include "zutl_Url.h"

namespace zuvl {

class PTZCmd : public zusl::Command {
public:
    static constexpr unsigned int TYPE = 2005;
    enum SubType {
        QUERY_PRESETS = 0,
        ADD_PRESET = 1,
        GOTO_PRESET = 2,
        PAN_LEFT = 3,
        PAN_RIGHT = 4,
        TILT_UP = 5,
        TILT_DOWN = 6,
        ZOOM_IN = 7,
        ZOOM_OUT = 8,
    };
    static const char* const PTZCmdStrings[9];

    // The empty command that a received one is read into: URL "dvc:/",
    // type and sub-type -1, no check.
    PTZCmd();
    // Throws "Invalid PTZ Command" unless the scheme is exactly "dvc" and the
    // URL has a host; appends the argument (when given) as one record.
    PTZCmd(SubType subType, const zusl::Serializable* argument, const zutl::url& camera);
    ~PTZCmd() override;

    static PTZCmd gotoPreset(const zutl::String& preset, const zutl::String& camera);
    static PTZCmd queryPresets(const zutl::String& camera);

    // The preset name of an AddPreset or GotoPreset command, read without
    // consuming it; throws for another sub-type.
    zutl::String getPreset() const;

    zutl::String getCommandName() const override;
    // The table's name; "Undefined(%d)" beyond it.
    zutl::String getCommandSubName(uint32_t subType) const override;
};

}  // namespace zuvl
