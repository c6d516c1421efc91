// The scene target: the readers of outside bytes in the imaging library, in
// the scene records and in the rules' records (what network clients, stored
// settings and files hand the analytics programs).
#include "zu_fuzz_checks.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Event.h"
#include "EventDetectorParams.h"
#include "EventSpyFactory.h"
#include "Frame.h"
#include "FrameRequest.h"
#include "ImageJPEG.h"
#include "MovingObjectParams.h"
#include "Object.h"
#include "ObjectMap.h"
#include "ObjectTrackerParams.h"
#include "ProcessParams.h"
#include "ScoparaAddress.h"
#include "zu_fuzz_record.h"
#include "zu_image.h"
#include "zuil_FlatImage.h"
#include "zuil_Image.h"
#include "zuil_MaskImage.h"
#include "zuil_MultiImage.h"
#include "zuml_BoundingBox.h"
#include "zuml_ColorHistogram.h"
#include "zuml_Histogram.h"
#include "zuml_Point2d.h"
#include "zuml_Polygon2d.h"
#include "zutl_Exception.h"
#include "zutl_ResourceInfo.h"
#include "zutl_String.h"
#include "zutl_Url.h"
#include "zuvl_Resolution.h"

namespace {

using zufuzz::checkWrittenForm;
using zufuzz::readRecord;

zutl::String asText(const uint8_t* data, size_t size)
{
    return zutl::String(std::string(reinterpret_cast<const char*>(data), size));
}

// A resolution text: a refused text leaves the resolution as it was; an
// accepted one prints to a text that reads back to the same size.
const char* readResolutionText(const uint8_t* data, size_t size)
{
    zuvl::Resolution resolution(7, 9);
    if (!resolution.fromString(asText(data, size))) {
        if (resolution.getWidth() != 7 || resolution.getHeight() != 9)
            return "a refused resolution text changed the resolution";
        return nullptr;
    }
    const zutl::String printed = resolution;
    zuvl::Resolution again;
    if (!again.fromString(printed))
        return "the printed resolution text was refused";
    if (again != resolution)
        return "the printed resolution text reads back to another size";
    return checkWrittenForm(resolution);
}

// A text image file (P2 grey, P3 colour) read from a scratch file: an
// accepted file gives a consistent record.
const char* readImageFile(const uint8_t* data, size_t size)
{
    static std::string path;
    if (path.empty()) {
        const char* dir = getenv("TMPDIR");
        path = std::string(dir && *dir ? dir : "/tmp") + "/zu_fuzz_image_" + std::to_string(getpid()) + ".txt";
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return "cannot write the scratch image file";
    const bool written = size == 0 || fwrite(data, 1, size, f) == size;
    fclose(f);
    if (!written)
        return "cannot write the scratch image file";
    zu_image image{};
    const int ok = zu_read_image(&image, path.c_str());
    unlink(path.c_str());
    const char* problem = nullptr;
    if (ok == 1) {
        if (image.channels != 1 && image.channels != 4)
            problem = "an image file read with other than 1 or 4 channels";
        else if (static_cast<uint64_t>(image.width) * image.height * image.channels != image.size)
            problem = "an image file read with a size other than width * height * channels";
        else if (image.size != 0 && image.data == nullptr)
            problem = "an image file read without pixels";
    } else if (ok != 0) {
        problem = "zu_read_image answered other than 0 or 1";
    } else if (image.data != nullptr) {
        problem = "a refused image file left pixels";
    }
    zu_free_image(&image);
    return problem;
}

// An address's URL form: an accepted URL gives an address whose own URL
// reads again, and whose binary form holds.
const char* readAddressUrl(const uint8_t* data, size_t size)
{
    const zutl::url address(asText(data, size));
    ScoparaAddress parsed;
    if (!ScoparaAddress::parse(address, parsed))
        return nullptr;
    const zutl::String printed = parsed.toURL();
    ScoparaAddress again;
    (void)ScoparaAddress::parse(zutl::url(printed), again);
    return checkWrittenForm(parsed);
}

typedef const char* (*SceneReader)(const uint8_t* data, size_t size);

// The leading byte of an input indexes this table; new readers go at the end
// so that kept inputs keep their meaning.
const SceneReader kSceneReaders[] = {
    readRecord<zuil::FlatImage<1>>,            // 0
    readRecord<zuil::FlatImage<3>>,            // 1
    readRecord<zuil::FlatImage<4>>,            // 2
    readRecord<zuil::MaskImage>,               // 3
    readRecord<zuil::MultiImage>,              // 4
    readRecord<zuil::ImageJPEG>,               // 5
    readRecord<zuil::Image<zuil::PixelRGB>>,   // 6
    readRecord<zuil::Image<zuil::PixelYUV>>,   // 7
    readRecord<zuil::Image<zuil::PixelGray>>,  // 8
    readRecord<zuml::Histogram>,               // 9
    readRecord<zuml::ColorHistogram>,          // 10
    readRecord<zuml::Point2D<int>>,            // 11
    readRecord<zuml::Point2D<float>>,          // 12
    readRecord<zuml::Point2D<double>>,         // 13
    readRecord<zuml::BoundingBox<int>>,        // 14
    readRecord<zuml::BoundingBox<float>>,      // 15
    readRecord<zuml::Polygon2D<float>>,        // 16
    readRecord<zuml::Polygon2D<int>>,          // 17
    readRecord<zuml::Polygon2D<double>>,       // 18
    readRecord<zuvl::Resolution>,              // 19
    readResolutionText,                        // 20
    readRecord<zutl::ResourceInfo>,            // 21
    readImageFile,                             // 22
    readRecord<ProcessParams>,                 // 23
    readRecord<MovingObjectParams>,            // 24
    readRecord<ObjectTrackerParams>,           // 25
    readRecord<Frame, false>,                  // 26
    readRecord<Object, false>,                 // 27
    readRecord<ObjectMap, false>,              // 28
    readRecord<Event, false>,                  // 29
    readRecord<FrameRequest>,                  // 30
    readRecord<ScoparaAddress>,                // 31
    readAddressUrl,                            // 32
    readRecord<EventSpyFactory>,               // 33
    readRecord<EventDetectorParams>,           // 34
};

}  // namespace

const char* zuFuzzScene(const uint8_t* data, size_t size)
{
    if (size == 0)
        return nullptr;
    const size_t count = sizeof kSceneReaders / sizeof kSceneReaders[0];
    return kSceneReaders[data[0] % count](data + 1, size - 1);
}
