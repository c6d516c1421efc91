// zuvl::Resolution: the size of a video frame in pixels (signed 32-bit
// width and height) with a cached text form. Written as "%dx%d" (the
// conversion also stores that text in the resolution); read from
// "%d x %d" (blanks optional, numbers range-checked) or one of the names
// QCIF, CIF, 4CIF, 720p, 1080p in any case. Ordered by width, then height
// (the text takes no part), so ordered sets list the smallest width first.
//
// Binary form: width and height as little-endian signed 32-bit (8 bytes);
// the text is not written. No XML form (the members carry no names).
// Type id 815, type name "Resolution". A value: one thread at a time.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "zusl_MemberSerializable.h"
#include "zutl_Integer.h"
#include "zutl_String.h"

namespace zuvl {

class Resolution : public zusl::MemberSerializable {
public:
    // Null-terminated tables, matched by index.
    static const char* const NameStrings[];
    static const char* const ResolutionStrings[];

    Resolution(int32_t width = 0, int32_t height = 0);
    Resolution(const Resolution& other);
    Resolution& operator=(const Resolution& other);
    ~Resolution() override;

    int32_t getWidth() const { return mWidth; }
    int32_t getHeight() const { return mHeight; }
    void setWidth(int32_t width) { mWidth = width; }
    void setHeight(int32_t height) { mHeight = height; }
    // The "%dx%d" text of the last conversion to text (empty before any).
    const zutl::String& getText() const { return mText; }
    // True when width and height are both above 0: a size a camera can
    // deliver and be asked for (0x0 and negative sizes are not).
    bool isPositive() const { return mWidth > 0 && mHeight > 0; }

    // "%dx%d", also stored as the cached text.
    operator zutl::String() const;
    // Parses a size or a name into width and height; false (resolution
    // unchanged) for other texts and for numbers beyond 32 bits.
    bool fromString(const zutl::String& text);
    // The standard name of the size, else "%dx%d".
    zutl::String toNameString() const;
    // The larger width and the larger height; 0 by 0 counts as larger than
    // every size.
    Resolution getMax(const Resolution& other) const;
    // This size fitted into target with the same aspect ratio (rounded,
    // halves away from zero); a copy of this for a target below 1 by 1 or
    // equal to this size.
    Resolution scale(const Resolution& target) const;

    bool operator<(const Resolution& other) const;
    bool operator==(const Resolution& other) const;
    bool operator!=(const Resolution& other) const { return !(*this == other); }

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    void fillSerializable(MemberList& list, MemberMap& map) override;

private:
    zutl::Integer mWidth;
    zutl::Integer mHeight;
    mutable zutl::String mText;
};

// The "%dx%d" form (as zutl::String::join writes resolutions).
std::ostream& operator<<(std::ostream& out, const Resolution& resolution);

}  // namespace zuvl
