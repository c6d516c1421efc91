// Scripted scenes for the rule tests: objects whose boxes follow a script,
// one track node per frame (stamped with the frame's position, as the tracker
// stamps them), driven through a frame rule frame by frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FrameEventSpy.h"
#include "zu_rule_test_util.h"

namespace zutest {

struct ScriptedObject {
    uint32_t id;
    int32_t state;
    // The box at frame n (0 for the first frame the object is in).
    std::function<zuml::BoundingBox<int>(int n)> boxAt;
    std::string className = "Moving";
};

// A w x h box at (x0, y0) that moves (vx, vy) pixels per frame.
inline std::function<zuml::BoundingBox<int>(int)> glide(int x0, int y0, int vx, int vy, int w = 20, int h = 10)
{
    return [=](int n) { return box(x0 + vx * n, y0 + vy * n, w, h); };
}

// Runs frames first .. first + count - 1, 100 ms apart, of the given size.
// (An object's first-seen time is taken from its first node with a set time:
// a scene that starts at position 0 ages its objects from 100 ms.)
// Answers the positions (ms) of the frames after which the rule handed out
// events; every handed-out event is appended to handed when given.
inline std::vector<int64_t> runScene(FrameEventSpy& rule, const std::vector<ScriptedObject>& script, int count,
                                     int first = 0, int32_t width = 320, int32_t height = 240,
                                     std::vector<Event>* handed = nullptr)
{
    std::vector<Object> objects;
    for (const ScriptedObject& s : script) {
        objects.push_back(objectWithTrack(s.id, s.state, {}));
        objects.back().mClassName = s.className;
    }
    std::vector<int64_t> alarms;
    for (int k = first; k < first + count; ++k) {
        ProcessFrame frame;
        startFrame(frame, 100 * k, width, height);
        for (size_t i = 0; i < script.size(); ++i) {
            objects[i].insert(script[i].boxAt(k - first), zusl::List<zutl::Integer>(), positionStamp(100 * k));
            putObject(frame, objects[i]);
        }
        rule.spy(frame);
        zusl::List<Event> events;
        rule.getEvents(events);
        if (!events.empty())
            alarms.push_back(100 * k);
        if (handed)
            handed->insert(handed->end(), events.begin(), events.end());
    }
    return alarms;
}

}  // namespace zutest
