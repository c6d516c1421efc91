// ProcessFrame: the frame that travels through the analytics stages while
// one camera frame is processed. A Frame plus the names of the images that
// are valid on this frame (mSetImages), opaque GPU image handles by name,
// the untracked detections per detection class, the frame's events and the
// frame size in pixels (mResolution, written by the producer before it
// passes the frame on; clear() keeps it). It serialises as a plain Frame.
//
// Image names and representation bits in use: "Native Image" (2, or 1 and
// 2), "Processed Image" (2), "Activity Image" (2), the debug images
// "Background Image", "Peripheral Image", "Exclusion Mask", "Foreground
// Image"; bits 1 flat colour, 2 flat grey, 4 JPEG, 8 flat Lab, and 0x10000
// in isImageSet for a name with a GPU handle. A stored image whose name is
// not valid stays stored but cannot be fetched. A name becomes valid only
// once its image was stored without an exception.
//
// Ownership: the frame owns every zu_vertex record of its untracked lists
// from the moment they enter (records allocated on their own, by
// zu_alloc_vertex or zu_alloc, freed with zu_free_vertices when the class's
// entry is cleared, on clear() and on destruction). Detections move in and
// out by relinking: nothing is copied. GPU handles are neither created nor
// freed here.
//
// Not copyable; used by the frame loop's thread alone.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "Event.h"
#include "Frame.h"
#include "zu_image.h"
#include "zuil_ImageBase.h"
#include "zuil_MultiImage.h"
#include "zuml_BoundingBox.h"
#include "zusl_Set.h"
#include "zutl_String.h"
#include "zuvl_Resolution.h"

// An image held by a GPU path; no part of the system defines or creates one.
struct zugpu_image;

class ProcessFrame : public Frame {
public:
    // The untracked detections of one class.
    struct Untracked {
        zu_vertex* vertices = nullptr;  // owned list, null when empty
        uint32_t count = 0;
        zutl::String label;   // set by classifyUntracked
        bool untaken = true;  // no tracker took them on this frame
    };

    // The bit that isImageSet adds for a name with a GPU handle.
    static const uint32_t kGPUImageBit = 0x10000;

    ProcessFrame();
    ~ProcessFrame() override;
    ProcessFrame(const ProcessFrame&) = delete;
    ProcessFrame& operator=(const ProcessFrame&) = delete;

    // ---- images ----
    // Stores a copy of the record under the name with the given bits; the
    // name becomes valid once that succeeded.
    void setImage(const zutl::String& name, const zu_image& image, uint32_t types);
    void setImage(const zutl::String& name, const zuil::ImageBase& image, uint32_t types) override;
    // Exchanges the record's buffer with the named image's (the caller gets
    // the previous one back). An image with pixels makes the name valid, an
    // empty one makes it invalid.
    void swapImage(const zutl::String& name, zu_image& image, uint32_t types);
    // A 4-channel camera frame (blue, green, red, luma) stored with bits 1
    // and 2.
    void setBGRY(const zutl::String& name, const zu_image& image);
    // The name becomes invalid; the stored image stays.
    void unsetImage(const zutl::String& name);
    // Raise "getMultiImage() - image type is not set: <name>" for a name that
    // is not valid. The non-const form stores an empty image (bit 1) for a
    // valid name without one; the const form raises the image map's error.
    zuil::MultiImage& getMultiImage(const zutl::String& name);
    const zuil::MultiImage& getMultiImage(const zutl::String& name) const;
    // Adds representations to a valid image; raises "addType() - that image
    // type is not set" otherwise.
    void addType(const zutl::String& name, uint32_t types);
    // True when the name is valid (or has a GPU handle) and holds every bit
    // of types; types 0 is true for any valid name.
    bool isImageSet(const zutl::String& name, uint32_t types) const override;
    // Frame's images, the valid names and the GPU handles all go (the images'
    // buffers and the names' records are kept for reuse, out of sight).
    void clearImages() override;
    // Adds a JPEG representation to each named valid image that lacks one;
    // always true. (No codec is linked, so the JPEG stays empty; the limit
    // is not applied.)
    bool compressImages(const zusl::Set<zutl::String>& names, const zuvl::Resolution& limit);
    // Doubles each named valid image in place.
    void upscaleImages(const zusl::Set<zutl::String>& names);
    zugpu_image* getGPUImage(const zutl::String& name);
    const zugpu_image* getGPUImage(const zutl::String& name) const;
    // A null handle removes the name's entry.
    void setGPUImage(const zutl::String& name, zugpu_image* image);
    // Does nothing.
    void clearUnrequested();

    // ---- untracked detections ----
    // Moves the first n records (all for n above the length) of the list at
    // *head to the front of the class's list; *head becomes the rest.
    void spliceUntracked(zu_vertex** head, const zutl::String& name, uint32_t n);
    // One new record for the box, in front of the class's list.
    void addUntracked(const zuml::BoundingBox<int>& box, const zutl::String& name, float confidence);
    // The head of the class's list (still owned by the frame) and its count;
    // null and 0 without an entry.
    zu_vertex* getUntracked(const zutl::String& name, uint32_t& count) const;
    // The class's label, or "".
    zutl::String getUntrackedClass(const zutl::String& name) const;
    // Sets the label; a class without entry gets an empty, untaken one.
    void classifyUntracked(const zutl::String& name, const zutl::String& label);
    void maskAsTracked(const zutl::String& name);
    // The classes whose detections no tracker took yet, in name order.
    zusl::Set<zutl::String> nameUntracked() const;
    void clearUntracked(const zutl::String& name);
    void clearUntracked();

    // ---- events ----
    void setEvents(const std::map<uint32_t, Event>& events);
    void clearEvents();

    // Frame's clear, then the events and the untracked detections; the frame
    // size stays.
    void clear() override;
    TimePosition getTimePosition() const override;
    zutl::TimeStamp getTimeStamp() const override;

    // The frame size in pixels.
    zuvl::Resolution mResolution;

private:
    // The named image, created empty (bit 1) when none is stored.
    zuil::MultiImage& storedImage(const zutl::String& name);
    // Makes the name valid, reusing a record that clearImages kept.
    void markSet(const zutl::String& name);

    // The class's entry, made (from a kept one when there is one) if absent.
    Untracked& untrackedEntry(const zutl::String& name);
    // Frees the entry's records and keeps it, emptied, out of sight.
    void keepUntracked(std::map<zutl::String, Untracked>::iterator entry);

    std::map<zutl::String, Untracked> mUntracked;
    // Entries of classes cleared, emptied, for untrackedEntry: the classes
    // that come every frame cost no map entry per frame.
    std::map<zutl::String, Untracked> mSpareUntracked;
    std::map<uint32_t, Event> mEvents;
    zusl::Set<zutl::String> mSetImages;
    std::set<zutl::String> mSpareNames;  // records of names cleared, for markSet
    std::map<zutl::String, zugpu_image*> mGPUImages;
};
