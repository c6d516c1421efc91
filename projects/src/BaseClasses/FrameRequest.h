// FrameRequest: a client's request for processed frames (type id 2,
// "FrameRequest"), the argument of the connection command "Request Frames":
// the debug images wanted with each frame ("image-types"), the frames per
// second ("fps", 5 by default), whether the objects' tracks are wanted
// ("tracks", not 0) and the largest image size wanted ("resolution").
//
// Binary form (little-endian, packed): i32 tracks, i32 fps, the image names
// as a Set<String> (u32 length, then the records Integer 501, Integer count
// and one String per name), the resolution (i32 width, i32 height).
// The request arrives from network clients: fromBin reads only within the
// length given; it raises "zusl::Serializable::fromBin() - Failed!" (or a
// part's own exception) on a short or broken form and leaves the request
// unchanged then. A name set of another element type reads as 0 bytes and
// empty: tracks and fps are kept, the resolution is read from the set's
// bytes, and the answer is the sum of what the parts read (16).
//
// The XML form would hold the members under their keys in key order, but
// the resolution has none: toXML raises the resolution's "toXML() - Not
// implemented"; fromXML answers false with the null XML iterator.
// A value; one thread at a time.
#pragma once

#include <cstdint>

#include "zusl_MemberSerializable.h"
#include "zusl_Set.h"
#include "zutl_Integer.h"
#include "zutl_String.h"
#include "zuvl_Resolution.h"

class FrameRequest : public zusl::MemberSerializable {
public:
    // With a non-empty name, the request holds that single image name.
    explicit FrameRequest(const zutl::String& imageType = zutl::String());
    FrameRequest(const FrameRequest& other);
    FrameRequest& operator=(const FrameRequest& other);
    ~FrameRequest() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;
    // mTracks, mFps, mImageTypes, mResolution (binary order), under the keys
    // "tracks", "fps", "image-types", "resolution".
    void fillSerializable(MemberList& list, MemberMap& map) override;

    zusl::Set<zutl::String> mImageTypes;
    zutl::Integer mFps;
    zutl::Integer mTracks;
    zuvl::Resolution mResolution;
};
