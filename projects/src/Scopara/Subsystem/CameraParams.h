// CameraParams: the configuration record of one camera in the distributed
// system (type id 31, "CameraParams"): its name, port, GUID and revision,
// the GPU device and scale to process it with, the video processes to run
// on it (ProcessParams, kept in order; a process is known by its name and
// mode), its video URL, free named attributes and a log directory.
//
// The video URL may carry options of this library as query parameters:
// "zu-ptz-enabled", "zu-ptz-auto-return" (ms) and "zu-home-preset".
//
// Binary form: name, port, guid, revision, GPU device, processes, scale,
// video URL, attributes, log directory, each in its own binary form, back to
// back. The fields arrive from network clients inside camera commands:
// fromBin reads only within the bytes given.
//
// XML form: <tag name=".." [port=".."] [guid=".."]>, a newline, the elements
// revision, scale (only when not 1.0), gpu-device, VideoProcesses,
// video-url, attributes and log-dir, and the end tag. The name is written
// as it stands, as peers expect.
//
// A plain value; one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "ProcessParams.h"
#include "zusl_List.h"
#include "zusl_MemberSerializable.h"
#include "zutl_Attributes.h"
#include "zutl_Double.h"
#include "zutl_ElapsedTime.h"
#include "zutl_Integer.h"
#include "zutl_String.h"
#include "zutl_TimeStamp.h"
#include "zutl_UUID.h"

class CameraParams : public zusl::MemberSerializable, public zutl::Attributes {
public:
    // Empty name, revision at time 0, nil GUID.
    CameraParams();
    CameraParams(const zutl::String& name, const zutl::TimeStamp& revision, const zutl::UUID& guid);
    CameraParams(const CameraParams& other);
    CameraParams& operator=(const CameraParams& other);
    ~CameraParams() override;

    void setVideoURL(const zutl::String& videoURL) { mVideoURL = videoURL; }
    void setLogDirectory(const zutl::String& directory) { mLogDirectory = directory; }

    const zusl::List<ProcessParams>& getProcesses() const { return mProcesses; }
    void setProcesses(const zusl::List<ProcessParams>& processes) { mProcesses = processes; }
    void clearProcesses() { mProcesses.clear(); }
    // Whether some process has exactly this mode.
    bool hasProcessMode(const zutl::String& mode) const;
    // The enabled flag of the first process of the name with this mode (any
    // mode when mode is empty); false when there is none.
    bool isProcessEnabled(const zutl::String& name, const zutl::String& mode) const;
    // Removes every process of the name with this mode (every mode when
    // mode is empty).
    void removeProcess(const zutl::String& name, const zutl::String& mode);
    // Inserts a copy before the first process named before; at the end when
    // before is empty or names none.
    void addProcess(const ProcessParams& process, const zutl::String& before);
    // Replaces the entries of the process's name whose mode matches it (or
    // either mode is empty) by one copy; see the source for the place.
    void updateProcess(const ProcessParams& process);
    // Keeps only the processes whose mode is empty or equals mode.
    void restrictProcessMode(const zutl::String& mode);
    // Merges an incoming list keeping both orders; false (unchanged) when
    // they conflict.
    bool mergeProcesses(const zusl::List<ProcessParams>& incoming);

    // Empty without a log directory; else the directory, a backslash and the
    // file (the camera's name and "-Camera.log" for an empty file).
    zutl::String getLogPath(const zutl::String& file) const;
    // "zu-ptz-auto-return" in ms; -1 when absent or empty.
    zutl::ElapsedTime getPTZTimeout() const;
    bool isPTZEnabled() const;
    zutl::String getHomePosition() const;

    // Serializable
    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    // Reads the form above through the XML iterator; false (unchanged) when
    // the document has no root with children, as with the null iterator.
    bool fromXML(const char* xml) override;
    void fillSerializable(MemberList& list, MemberMap& map) override;

    zusl::List<ProcessParams> mProcesses;
    zutl::String mVideoURL;
    zutl::String mName;
    zutl::Integer mPort;
    zutl::UUID mGuid;
    zutl::TimeStamp mRevision;
    zutl::Integer mGpuDevice;
    zutl::Double mScale;
    zutl::String mLogDirectory;

private:
    // The query parameter of the video URL; false when absent.
    bool videoOption(const char* key, zutl::String& value) const;
};
