/*
 * Keeps a frame's images, GPU image pointers, untracked detections and events on top of Frame. An
 * image counts as set only while its name is in mSetImages; unsetImage drops the name but leaves
 * the stored image. Names cleared from mSetImages move to mSpareNames, and markSet reuses those
 * nodes. Untracked detections are per-name lists of zu_vertex records from zu_alloc_vertex, freed
 * with zu_free_vertices when an entry is cleared; the cleared entry itself waits in
 * mSpareUntracked for untrackedEntry to reuse. The destructor clears every entry, so no list
 * outlives the frame.
 */
#include "ProcessFrame.h"

#include <new>

#include "zu_alloc.h"
#include "zutl_Exception.h"

ProcessFrame::ProcessFrame() {}

ProcessFrame::~ProcessFrame() { clearUntracked(); }

// ---------------------------------------------------------------- images

zuil::MultiImage& ProcessFrame::storedImage(const zutl::String& name)
{
    // Creates a FlatRGB image the first time a name is used; it does not mark the name set.
    auto it = mImages.find(name);
    if (it == mImages.end())
        it = mImages.insert(name, zuil::MultiImage(zuil::MultiImage::FlatRGB)).first;
    return it->second;
}

void ProcessFrame::markSet(const zutl::String& name)
{
    // Reuses a spare node of the same name when one exists, otherwise inserts fresh.
    if (mSetImages.count(name))
        return;
    const auto kept = mSpareNames.find(name);
    if (kept != mSpareNames.end())
        mSetImages.insert(mSpareNames.extract(kept));
    else
        mSetImages.insert(name);
}

void ProcessFrame::setImage(const zutl::String& name, const zu_image& image, uint32_t types)
{
    zuil::MultiImage& stored = imageToFill(name, types);
    stored.setTypes(types);
    stored = image;
    // Marked only after the pixels are stored, so a failing assignment leaves the name unset.
    markSet(name);
}

void ProcessFrame::setImage(const zutl::String& name, const zuil::ImageBase& image, uint32_t types)
{
    Frame::setImage(name, image, types);
    markSet(name);
}

void ProcessFrame::swapImage(const zutl::String& name, zu_image& image, uint32_t types)
{
    // Read before swapData, which changes image; an image swapped in without pixels unsets the
    // name.
    const bool hasPixels = image.data != nullptr && image.size > 0;
    zuil::MultiImage& stored = storedImage(name);
    stored.setTypes(types);
    stored.swapData(image);
    if (hasPixels)
        markSet(name);
    else
        mSetImages.erase(name);
}

void ProcessFrame::setBGRY(const zutl::String& name, const zu_image& image)
{
    const uint32_t types = zuil::MultiImage::FlatRGB | zuil::MultiImage::FlatGray;
    zuil::MultiImage& stored = imageToFill(name, types);
    stored.setTypes(types);
    stored.setBGRY(image);
    markSet(name);
}

void ProcessFrame::unsetImage(const zutl::String& name) { mSetImages.erase(name); }

zuil::MultiImage& ProcessFrame::getMultiImage(const zutl::String& name)
{
    // Throws for a name that is not set, even when an image is still stored under it.
    if (!mSetImages.count(name))
        ZU_THROW_HERE("ProcessFrame", "getMultiImage() - image type is not set: " + name);
    return storedImage(name);
}

const zuil::MultiImage& ProcessFrame::getMultiImage(const zutl::String& name) const
{
    if (!mSetImages.count(name))
        ZU_THROW_HERE("ProcessFrame", "getMultiImage() - image type is not set: " + name);
    return mImages[name];
}

void ProcessFrame::addType(const zutl::String& name, uint32_t types)
{
    if (!mSetImages.count(name))
        ZU_THROW_HERE("ProcessFrame", "addType() - that image type is not set");
    const auto it = mImages.find(name);
    if (it == mImages.end())
        ZU_THROW_HERE("ProcessFrame", "addType() - that image type is not set");
    it->second.addType(types);
}

bool ProcessFrame::isImageSet(const zutl::String& name, uint32_t types) const
{
    uint32_t present = 0;
    // Stored types count only while the name is set, and a non-null GPU image adds kGPUImageBit.
    // E.g. a set FlatRGB image answers true for FlatRGB and false for FlatRGB|FlatGray; a query of
    // 0 is true whenever anything is present.
    if (mSetImages.count(name)) {
        const auto it = mImages.find(name);
        if (it != mImages.end())
            present = it->second.getTypes();
    }
    const auto gpu = mGPUImages.find(name);
    if (gpu != mGPUImages.end() && gpu->second)
        present |= kGPUImageBit;
    return present != 0 && (present & types) == types;
}

void ProcessFrame::clearImages()
{
    Frame::clearImages();
    while (!mSetImages.empty())
        mSpareNames.insert(mSetImages.extract(mSetImages.begin()));
    // The map holds bare pointers; clearing it drops them without freeing the GPU images.
    mGPUImages.clear();
}

bool ProcessFrame::compressImages(const zusl::Set<zutl::String>& names, const zuvl::Resolution&)
{
    for (const zutl::String& name : names) {
        const auto it = mImages.find(name);
        if (it == mImages.end() || !mSetImages.count(name))
            continue;
        // Only tags set images that lack the JPEG type; the answer is true in every case.
        if ((it->second.getTypes() & zuil::MultiImage::JPEG) == 0)
            it->second.addType(zuil::MultiImage::JPEG);
    }
    return true;
}

void ProcessFrame::upscaleImages(const zusl::Set<zutl::String>& names)
{
    for (const zutl::String& name : names) {
        const auto it = mImages.find(name);
        if (it == mImages.end() || !mSetImages.count(name))
            continue;
        it->second.grow(it->second);
    }
}

zugpu_image* ProcessFrame::getGPUImage(const zutl::String& name)
{
    const auto it = mGPUImages.find(name);
    return it == mGPUImages.end() ? nullptr : it->second;
}

const zugpu_image* ProcessFrame::getGPUImage(const zutl::String& name) const
{
    const auto it = mGPUImages.find(name);
    return it == mGPUImages.end() ? nullptr : it->second;
}

void ProcessFrame::setGPUImage(const zutl::String& name, zugpu_image* image)
{
    // A null pointer removes the name, so a null from getGPUImage always means the name is absent.
    if (image)
        mGPUImages[name] = image;
    else
        mGPUImages.erase(name);
}

void ProcessFrame::clearUnrequested() {}

// ---------------------------------------------------------------- untracked

void ProcessFrame::spliceUntracked(zu_vertex** head, const zutl::String& name, uint32_t n)
{
    // Moves up to n records from the front of the caller's list; e.g. n 3 on a list of 5 takes
    // three and leaves *head at the fourth, while n 10 takes all five and leaves *head null.
    if (!head || n == 0 || !*head)
        return;
    zu_vertex* first = *head;
    zu_vertex* last = first;
    uint32_t taken = 1;
    while (taken < n && last->next) {
        last = last->next;
        ++taken;
    }
    // The entry first: should making it fail, the records stay the caller's.
    Untracked& entry = untrackedEntry(name);
    *head = last->next;
    // The taken run goes in front of the entry's records, and the entry now owns it.
    last->next = entry.vertices;
    entry.vertices = first;
    entry.count += taken;
}

void ProcessFrame::addUntracked(const zuml::BoundingBox<int>& box, const zutl::String& name, float confidence)
{
    // The entry is made first, so a failure there cannot leak a freshly allocated record.
    Untracked& entry = untrackedEntry(name);
    // From the blob records' free list, as the detection core's own.
    zu_vertex* vertex = zu_alloc_vertex();
    if (!vertex)
        throw std::bad_alloc();
    vertex->x = box.x;
    vertex->y = box.y;
    vertex->width = box.width;
    vertex->height = box.height;
    vertex->confidence = confidence;
    // Pushed on the front; count tracks the list length that getUntracked reports.
    vertex->next = entry.vertices;
    entry.vertices = vertex;
    ++entry.count;
}

ProcessFrame::Untracked& ProcessFrame::untrackedEntry(const zutl::String& name)
{
    const auto it = mUntracked.find(name);
    if (it != mUntracked.end())
        return it->second;
    // Only a spare parked under the same name is reused; extract answers an empty handle
    // otherwise. Either way the entry was reset to a default Untracked.
    auto kept = mSpareUntracked.extract(name);
    if (kept.empty())
        return mUntracked[name];
    return mUntracked.insert(std::move(kept)).position->second;
}

void ProcessFrame::keepUntracked(std::map<zutl::String, Untracked>::iterator entry)
{
    // The records are freed before the entry is reset and parked, so its map node can be reused
    // for the same name.
    zu_free_vertices(&entry->second.vertices);
    entry->second = Untracked();
    mSpareUntracked.insert(mUntracked.extract(entry));
}

zu_vertex* ProcessFrame::getUntracked(const zutl::String& name, uint32_t& count) const
{
    const auto it = mUntracked.find(name);
    if (it == mUntracked.end()) {
        count = 0;
        return nullptr;
    }
    // The list stays owned by the frame and lasts until its entry is cleared.
    count = it->second.count;
    return it->second.vertices;
}

zutl::String ProcessFrame::getUntrackedClass(const zutl::String& name) const
{
    const auto it = mUntracked.find(name);
    return it == mUntracked.end() ? zutl::String() : it->second.label;
}

void ProcessFrame::classifyUntracked(const zutl::String& name, const zutl::String& label)
{
    // A new entry is untaken like every other creator's: a tracker may still
    // take the class.
    untrackedEntry(name).label = label;
}

void ProcessFrame::maskAsTracked(const zutl::String& name)
{
    const auto it = mUntracked.find(name);
    // Unknown names are ignored; a masked entry drops out of nameUntracked.
    if (it != mUntracked.end())
        it->second.untaken = false;
}

zusl::Set<zutl::String> ProcessFrame::nameUntracked() const
{
    zusl::Set<zutl::String> names;
    for (const auto& entry : mUntracked) {
        if (entry.second.untaken)
            names.insert(entry.first);
    }
    return names;
}

void ProcessFrame::clearUntracked(const zutl::String& name)
{
    const auto it = mUntracked.find(name);
    if (it != mUntracked.end())
        keepUntracked(it);
}

void ProcessFrame::clearUntracked()
{
    // Each pass frees and parks the first entry, so the loop ends with every list freed.
    while (!mUntracked.empty())
        keepUntracked(mUntracked.begin());
}

// ---------------------------------------------------------------- events

void ProcessFrame::setEvents(const std::map<uint32_t, Event>& events)
{
    if (&events != &mEvents)
        mEvents = events;
}

void ProcessFrame::clearEvents() { mEvents.clear(); }

// ---------------------------------------------------------------- frame

void ProcessFrame::clear()
{
    Frame::clear();
    clearEvents();
    clearUntracked();
}

Frame::TimePosition ProcessFrame::getTimePosition() const { return Frame::getTimePosition(); }

zutl::TimeStamp ProcessFrame::getTimeStamp() const { return Frame::getTimeStamp(); }
