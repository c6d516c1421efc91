// CameraCmd: the camera-management command family (type 3002): loading,
// adding, removing, configuring, renaming and moving cameras, querying
// them, their status and track summaries, the reference image and
// pan-tilt-zoom control. Clients build commands with the static builders
// (the checking ones need a "scopara" address naming a camera); the
// receiving program rebuilds a received command with the constructor from
// a zusl::Command and reads the arguments back with the getters.
//
// Getters read the argument stream with peek, so a command can be read
// again; a wrong sub-type or a missing, short or mistyped argument makes a
// getter throw zutl::Exception (class part "CameraCmd" for its own texts).
// The argument stream comes from the network: every getter reads only
// within it. A value; one thread at a time.
#pragma once

#include <cstdint>

#include "CameraParams.h"
#include "ProcessParams.h"
#include "ScoparaCmd.h"
#include "SummaryQuery.h"
#include "zusl_List.h"
#include "zusl_Map.h"
#include "zutl_String.h"
#include "zutl_TimeStamp.h"
#include "zutl_Url.h"
#include "zuvl_PTZCmd.h"

class CameraCmd : public ScoparaCmd {
public:
    static constexpr unsigned int TYPE = 3002;
    enum SubType {
        LOAD_CAMERAS = 0,
        RELOAD_CAMERAS = 1,
        ADD_CAMERA = 2,
        REMOVE_CAMERA = 3,
        SET_CAMERA = 4,
        RENAME_CAMERA = 5,
        GET_CAMERA_PARAMS = 6,
        QUERY_CAMERAS = 7,
        DISABLE_CAMERA = 8,
        ENABLE_CAMERA = 9,
        CAN_ADD = 10,
        GET_INFO = 11,
        GET_TRACK_SUMMARIES = 12,
        QUERY_TRACK_SUMMARIES = 13,
        COUNT_TRACK_SUMMARIES = 14,
        GET_REFERENCE_IMAGE = 15,
        PTZ = 16,
        QUERY_CAMERA_STATUS = 17,
        QUERY_ENROLLMENT_CAMERAS = 18,
        MOVE_CAMERA = 19,
    };
    static const char* const CameraCmdStrings[20];

    // Checks the URL as ScoparaCmd does; the payload stays empty.
    CameraCmd(const zutl::url& address, SubType subType, bool audit);
    // A received command; no check.
    explicit CameraCmd(const zusl::Command& command);
    ~CameraCmd() override;
    using ScoparaCmd::operator=;

    static CameraCmd load(const zutl::url& address, const zusl::StringMap<CameraParams>& cameras);
    static CameraCmd reload(const zutl::url& address);
    static CameraCmd add(const zutl::url& address, const CameraParams& params, bool flag);
    static CameraCmd remove(const zutl::url& address);
    static CameraCmd set(const zutl::url& address, const CameraParams& params);
    static CameraCmd set(const zutl::url& address, const zutl::String& videoURL, const zutl::TimeStamp& revision);
    static CameraCmd set(const zutl::url& address, const zusl::List<ProcessParams>& processes,
                         const zutl::TimeStamp& revision);
    // The empty command (type and sub-type -1) when the name is unchanged.
    static CameraCmd rename(const zutl::url& address, const zutl::String& newName);
    static CameraCmd getParams(const zutl::url& address);
    static CameraCmd query(const zutl::url& address);
    static CameraCmd disable(const zutl::url& address);
    static CameraCmd enable(const zutl::url& address);
    static CameraCmd canAdd(const zutl::url& address, const CameraParams& params);
    static CameraCmd getInfo(const zutl::url& address);
    static CameraCmd getSummaries(const zutl::url& address, bool flag);
    static CameraCmd querySummaries(const SummaryQuery& query);
    static CameraCmd countSummaries(const SummaryQuery& query);
    static CameraCmd getImage(const zutl::url& address);
    static CameraCmd ptz(const zutl::url& address, const zuvl::PTZCmd& command);
    static CameraCmd queryCameraStatus(const zutl::url& address);
    static CameraCmd queryEnrollmentCameras(const zutl::url& address);
    static CameraCmd move(const zutl::url& address, const zutl::String& newName);

    void getCameraMap(zusl::StringMap<CameraParams>& cameras) const;
    CameraParams getParams() const;
    bool getBoolean() const;
    zutl::String getNewName() const;
    void getQuery(SummaryQuery& query) const;
    zuvl::PTZCmd getPTZCmd() const;

    // Rewrites the parameters of an Add or Set Camera command with a new
    // revision. On failure prints the reason to standard output, answers
    // false and leaves the payload as it was.
    bool setRevision(const zutl::TimeStamp& revision);

    zutl::String getCommandName() const override;
    zutl::String getCommandSubName(uint32_t subType) const override;
    // The audit text of the audited sub-types (Move Camera's is empty).
    zutl::String getCommandDescription() const override;
    // Sets "camera-guid" when the URL holds a camera GUID.
    void getCommandAttributes(zusl::StringMap<zutl::String>& attributes) const override;
};
