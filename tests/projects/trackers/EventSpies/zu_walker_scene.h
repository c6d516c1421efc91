// Scenes whose objects come and go: each object is tracked (a new node per
// frame, stamped with the frame's position) in a range of frames, may stay
// listed for a while in another state without new nodes, and is then gone.
// Frame k is at position 1000 + 100 k (a position of 0 would count as an
// unset track time). The driver runs a frame rule over the frames and
// collects every event it hands out, with the position it was handed at.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "FrameEventSpy.h"
#include "zu_rule_test_util.h"

namespace zutest {

inline int64_t walkPosition(int k) { return 1000 + 100 * static_cast<int64_t>(k); }

struct Walker {
    uint32_t id;
    // The box at frame n of its tracked range (0 for frame from).
    std::function<zuml::BoundingBox<int>(int n)> boxAt;
    int from;
    int until;
    int32_t after = 3;
    int linger = 0;
    std::string className = "Moving";
    int32_t state = 3;
    // When given, changes the object at frame n of its tracked range (class
    // labels, confidences, attributes) before it is put into the frame.
    std::function<void(int n, Object&)> dress = nullptr;
};

struct Handed {
    int64_t at;
    Event event;
};

// atFrame, when given, sees every frame before its objects are put in (and
// before the rule runs): it may change the frame's size, flags or position.
inline std::vector<Handed> walk(FrameEventSpy& rule, const std::vector<Walker>& walkers, int frames,
                                std::function<void(int, ProcessFrame&)> atFrame = nullptr)
{
    std::vector<Object> objects;
    for (const Walker& w : walkers) {
        objects.push_back(objectWithTrack(w.id, w.state, {}));
        objects.back().mClassName = w.className;
    }
    std::vector<Handed> handed;
    for (int k = 0; k < frames; ++k) {
        ProcessFrame frame;
        startFrame(frame, walkPosition(k));
        if (atFrame)
            atFrame(k, frame);
        for (size_t i = 0; i < walkers.size(); ++i) {
            const Walker& w = walkers[i];
            if (k >= w.from && k < w.until) {
                objects[i].mState = w.state;
                objects[i].insert(w.boxAt(k - w.from), zusl::List<zutl::Integer>(),
                                  positionStamp(frame.getPosition().mMilliseconds));
                if (w.dress)
                    w.dress(k - w.from, objects[i]);
                putObject(frame, objects[i]);
            } else if (k >= w.until && k < w.until + w.linger) {
                objects[i].mState = w.after;
                putObject(frame, objects[i]);
            }
        }
        rule.spy(frame);
        zusl::List<Event> events;
        rule.getEvents(events);
        for (const Event& e : events)
            handed.push_back({frame.getPosition().mMilliseconds, e});
    }
    return handed;
}

// The positions the events were handed out at.
inline std::vector<int64_t> handedAt(const std::vector<Handed>& handed)
{
    std::vector<int64_t> at;
    for (const Handed& h : handed)
        at.push_back(h.at);
    return at;
}

// The distinct ids of the events handed out.
inline std::set<uint32_t> uidsOf(const std::vector<Handed>& handed)
{
    std::set<uint32_t> uids;
    for (const Handed& h : handed)
        uids.insert(h.event.mUid);
    return uids;
}

}  // namespace zutest
