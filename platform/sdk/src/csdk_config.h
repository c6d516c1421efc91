// The stand-in kit's configuration: every CSDK_SIM_* environment variable,
// read and checked at csdk_init. Parsing never throws; a bad value gives
// false and a message that names the variable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace csdksim {

// A textured object that moves from (x0, y0) to (x1, y1) (its centre, in
// pixels of the scene) at `speed` pixels per second, starting at `start`
// seconds and again every `repeat` seconds (0: once).
struct ObjectSpec {
    int width = 0;
    int height = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double speed = 0;
    double start = 0;
    double repeat = 0;
};

// A change at a scene time: a brightness step (added to every luma value
// from then on), or a new day/night, IR-cut or IR-LED state.
struct TimedChange {
    enum Kind { Brightness, DayNight, IrCut, IrLed };
    double time = 0;
    Kind kind = Brightness;
    int value = 0;
};

struct SceneSpec {
    int width = 320;
    int height = 240;
    int fpsNum = 10;  // frame rate as a fraction
    int fpsDen = 1;
    double length = 30;  // seconds
    int noise = 3;       // sensor noise amplitude in luma steps
    uint32_t seed = 1;
    bool imageItems = false;  // size, objects, brightness... given explicitly
    std::vector<ObjectSpec> objects;
    std::vector<TimedChange> changes;  // sorted by time
};

enum class EndRule { Stop, Loop, Fail };

struct Resolution {
    int width;
    int height;
};

struct Config {
    std::string source;  // .y4m path; empty: synthetic scene
    SceneSpec scene;
    bool pace = true;
    bool everyFrame = false;
    std::vector<Resolution> resolutions;
    bool onlyOffered = false;
    // csdk_next_resolution repeats the offered sizes and never answers "no
    // more", so callers' cut-offs can be tested.
    bool endlessResolutions = false;
    // csdk_vframe_size answers this many bytes fewer than the frame holds
    // (never below 0), so callers' size checks can be tested.
    uint32_t sizeShortfall = 0;
    EndRule end = EndRule::Stop;
    std::string eventDir;
    uint64_t eventRefuseAt = 0;  // 0: never
    int eventRefuseCode = 0;
    int dayNight = 1;
    bool ircutSupported = true, ircutOn = true;
    bool irledSupported = true, irledEnabled = true, irledOn = false;
    bool initFails = false;
    int initErrorCode = 0;
    std::string initErrorText;
    uint64_t refreshFailFrom = 0, refreshFailTo = 0;  // 1-based calls; 0: none
    bool vframeNull = false;
    uint64_t vframeNullAfter = 0;
    std::string trace;
    // All CSDK_SIM_* variables as found: an unchanged text continues the
    // kit's session across csdk_deinit/csdk_init.
    std::string fingerprint;
};

// The default scene (no CSDK_SIM_SCENE): about 1 s of empty scene, then
// objects crossing the frame again and again, 30 s in all.
extern const char* const kDefaultScene;
extern const char* const kDefaultResolutions;

// Reads the environment. On failure, error names the variable and the fault.
bool readConfig(Config& out, std::string& error);

// Parsers of single variables' values.
bool parseScene(const std::string& text, SceneSpec& out, std::string& error);
bool parseResolutions(const std::string& text, std::vector<Resolution>& out, std::string& error);

}  // namespace csdksim
