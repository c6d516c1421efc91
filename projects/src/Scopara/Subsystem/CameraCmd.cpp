/*
 * Builds and reads camera-management commands. The static builders check the address where needed,
 * through validAddress and, for add and the full-params set, requireSameName. Each then builds a
 * CameraCmd of one sub-type with its audit flag and appends the payload to mArgs in a fixed order.
 * The getters check the sub-type and peek that payload back in the same order, so builders and
 * getters must agree per sub-type: Add writes params then a flag, Rename and Move a name, Get
 * Track Summaries a flag, the summary queries a SummaryQuery. setRevision rewrites an Add or Set
 * payload, and the name methods supply table names, audit texts and the camera-guid attribute.
 */
#include "CameraCmd.h"

#include <cstdio>
#include <exception>

#include "ScoparaAddress.h"
#include "zutl_Exception.h"
#include "zutl_Integer.h"
#include "zutl_UUID.h"

namespace {

// Thirty seconds, set as the timeout of Move Camera commands only; every other builder keeps the
// timeout that ScoparaCmd gives.
const int64_t kMoveTimeoutMs = 30000;

// The address of a checking builder: it must parse and name a camera or a
// GUID; otherwise "<what> - must provide a valid machine and camera.".
ScoparaAddress validAddress(const zutl::url& address, const char* what)
{
    // A failed parse and a parsed but invalid address both throw, so callers can use the returned
    // address for getCameraName without checking again.
    ScoparaAddress parsed;
    if (!parsed.fromURL(address) || !parsed.isValid())
        ZU_THROW_HERE("CameraCmd", std::string(what) + " - must provide a valid machine and camera.");
    return parsed;
}

void requireSameName(const ScoparaAddress& address, const CameraParams& params)
{
    // The URL's camera name is compared with params.mName using !=, so an address naming camera
    // "lobby" with params named "hall" throws before any command is built.
    if (address.getCameraName(false) != params.mName)
        ZU_THROW_HERE("CameraCmd", "URI camera name does not match params name.");
}

// Track-summary queries go to every machine and camera ("*", "*") at localsite with no GUIDs,
// which is why querySummaries and countSummaries take no address.
zutl::url summariesURL() { return ScoparaAddress::createURL("*", "*", "", "localsite", zusl::StringMap<zutl::UUID>()); }

}  // namespace

// Indexed by SubType value, so the order must follow the enum: entry 19 is "Move Camera" for
// MOVE_CAMERA = 19, and getCommandSubName passes the count 20.
const char* const CameraCmd::CameraCmdStrings[20] = {"Load Cameras",
                                                     "Reload Cameras",
                                                     "Add Camera",
                                                     "Remove Camera",
                                                     "Set Camera",
                                                     "Rename Camera",
                                                     "Get Camera Params",
                                                     "Query Cameras",
                                                     "Disable Camera",
                                                     "Enable Camera",
                                                     "CanAdd",
                                                     "GetInfo",
                                                     "Get Track Summaries",
                                                     "Query Track Summaries",
                                                     "Count Track Summaries",
                                                     "Get Reference Image",
                                                     "PTZ",
                                                     "Query Camera Status",
                                                     "Query Enrollment Cameras",
                                                     "Move Camera"};

// Narrows the enum into ScoparaCmd's unsigned sub-type and records audit; the builders pass true
// only for add, remove, set, rename, disable, enable and move.
CameraCmd::CameraCmd(const zutl::url& address, SubType subType, bool audit)
    : ScoparaCmd(TYPE, static_cast<unsigned int>(subType), address)
{
    setAudit(audit);
}

// Rebuilds a received generic command with no address check, so the getters must cope with
// whatever payload arrived.
CameraCmd::CameraCmd(const zusl::Command& command) : ScoparaCmd(command) {}

CameraCmd::~CameraCmd() {}

// ------------------------------------------------------------ builders

CameraCmd CameraCmd::load(const zutl::url& address, const zusl::StringMap<CameraParams>& cameras)
{
    // Load is not checked: its address need not name a camera, since the payload carries the whole
    // camera map.
    CameraCmd command(address, LOAD_CAMERAS, false);
    *command.mArgs << cameras;
    return command;
}

CameraCmd CameraCmd::reload(const zutl::url& address)
{
    ScoparaAddress parsed;
    // Reload needs only a machine name, unlike validAddress, which needs a camera or a GUID.
    if (!parsed.fromURL(address) || parsed.machineName.empty())
        ZU_THROW_HERE("CameraCmd", "reload - must provide a valid machine.");
    return CameraCmd(address, RELOAD_CAMERAS, false);
}

CameraCmd CameraCmd::add(const zutl::url& address, const CameraParams& params, bool flag)
{
    // Both checks run before the command exists, so a bad address or a mismatched name throws
    // without building anything.
    requireSameName(validAddress(address, "Add"), params);
    // Payload order is params, then the flag as Integer 1 or 0; getParams, getBoolean and
    // setRevision all read it in that order.
    CameraCmd command(address, ADD_CAMERA, true);
    *command.mArgs << params << zutl::Integer(flag ? 1 : 0);
    return command;
}

CameraCmd CameraCmd::remove(const zutl::url& address)
{
    // The parsed address is discarded: the call is made only so that it can throw.
    validAddress(address, "Remove");
    return CameraCmd(address, REMOVE_CAMERA, true);
}

CameraCmd CameraCmd::set(const zutl::url& address, const CameraParams& params)
{
    requireSameName(validAddress(address, "Set"), params);
    CameraCmd command(address, SET_CAMERA, true);
    *command.mArgs << params;
    return command;
}

CameraCmd CameraCmd::set(const zutl::url& address, const zutl::String& videoURL, const zutl::TimeStamp& revision)
{
    // The camera name is taken from the URL, so this overload cannot mismatch; params get an empty
    // UUID and only the revision and video URL are set.
    const ScoparaAddress parsed = validAddress(address, "Set");
    CameraParams params(parsed.getCameraName(false), revision, zutl::UUID());
    params.setVideoURL(videoURL);
    CameraCmd command(address, SET_CAMERA, true);
    *command.mArgs << params;
    return command;
}

CameraCmd CameraCmd::set(const zutl::url& address, const zusl::List<ProcessParams>& processes,
                         const zutl::TimeStamp& revision)
{
    // Like the video-URL overload, but only the process list is set on params named after the
    // URL's camera.
    const ScoparaAddress parsed = validAddress(address, "Set");
    CameraParams params(parsed.getCameraName(false), revision, zutl::UUID());
    params.setProcesses(processes);
    CameraCmd command(address, SET_CAMERA, true);
    *command.mArgs << params;
    return command;
}

CameraCmd CameraCmd::rename(const zutl::url& address, const zutl::String& newName)
{
    const ScoparaAddress parsed = validAddress(address, "Rename");
    // An empty new name throws even when the address itself is valid.
    if (newName.empty())
        ZU_THROW_HERE("CameraCmd", "rename - must provide a valid camera name.");
    if (newName == parsed.getCameraName(false)) {
        // Nothing to rename: the empty command, which callers know by its type.
        CameraCmd none(zutl::url(zutl::String::fromFormat("%s://%s", "scopara", "localsite")), LOAD_CAMERAS, false);
        none.mCommandType = zutl::Integer(-1);
        none.mSubType = zutl::Integer(-1);
        return none;
    }
    // The payload is the new name alone, which getNewName peeks back.
    CameraCmd command(address, RENAME_CAMERA, true);
    *command.mArgs << newName;
    return command;
}

CameraCmd CameraCmd::getParams(const zutl::url& address)
{
    validAddress(address, "GetParams");
    return CameraCmd(address, GET_CAMERA_PARAMS, false);
}

// query, disable, enable, canAdd, getInfo, getSummaries, queryEnrollmentCameras and move skip
// validAddress, so they take any address the ScoparaCmd constructor accepts.
CameraCmd CameraCmd::query(const zutl::url& address) { return CameraCmd(address, QUERY_CAMERAS, false); }

CameraCmd CameraCmd::disable(const zutl::url& address) { return CameraCmd(address, DISABLE_CAMERA, true); }

CameraCmd CameraCmd::enable(const zutl::url& address) { return CameraCmd(address, ENABLE_CAMERA, true); }

CameraCmd CameraCmd::canAdd(const zutl::url& address, const CameraParams& params)
{
    CameraCmd command(address, CAN_ADD, false);
    *command.mArgs << params;
    return command;
}

CameraCmd CameraCmd::getInfo(const zutl::url& address) { return CameraCmd(address, GET_INFO, false); }

CameraCmd CameraCmd::getSummaries(const zutl::url& address, bool flag)
{
    // The flag travels as Integer 1 or 0; getBoolean turns any nonzero value back into true.
    CameraCmd command(address, GET_TRACK_SUMMARIES, false);
    *command.mArgs << zutl::Integer(flag ? 1 : 0);
    return command;
}

CameraCmd CameraCmd::querySummaries(const SummaryQuery& query)
{
    CameraCmd command(summariesURL(), QUERY_TRACK_SUMMARIES, false);
    *command.mArgs << query;
    return command;
}

CameraCmd CameraCmd::countSummaries(const SummaryQuery& query)
{
    CameraCmd command(summariesURL(), COUNT_TRACK_SUMMARIES, false);
    *command.mArgs << query;
    return command;
}

CameraCmd CameraCmd::getImage(const zutl::url& address)
{
    validAddress(address, "GetImage");
    return CameraCmd(address, GET_REFERENCE_IMAGE, false);
}

CameraCmd CameraCmd::ptz(const zutl::url& address, const zuvl::PTZCmd& command)
{
    // The PTZCmd is the only argument, and getPTZCmd peeks it back.
    validAddress(address, "PTZ");
    CameraCmd camera(address, PTZ, false);
    *camera.mArgs << command;
    return camera;
}

CameraCmd CameraCmd::queryCameraStatus(const zutl::url& address)
{
    validAddress(address, "QueryCameraStatus");
    return CameraCmd(address, QUERY_CAMERA_STATUS, false);
}

CameraCmd CameraCmd::queryEnrollmentCameras(const zutl::url& address)
{
    return CameraCmd(address, QUERY_ENROLLMENT_CAMERAS, false);
}

CameraCmd CameraCmd::move(const zutl::url& address, const zutl::String& newName)
{
    // Audited, and the only sub-type with its own timeout, kMoveTimeoutMs.
    CameraCmd command(address, MOVE_CAMERA, true);
    *command.mArgs << newName;
    command.mTimeout = zutl::ElapsedTime(kMoveTimeoutMs);
    return command;
}

// ------------------------------------------------------------ getters

void CameraCmd::getCameraMap(zusl::StringMap<CameraParams>& cameras) const
{
    // Each getter checks the sub-type first, so reading a map from a Set Camera command throws
    // instead of misreading its CameraParams.
    if (getCommandSubType() != LOAD_CAMERAS)
        ZU_THROW_HERE("CameraCmd", "getCameraMap - only usable with a load Command ");
    mArgs->peek(cameras);
}

CameraParams CameraCmd::getParams() const
{
    const unsigned int subType = getCommandSubType();
    // Add, Set and Can Add all start their payload with CameraParams, so one read serves all
    // three.
    if (subType != ADD_CAMERA && subType != SET_CAMERA && subType != CAN_ADD)
        ZU_THROW_HERE("CameraCmd", "getParams - only usable with a set/add Command ");
    CameraParams params;
    mArgs->peek(params);
    return params;
}

bool CameraCmd::getBoolean() const
{
    const unsigned int subType = getCommandSubType();
    zutl::Integer flag;
    // Get Track Summaries holds only the flag, read as the first argument; Add holds it second,
    // after the params.
    if (subType == GET_TRACK_SUMMARIES) {
        mArgs->peek(flag);
    } else if (subType == ADD_CAMERA) {
        // A short payload has no flag to answer: refuse it instead.
        if (mArgs->peek({nullptr, &flag}) == 0)
            ZU_THROW_HERE("CameraCmd", "getBoolean - the command holds no flag.");
    } else {
        ZU_THROW_HERE("CameraCmd", "getBoolean - only usable with a summaries or add Command ");
    }
    // Any nonzero value reads as true: the builders' Integer 1 gives true and 0 gives false.
    return flag.getValue() != 0;
}

zutl::String CameraCmd::getNewName() const
{
    const unsigned int subType = getCommandSubType();
    // Rename and Move share one payload layout, a single String.
    if (subType != RENAME_CAMERA && subType != MOVE_CAMERA)
        ZU_THROW_HERE("CameraCmd", "getNewName() - only usable with a rename/move commands.");
    zutl::String name;
    mArgs->peek(name);
    return name;
}

void CameraCmd::getQuery(SummaryQuery& query) const
{
    const unsigned int subType = getCommandSubType();
    // Query and Count Track Summaries share one payload, the SummaryQuery.
    if (subType != QUERY_TRACK_SUMMARIES && subType != COUNT_TRACK_SUMMARIES)
        ZU_THROW_HERE("CameraCmd", "getQuery - only usable with a summaries Command ");
    mArgs->peek(query);
}

zuvl::PTZCmd CameraCmd::getPTZCmd() const
{
    if (getCommandSubType() != PTZ)
        ZU_THROW_HERE("CameraCmd", "getPTZCmd - only usable with a PTZ Command ");
    zuvl::PTZCmd command;
    mArgs->peek(command);
    return command;
}

bool CameraCmd::setRevision(const zutl::TimeStamp& revision)
{
    // Exceptions from peek, skip or the stream operators are caught below and turn into false.
    try {
        // Everything is read before anything is changed, so a failure leaves
        // the payload as it was.
        CameraParams params;
        zutl::Integer flag;
        // For Add, the flag must be written back after the params, so that the payload keeps its
        // order of params then flag.
        const bool add = getCommandSubType() == ADD_CAMERA;
        if (add) {
            mArgs->peek(params);
            if (mArgs->peek({nullptr, &flag}) == 0)
                ZU_THROW_HERE("CameraCmd", "setRevision - the command holds no flag.");
        } else {
            mArgs->peek(params);
        }
        params.mRevision = revision;
        // One skip for each argument read above, two for Add, then the same arguments are appended
        // again in the same order.
        mArgs->skip();
        if (add)
            mArgs->skip();
        *mArgs << params;
        if (add)
            *mArgs << flag;
        return true;
    } catch (const std::exception& e) {
        std::printf("Caught exception when setting revision: %s\n", e.what());
    } catch (...) {
        std::printf("Caught unknown when setting revision.\n");
    }
    return false;
}

// ------------------------------------------------------------ names

zutl::String CameraCmd::getCommandName() const { return "CameraCmd"; }

zutl::String CameraCmd::getCommandSubName(uint32_t subType) const
{
    // The size 20 passed here must match CameraCmdStrings and the enum's last value, 19.
    return nameFromTable(CameraCmdStrings, 20, subType);
}

zutl::String CameraCmd::getCommandDescription() const
{
    // Add, Remove, Set, Rename, Disable and Enable get a text; every other sub-type, Move Camera
    // included, answers an empty String.
    const zutl::String camera = getCameraName(false);
    switch (getCommandSubType()) {
    case ADD_CAMERA:
        return zutl::String::fromFormat("Add camera [%s]", camera.c_str());
    case REMOVE_CAMERA:
        return zutl::String::fromFormat("Remove camera [%s]", camera.c_str());
    case SET_CAMERA:
        return zutl::String::fromFormat("Set camera [%s]", camera.c_str());
    case RENAME_CAMERA: {
        // A received command may lack its name: describe it without one.
        zutl::String name;
        try {
            // Only std::exception is swallowed here; the text then shows an empty new name, as in
            // "Rename camera [lobby] to []".
            name = getNewName();
        } catch (const std::exception&) {
        }
        return zutl::String::fromFormat("Rename camera [%s] to [%s]", camera.c_str(), name.c_str());
    }
    case DISABLE_CAMERA:
        return zutl::String::fromFormat("Disable camera [%s]", camera.c_str());
    case ENABLE_CAMERA:
        return zutl::String::fromFormat("Enable camera [%s]", camera.c_str());
    default:
        return zutl::String();
    }
}

void CameraCmd::getCommandAttributes(zusl::StringMap<zutl::String>& attributes) const
{
    ScoparaAddress parsed;
    // The attribute is added only when mURL parses and holds a camera-level GUID; otherwise the
    // map is left as it was.
    if (parsed.fromURL(zutl::url(mURL)) && parsed.hasGUID(ScoparaAddress::CAMERA))
        attributes["camera-guid"] = parsed.getGUID(ScoparaAddress::CAMERA).toString();
}
