// Frame: the record of one video frame of a scene (type id 3, "Frame"): when
// it was taken (a time stamp and a position, milliseconds since processing
// began), attributes, a flags word, the tracked objects and named images.
// ProcessFrame derives from it; events keep copies as evidence.
//
// Attributes with a meaning of their own: "frame-origin" (URL of the
// source), "processing-frame-rate" (frames per second, 6 decimals) and
// "native-resolution" (a resolution text). Flag 0x100 asks the tracker to
// reset; bits 8 to 15 are accumulated for clients across skipped frames.
//
// Binary form (little-endian, packed): time stamp (9 bytes, LOCAL calendar
// time of the writer), i64 position, u32 flags, attributes (i32 count, then
// name and value strings in name order), u8 objects flag, the objects when
// that flag is 1 (the ObjectMap form), the image names to carry
// (Set<String>), u32 count of those names with an image, then per such name
// in name order the name string and the MultiImage form. The scale is not
// part of it. fromBin reads only within the length given and raises
// "zusl::Serializable::fromBin() - Failed!" (or a part's own exception) on a
// short or broken form, leaving the frame unchanged. There is no XML form.
//
// The members mImageNames (names whose images the binary form carries) and
// mSendObjects (whether it carries the objects) are set directly by the
// frame's users. A value; one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "ObjectMap.h"
#include "zuil_ImageBase.h"
#include "zuil_MultiImage.h"
#include "zuml_BoundingBox.h"
#include "zusl_Map.h"
#include "zusl_Serializable.h"
#include "zusl_Set.h"
#include "zutl_Attributes.h"
#include "zutl_Double.h"
#include "zutl_ElapsedTime.h"
#include "zutl_String.h"
#include "zutl_TimeStamp.h"
#include "zutl_Url.h"
#include "zuvl_Resolution.h"

class Frame : public zusl::Serializable, public zutl::Attributes {
public:
    typedef std::pair<zutl::TimeStamp, zutl::ElapsedTime> TimePosition;

    Frame();
    Frame(const Frame& other);
    // Copies every member, as the copy constructor does.
    Frame& operator=(const Frame& other);
    ~Frame() override;

    // Copies flags, scale, time stamp, position, attributes, the objects
    // (through other's getObjects) and the images; the image names to carry
    // and the objects flag stay.
    void setFrom(const Frame& other);

    // Serializable
    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    // Both XML operations raise: there is no XML form.
    std::string toXML(const char* tag) const override;
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

    // Time, objects, images, scale, flags and attributes back to their
    // initial values; the image names to carry and the objects flag stay.
    // The attributes' entries are kept out of sight for the next frame's
    // attributes of the same names (see setAttribute).
    virtual void clear();
    // As zutl::Attributes::setAttribute (an empty value removes the name),
    // but a name that clear() took away gets its kept entry back, so a frame
    // reused for every camera frame allocates nothing for its attributes.
    void setAttribute(const zutl::String& name, const zutl::String& value);
    virtual const ObjectMap& getObjects() const;
    virtual ObjectMap& getObjects();
    virtual TimePosition getTimePosition() const;
    virtual zutl::TimeStamp getTimeStamp() const;
    virtual zutl::ElapsedTime getPosition() const;
    // Creates the named image when missing, sets its representation bits and
    // assigns the image to it (converted into each representation).
    virtual void setImage(const zutl::String& name, const zuil::ImageBase& image, uint32_t types);
    // The images leave the frame; their buffers are kept out of sight for
    // the next images of the same names (see imageToFill).
    virtual void clearImages();
    // The named image exists, is not empty and has any of the bits.
    virtual bool isImageSet(const zutl::String& name, uint32_t types) const;
    // Stored only while the current scale is above 0.
    virtual void setScale(double scale);
    virtual double getScale() const;

    void setTimePosition(const zutl::TimeStamp& stamp, const zutl::ElapsedTime& position);
    void setObjects(const ObjectMap& objects);
    const Object* getObject(uint32_t id) const;
    // Copies the object; false when absent.
    bool getObject(uint32_t id, Object& out) const;
    bool removeObject(uint32_t id);
    // Raises "getImage() - image type not set" for a missing name.
    const zuil::MultiImage& getMultiImage(const zutl::String& name) const;
    // Empties the named image and keeps its entry.
    void clearImage(const zutl::String& name);

    // The attribute "frame-origin", or "".
    zutl::String getOrigin() const;
    // False, and no change, for a URL without a scheme.
    bool setOrigin(const zutl::url& origin);
    // The attribute "processing-frame-rate" read as a number; -1 when absent
    // or empty.
    double getProcessFps() const;
    void setProcessFps(const double& fps);
    // False without the attribute "native-resolution"; otherwise parses it
    // and answers true whatever the parse gave.
    bool getNativeResolution(zuvl::Resolution& out) const;

    // Equal time stamps (to the millisecond) and "frame-origin" texts.
    bool operator==(const Frame& other) const;
    // By time stamp, then by "frame-origin" text (a proper prefix first).
    bool operator<(const Frame& other) const;

    // XML metadata of a frame's objects (no caller in these programs).
    static const zutl::String& createEmptyMetadata();
    static bool createFrameMetadata(const zutl::TimeStamp& stamp, const ObjectMap& objects, int width, int height,
                                    zutl::String& out);
    static void createBBoxMetadata(const zuml::BoundingBox<int>& box, int width, int height, zutl::String& out);
    static zutl::String createClassXML(const Object& object);

    uint32_t mFlags;
    zusl::Set<zutl::String> mImageNames;
    bool mSendObjects;

protected:
    // Events keep evidence frames without their images: they copy the rest
    // directly instead of copying the pixels and dropping them.
    friend class Event;
    void copyAllButImages(const Frame& other);

    // The stored image of the name, for a setter that fills exactly the
    // representations of types: the frame's own; else one that clearImages
    // kept, which keeps its buffers when it had exactly these bits and
    // neither JPEG nor Lab (so content of the same size is copied into them)
    // and is otherwise emptied as a new one; else a new one (bit 1). Either
    // way the setter's result is what it would be on a new image.
    zuil::MultiImage& imageToFill(const zutl::String& name, uint32_t types);

    TimePosition mTimePosition;
    ObjectMap mObjects;
    zusl::StringMap<zuil::MultiImage> mImages;
    zutl::Double mScale;

private:
    // Images taken out by clearImages, by name, with their buffers. Nothing
    // reads them but imageToFill; copies and the binary form leave them out.
    std::map<zutl::String, zuil::MultiImage> mSpareImages;
    // Attribute entries taken out by clear, by name; only setAttribute reads
    // them, and copies and the binary form leave them out too.
    std::map<zutl::String, zutl::String> mSpareAttributes;
};
