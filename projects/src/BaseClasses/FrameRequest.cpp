#include "FrameRequest.h"

#include "zusl_TypeIds.h"
#include "zutl_Exception.h"

namespace {

// Reads one part at pos within length; answers the bytes it used. Unlike
// zusl::readPart a part may use no bytes here: a set of another element type
// answers 0.
uint32_t readPartMaybeEmpty(zusl::Serializable& part, const unsigned char* data, uint32_t length, uint32_t pos)
{
    if (pos >= length)
        throw zutl::Exception(zusl::kFromBinFailed);
    const uint32_t used = part.fromBin(data + pos, length - pos);
    if (used > length - pos)
        throw zutl::Exception(zusl::kFromBinFailed);
    return used;
}

}  // namespace

FrameRequest::FrameRequest(const zutl::String& imageType)
    : zusl::MemberSerializable(ZUSL_MEMBERS_HERE("FrameRequest")), mFps(5), mTracks(0)
{
    if (!imageType.empty())
        mImageTypes.insert(imageType);
}

FrameRequest::FrameRequest(const FrameRequest& other)
    : zusl::MemberSerializable(ZUSL_MEMBERS_HERE("FrameRequest")),
      mImageTypes(other.mImageTypes),
      mFps(other.mFps),
      mTracks(other.mTracks),
      mResolution(other.mResolution)
{
}

FrameRequest& FrameRequest::operator=(const FrameRequest& other)
{
    mImageTypes = other.mImageTypes;
    mFps = other.mFps;
    mTracks = other.mTracks;
    mResolution = other.mResolution;
    return *this;
}

FrameRequest::~FrameRequest() {}

uint32_t FrameRequest::getTypeId() const { return zusl::TypeIds::FrameRequest; }

std::string FrameRequest::getTypeName() const { return "FrameRequest"; }

uint32_t FrameRequest::fromBin(const unsigned char* data, uint32_t length)
{
    // Into fresh members first: a refused or broken request changes nothing.
    zutl::Integer tracks, fps;
    zusl::Set<zutl::String> imageTypes;
    zuvl::Resolution resolution;
    uint32_t pos = readPartMaybeEmpty(tracks, data, length, 0);
    pos += readPartMaybeEmpty(fps, data, length, pos);
    // A set of another element type reads as 0 bytes, empty: the
    // resolution is then read from the set's own bytes. Nothing here uses
    // the resolution, so the client still gets its rate and tracks flag.
    pos += readPartMaybeEmpty(imageTypes, data, length, pos);
    pos += readPartMaybeEmpty(resolution, data, length, pos);

    mTracks = tracks;
    mFps = fps;
    mImageTypes.swap(imageTypes);
    mResolution = resolution;
    return pos;
}

void FrameRequest::fillSerializable(MemberList& list, MemberMap& map)
{
    list.push_back(&mTracks);
    list.push_back(&mFps);
    list.push_back(&mImageTypes);
    list.push_back(&mResolution);
    map["tracks"] = &mTracks;
    map["fps"] = &mFps;
    map["image-types"] = &mImageTypes;
    map["resolution"] = &mResolution;
}
