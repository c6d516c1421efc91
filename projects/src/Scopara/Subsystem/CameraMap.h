// CameraMap: the machines of the distributed system, each with its
// attributes, a status and the cameras it runs, each camera with a status
// of its own (type id 10, "CameraMap"). The programs answer the camera
// command Query Cameras with a map of this machine and its one camera.
//
// Status bits, shared by machines and cameras: activation 0x01 disabled,
// 0x02 enabled, 0x04 deleted; connection 0x10 online, 0x20 offline,
// 0x40 registered, 0x80 unregistered. A camera runs when 0x10 and 0x02 are
// set. A status filter of 0 lets everything pass; any other lets pass only
// a status equal to it in every bit.
//
// XML form, without blanks between elements: <tag>, per machine
// <machine status="..">name, its <machine-attributes name=".." value=".."/>,
// its <camera status ="..">name</camera>, </machine>, then </tag>. Names and
// values are written as they stand, as peers expect. Binary form: that text
// as one string. fromBin throws unless the XML iterator can read the text
// back, which the null iterator of these programs never does.
//
// A plain value; one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "CameraGroup.h"
#include "ScoparaAddress.h"
#include "zusl_Map.h"
#include "zusl_Serializable.h"
#include "zutl_Attributes.h"
#include "zutl_Integer.h"
#include "zutl_String.h"

class CameraMap : public zusl::Serializable {
public:
    enum Status : uint32_t {
        STATUS_DISABLED = 0x01,
        STATUS_ENABLED = 0x02,
        STATUS_DELETED = 0x04,
        STATUS_ONLINE = 0x10,
        STATUS_OFFLINE = 0x20,
        STATUS_REGISTERED = 0x40,
        STATUS_UNREGISTERED = 0x80,
    };

    // One machine: its attributes (the base), status and cameras.
    class MachineInfo : public zutl::Attributes {
    public:
        MachineInfo() : status(0) {}
        ~MachineInfo() override {}
        const zusl::StringMap<zutl::String>& attributes() const { return attributeMap; }
        void setAttributes(const zusl::StringMap<zutl::String>& attributes) { attributeMap = attributes; }

        zutl::Integer status;
        zusl::StringMap<zutl::Integer> cameras;
    };

    CameraMap();
    CameraMap(const CameraMap& other);
    CameraMap& operator=(const CameraMap& other);
    ~CameraMap() override;

    // False (nothing changed) for a known name.
    bool addMachine(const char* machine, uint32_t status);
    // Sets the camera's status under a known machine.
    bool addCamera(const char* machine, const char* camera, uint32_t status);
    // True for a known machine, also when the camera was absent.
    bool removeCamera(const char* machine, const char* camera);
    bool setMachineAttrs(const char* machine, const zusl::StringMap<zutl::String>& attributes);
    bool getMachineAttrs(const char* machine, zutl::Attributes& attributes) const;
    void getMachines(zusl::StringMap<zutl::Integer>& machines, uint32_t filter) const;
    // The cameras of a machine (of every machine, in machine order, for an
    // empty name); empty for an unknown machine.
    zusl::StringMap<zutl::Integer> getCameras(const char* machine, uint32_t filter) const;
    // The addresses of the cameras that pass, machine by machine, in the
    // site "localsite".
    CameraGroup getCameras(uint32_t filter) const;
    static bool cameraRunning(uint32_t status);
    bool cameraRunning(const ScoparaAddress& address) const;
    // "enabled|online" and the like: at most one word of each group.
    static zutl::String statusToString(uint32_t status);
    // The bits of the words between "|", in any letter case.
    static uint32_t statusFromString(const zutl::String& text);

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

    std::map<zutl::String, MachineInfo> mMachines;
};
