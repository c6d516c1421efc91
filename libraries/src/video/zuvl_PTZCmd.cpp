/*
 * Builds, checks and reads PTZ commands. The constructor rejects a camera URL that is not a "dvc"
 * URL with a host, and writes the optional argument into the argument stream. The factory methods
 * pass the preset name as that argument, and getPreset peeks at it again. Sub-type names come from
 * a table indexed by SubType.
 */
#include "zuvl_PTZCmd.h"

#include "zutl_Exception.h"

namespace zuvl {

namespace {
// The messages carry this location, which clients match on.
const char* const kPath = "../../../../../libraries/src/video/zuvl_PTZCmd";
}  // namespace

// The table is indexed by SubType value, so its order must match the enum: entry 2 is
// "GotoPreset".
const char* const PTZCmd::PTZCmdStrings[9] = {"QueryPresets", "AddPreset", "GotoPreset", "PanLeft", "PanRight",
                                              "TiltUp",       "TiltDown",  "ZoomIn",     "ZoomOut"};

// No URL check is made here, because a received command overwrites these fields.
PTZCmd::PTZCmd() : zusl::Command("dvc:/", 0xFFFFFFFFu, 0xFFFFFFFFu) {}

PTZCmd::PTZCmd(SubType subType, const zusl::Serializable* argument, const zutl::url& camera)
    : zusl::Command(zutl::String(camera), TYPE, static_cast<unsigned int>(subType))
{
    // A URL with the scheme "rtsp", or one with no host, throws before any argument is written.
    if (camera.scheme != "dvc" || camera.host.empty())
        ZU_THROW_LOCATED(kPath, 28, "zuvl::PTZCmd", "Invalid PTZ Command");
    if (argument != nullptr)
        *mArgs << *argument;
}

PTZCmd::~PTZCmd() {}

PTZCmd PTZCmd::gotoPreset(const zutl::String& preset, const zutl::String& camera)
{
    return PTZCmd(GOTO_PRESET, &preset, zutl::url(camera));
}

PTZCmd PTZCmd::queryPresets(const zutl::String& camera) { return PTZCmd(QUERY_PRESETS, nullptr, zutl::url(camera)); }

zutl::String PTZCmd::getPreset() const
{
    const unsigned int subType = getCommandSubType();
    if (subType != ADD_PRESET && subType != GOTO_PRESET)
        ZU_THROW_LOCATED(kPath, 63, "zuvl::PTZCmd", "getPreset() - Only valid for a GotoPreset and AddPreset Command.");
    zutl::String preset;
    mArgs->peek(preset);
    return preset;
}

zutl::String PTZCmd::getCommandName() const { return "PTZCmd"; }

zutl::String PTZCmd::getCommandSubName(uint32_t subType) const
{
    // For example, sub-type 8 gives "ZoomOut", while 9 and above fall through to the base class's
    // name.
    if (subType < 9)
        return PTZCmdStrings[subType];
    return zusl::Command::getCommandSubName(subType);
}

}  // namespace zuvl
