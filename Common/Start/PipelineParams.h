// PipelineParams: the processing parameters that a program's start-up fills
// and the per-frame pipeline (SimpleTracker) applies on the first frame, and
// what the pipeline's stages are given of them.
//
// The pipeline refuses parameters only through the checks here: its
// setParameters runs them as it applies the record, and the web page's
// settings program runs them (without a camera, loading the classifier
// models as the pipeline does) before it stores a form, so that the two
// cannot differ. Plain values and functions; any thread, one record per call.
#pragma once

#include <cstdint>

#include "ClassificationParams.h"
#include "EventDetectorParams.h"
#include "EventSpyFactory.h"
#include "ObjectTrackerParams.h"
#include "SvmClassification.h"
#include "zu_blobs.h"
#include "zuml_Polygon2d.h"
#include "zusl_List.h"
#include "zusl_Set.h"
#include "zutl_String.h"

struct PipelineParams {
    float sensitivity = 0.5f;                           // 0..1
    float sceneSensitivity = 0.5f;                      // 0..1
    float minClassConfidence = 0.5f;                    // 0..1, while classification runs
    int32_t minWidth = ZU_BLOBS_MIN_WIDTH;              // pixels
    int32_t minHeight = ZU_BLOBS_MIN_HEIGHT;            // pixels
    int32_t mode = ZU_BLOBS_MODE_NONE;                  // a ZU_BLOBS_MODE_ value
    zusl::Set<zutl::String> models;                     // model file paths; empty: no classification
    zusl::List<zuml::Polygon2D<float>> exclusionZones;  // normalised
    zusl::List<EventSpyFactory> spies;
};

// Why the pipeline refuses a record.
enum class PipelineRefusal {
    kNone,
    kSensitivity,       // sensitivity outside 0..1
    kSceneSensitivity,  // sceneSensitivity outside 0..1
    kClassification,    // the classification stage refused its models
    kTracker,           // the tracking stage refused its parameters
    kEventDetector,     // the event detection stage refused its rules
};

// The reason as the pipeline's error line carries it; null for kNone.
const char* pipelineRefusalText(PipelineRefusal refusal);

// The two sensitivities, both bounds valid (NaN is refused).
PipelineRefusal checkPipelineRanges(const PipelineParams& params);

// The classification stage's parameters: under each path of models, in the
// set's order, an empty model record (not loaded), which the stage loads from
// the file of that path when it takes them.
ClassificationParams pipelineClassificationParams(const PipelineParams& params);

// Hands the classification stage the models (pipelineClassificationParams):
// kNone, or kClassification when it refused one (its own ERR line and its
// refusedModel name that model's path).
PipelineRefusal applyPipelineModels(const PipelineParams& params, SvmClassification& stage);

// The tracking stage's parameters: the programs' values and the exclusion
// zones as occlusion zones.
ObjectTrackerParams pipelineTrackerParams(const PipelineParams& params);

// The event detection stage's parameters: the rules, run on every frame;
// each frame rule is told the classes (in the set's order), and unnamed frame
// rules are named "Spy 0", "Spy 1", ... in order.
EventDetectorParams pipelineDetectorParams(const PipelineParams& params, const zusl::Set<zutl::String>& classes);

// What applying the record would refuse: the ranges, then, when there are
// models, a classification stage of its own loading them
// (applyPipelineModels), then the tracking stage's and the event detection
// stage's reading of the sets built above with the classes of the loaded
// models, as each stage reads them. For kClassification, refusedModel (when
// given) receives the path of the model refused.
PipelineRefusal checkPipelineParams(const PipelineParams& params, zutl::String* refusedModel = nullptr);
