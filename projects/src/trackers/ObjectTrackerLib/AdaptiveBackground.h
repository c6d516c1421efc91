// AdaptiveBackground: the plug-in interface (identifier kInterfaceId) of a
// sibling stage that can judge whether a box of the current frame holds a
// real object or only a change of the background. The object tracker asks it
// about its static objects; no stage of this system implements it.
#pragma once

#include "ProcessFrame.h"
#include "zuml_BoundingBox.h"
#include "zupl_Plugin.h"
#include "zutl_String.h"

class AdaptiveBackground : public zupl::Plugin {
public:
    static constexpr const char* kInterfaceId = "{E4DFF553-CBB7-4bab-8401-CBFA25555354}";

    ~AdaptiveBackground() override {}
    // Answers only its own identifier, in any letter case.
    bool supports(const char* iid, zupl::Plugin** out) override
    {
        if (out == nullptr || !zupl::isInterface(iid, kInterfaceId))
            return false;
        *out = this;
        return true;
    }

    // The confidence that box (in the coordinates of the frame's source
    // image) of an object of the class holds no real object; true when it
    // was produced. The tracker passes 5 as level.
    virtual bool getFalseConfidence(ProcessFrame& frame, const zutl::String& className,
                                    const zuml::BoundingBox<int>& box, int level, float& confidence) = 0;
};
