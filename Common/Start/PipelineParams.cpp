/*
 * Validates a PipelineParams record and turns it into the parameter sets of the classification,
 * tracking and event detection stages, reporting the first problem as a PipelineRefusal with fixed
 * error text. checkPipelineParams runs the checks in order, ranges first, and uses stage objects
 * of its own so that the same conversions the pipeline uses are exercised. The class names of the
 * freshly loaded classifier feed the detector's rules, so classification must come before
 * detection.
 */
#include "PipelineParams.h"

#include "ClassificationModel.h"
#include "FrameEventSpy.h"
#include "ProcessParams.h"
#include "zutl_ElapsedTime.h"

const char* pipelineRefusalText(PipelineRefusal refusal)
{
    switch (refusal) {
    case PipelineRefusal::kNone:
        break;
    case PipelineRefusal::kSensitivity:
        return "Invalid Sensitivity";
    case PipelineRefusal::kSceneSensitivity:
        return "Invalid Scene Detection Sensitivity";
    case PipelineRefusal::kClassification:
        return "Unable to set classification parameters";
    case PipelineRefusal::kTracker:
        return "Unable to load tracker parameters";
    case PipelineRefusal::kEventDetector:
        return "Unable to load event detector parameters";
    }
    // Reached for kNone, so a caller can use the answer directly as the condition of a refusal.
    return nullptr;
}

PipelineRefusal checkPipelineRanges(const PipelineParams& params)
{
    // Written as "not inside" so that NaN is refused too.
    if (!(params.sensitivity >= 0.0f && params.sensitivity <= 1.0f))
        return PipelineRefusal::kSensitivity;
    if (!(params.sceneSensitivity >= 0.0f && params.sceneSensitivity <= 1.0f))
        return PipelineRefusal::kSceneSensitivity;
    return PipelineRefusal::kNone;
}

ClassificationParams pipelineClassificationParams(const PipelineParams& params)
{
    ClassificationParams classification("SvmClassification", true);
    for (const zutl::String& path : params.models)
        classification.setModel(path, ClassificationModel());
    return classification;
}

PipelineRefusal applyPipelineModels(const PipelineParams& params, SvmClassification& stage)
{
    if (!stage.setParameters(ProcessParams(pipelineClassificationParams(params))))
        return PipelineRefusal::kClassification;
    return PipelineRefusal::kNone;
}

ObjectTrackerParams pipelineTrackerParams(const PipelineParams& params)
{
    ObjectTrackerParams tracker = ObjectTrackerParams::programDefaults();
    tracker.occlusionZones = params.exclusionZones;
    return tracker;
}

EventDetectorParams pipelineDetectorParams(const PipelineParams& params, const zusl::Set<zutl::String>& classes)
{
    EventDetectorParams detector(zutl::ElapsedTime(0));
    detector.mSpies = params.spies;
    const zusl::List<zutl::String> classList(classes.begin(), classes.end());
    int unnamed = 0;
    // Rules that are not FrameEventSpy keep their classes and names. The counter advances only for
    // frame rules with an empty name, so names "", "Gate", "" give Spy 0, Gate, Spy 1.
    for (EventSpyFactory& holder : detector.mSpies) {
        FrameEventSpy* rule = dynamic_cast<FrameEventSpy*>(holder.getSpy());
        if (rule == nullptr)
            continue;
        rule->mClasses = classList;
        if (rule->getName().empty())
            rule->setName(zutl::String::fromFormat("Spy %d", unnamed++));
    }
    return detector;
}

PipelineRefusal checkPipelineParams(const PipelineParams& params, zutl::String* refusedModel)
{
    const PipelineRefusal ranges = checkPipelineRanges(params);
    if (ranges != PipelineRefusal::kNone)
        return ranges;
    SvmClassification classification;
    // Skipped when models is empty; the same unloaded stage still supplies the class names for the
    // detector check below.
    if (!params.models.empty() && applyPipelineModels(params, classification) != PipelineRefusal::kNone) {
        if (refusedModel != nullptr)
            *refusedModel = classification.refusedModel();
        return PipelineRefusal::kClassification;
    }
    bool binaryRefused = false;
    ObjectTrackerParams tracker;
    // Each stage reads back the set built above through its own load, so a set the stage cannot
    // read fails here.
    if (!ObjectTrackerParams::load(ProcessParams(pipelineTrackerParams(params)), tracker, &binaryRefused))
        return PipelineRefusal::kTracker;
    EventDetectorParams detector;
    if (!EventDetectorParams::load(ProcessParams(pipelineDetectorParams(params, classification.getClassNames())),
                                   detector, &binaryRefused))
        return PipelineRefusal::kEventDetector;
    return PipelineRefusal::kNone;
}
