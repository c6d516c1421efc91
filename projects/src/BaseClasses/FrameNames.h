// The names by which the stages find what a frame carries: the images of a
// ProcessFrame, the detection classes of its objects, and the attributes one
// stage writes for another to read. They are the contract between the
// stages, where a misspelt name silently finds nothing, so each is spelt
// here alone and code uses these constants.
//
// Texts made once (inline: one object per program), so that naming an image
// on every frame costs no heap block. They are initialised before any static
// of a file that includes this header.
#pragma once

#include "zutl_String.h"

namespace FrameImage {

// The camera frame: grey, or colour with grey, from the frame loop.
inline const zutl::String Native("Native Image");
// The scaled camera frame the stages may ask for; nothing makes it.
inline const zutl::String NativeScaled("Native-Scaled");
// The cleaned foreground mask of the class "Moving".
inline const zutl::String Processed("Processed Image");
// The foreground mask of the class "Static"; nothing makes it.
inline const zutl::String StationaryProcessed("Stationary Object Processed");
// The false-object removal's activity mask, and the pipeline's update mask.
inline const zutl::String Activity("Activity Image");
// Debug images of the pipeline, made when a client asks for them.
inline const zutl::String Background("Background Image");
inline const zutl::String Peripheral("Peripheral Image");
inline const zutl::String Foreground("Foreground Image");
inline const zutl::String ExclusionMask("Exclusion Mask");

}  // namespace FrameImage

namespace ObjectClass {

// The detections of the pipeline and the objects tracked from them.
inline const zutl::String Moving("Moving");
// The tracker's list of objects that stay; it receives no detections.
inline const zutl::String Static("Static");

}  // namespace ObjectClass

namespace FrameAttribute {

// The camera frame's size as a resolution text ("%dx%d").
inline const zutl::String NativeResolution("native-resolution");

}  // namespace FrameAttribute

namespace ObjectAttribute {

// "true" or "false": the tracker saw the object at the frame's edge.
inline const zutl::String NearEdge("Near Edge");

}  // namespace ObjectAttribute
