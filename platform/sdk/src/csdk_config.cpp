/*
 * Reads the simulator's settings from environment variables named with the CSDK_SIM_ prefix into a
 * Config. readConfig first rejects any such variable whose name is not in the known list and
 * builds a fingerprint from the sorted entries. It then parses each variable with small strict
 * helpers: every number must fill its whole trimmed text and lie in a stated range. The scene and
 * the offered sizes have their own grammars, parseScene and parseResolutions, with defaults used
 * when the variables are unset. Each parser writes its output only on success; on failure it sets
 * an error text naming the item and the accepted form.
 */
#include "csdk_config.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

// POSIX requires a program to declare environ itself.
extern char** environ;

namespace csdksim {

// The scene used when SCENE is unset. Read by the object grammar, the first object is 40x24,
// moving from (20,120) to (300,120) at speed 80 with START 1 and REPEAT 8; the second moves from
// (300,184) to (20,184).
const char* const kDefaultScene =
    "size=320x240;fps=10;length=30;noise=3;seed=1;"
    "object=40x24,20,120,300,120,80,1,8;"
    "object=32x20,300,184,20,184,70,5,8";
// Used when RESOLUTIONS is unset; parseResolutions keeps the order and any repeats as written.
const char* const kDefaultResolutions = "320x240,160x120,640x480,176x144,320x240";

namespace {

const char* const kPrefix = "CSDK_SIM_";
const size_t kMaxObjects = 64;
// 64 << 20 = 67108864 pixels, summed over all objects' width times height.
const uint64_t kMaxObjectPixels = 64ull << 20;
const size_t kMaxChanges = 256;

const char* const kKnownNames[] = {
    "SOURCE",
    "SCENE",
    "PACE",
    "EVERY_FRAME",
    "RESOLUTIONS",
    "ONLY_OFFERED",
    "END",
    "EVENT_DIR",
    "EVENT_REFUSE",
    "DAYNIGHT",
    "IRCUT",
    "IRLED",
    "INIT_ERROR",
    "REFRESH_FAIL",
    "VFRAME_NULL",
    "TRACE",
    "SESSION",
    "ENDLESS_RESOLUTIONS",
    "SIZE_SHORTFALL",
};

std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    // Only space, tab, newline and carriage return count as blanks.
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\n' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\n' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Always at least one part: "" gives {""}, and "a,,b" gives "a", "" and "b", each trimmed.
    for (;;) {
        const size_t pos = s.find(sep, start);
        parts.push_back(trim(s.substr(start, pos == std::string::npos ? std::string::npos : pos - start)));
        if (pos == std::string::npos)
            break;
        start = pos + 1;
    }
    return parts;
}

bool parseInt(const std::string& text, long long lo, long long hi, long long& out)
{
    const std::string t = trim(text);
    if (t.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    // The whole trimmed text must be consumed: "12" passes, "12a" and "0x10" fail on end, and
    // ERANGE rejects values beyond long long.
    if (errno != 0 || end != t.c_str() + t.size() || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

bool parseInt32(const std::string& text, int lo, int hi, int& out)
{
    long long v = 0;
    if (!parseInt(text, lo, hi, v))
        return false;
    out = static_cast<int>(v);
    return true;
}

bool parseDouble(const std::string& text, double lo, double hi, double& out)
{
    const std::string t = trim(text);
    if (t.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // isfinite rejects "inf" and "nan", which strtod would accept.
    if (errno != 0 || end != t.c_str() + t.size() || !std::isfinite(v) || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

bool parseBool(const std::string& text, bool& out)
{
    const std::string t = trim(text);
    // Only the exact texts 0 and 1 count; "true" or "yes" fail.
    if (t == "0") {
        out = false;
        return true;
    }
    if (t == "1") {
        out = true;
        return true;
    }
    return false;
}

// "WxH" with each value in [lo, hi].
bool parseSize(const std::string& text, int lo, int hi, int& w, int& h)
{
    const std::string t = trim(text);
    // The first x splits, so "640x480x2" fails on the height "480x2", and an upper-case X fails.
    const size_t x = t.find('x');
    if (x == std::string::npos)
        return false;
    return parseInt32(t.substr(0, x), lo, hi, w) && parseInt32(t.substr(x + 1), lo, hi, h);
}

const double kMaxCoord = 1e6;
const double kMaxTime = 1e7;

bool parseObject(const std::vector<std::string>& v, ObjectSpec& o)
{
    // Six fields are required, and START and REPEAT are optional; both default to 0 below.
    if (v.size() < 6 || v.size() > 8)
        return false;
    if (!parseSize(v[0], 1, 4096, o.width, o.height))
        return false;
    if (!parseDouble(v[1], -kMaxCoord, kMaxCoord, o.x0) || !parseDouble(v[2], -kMaxCoord, kMaxCoord, o.y0) ||
        !parseDouble(v[3], -kMaxCoord, kMaxCoord, o.x1) || !parseDouble(v[4], -kMaxCoord, kMaxCoord, o.y1))
        return false;
    // Zero passes the range check and is refused by the second test.
    if (!parseDouble(v[5], 0, kMaxCoord, o.speed) || o.speed <= 0)
        return false;
    o.start = 0;
    o.repeat = 0;
    if (v.size() > 6 && !parseDouble(v[6], 0, kMaxTime, o.start))
        return false;
    if (v.size() > 7 && !parseDouble(v[7], 0, kMaxTime, o.repeat))
        return false;
    return true;
}

bool parseChange(const std::vector<std::string>& v, TimedChange::Kind kind, TimedChange& c)
{
    if (v.size() != 2)
        return false;
    c.kind = kind;
    if (!parseDouble(v[0], 0, kMaxTime, c.time))
        return false;
    switch (kind) {
    case TimedChange::Brightness:
        return parseInt32(v[1], -255, 255, c.value);
    case TimedChange::DayNight:
        // Any 32-bit value, since csdk.h treats values other than day and night as unknown.
        return parseInt32(v[1], INT32_MIN, INT32_MAX, c.value);
    case TimedChange::IrCut:
    case TimedChange::IrLed:
        return parseInt32(v[1], 0, 1, c.value);
    }
    return false;
}

// "N" or "N/D" frames per second.
bool parseFps(const std::string& text, int& num, int& den)
{
    // Example: "25/2" gives 25 over 2 and "30" gives 30 over 1; each part must be 1..1000.
    const size_t slash = text.find('/');
    if (slash == std::string::npos) {
        den = 1;
        return parseInt32(text, 1, 1000, num);
    }
    return parseInt32(text.substr(0, slash), 1, 1000, num) && parseInt32(text.substr(slash + 1), 1, 1000, den);
}

std::string envValue(const char* name, bool& present)
{
    const std::string full = std::string(kPrefix) + name;
    const char* v = std::getenv(full.c_str());
    // present tells a variable set to the empty text apart from an unset one; both return "".
    present = v != nullptr;
    return v ? std::string(v) : std::string();
}

bool fail(std::string& error, const char* name, const std::string& value, const char* want)
{
    // Returns false so callers can write return fail(...).
    error = std::string(kPrefix) + name + "=\"" + value + "\": " + want;
    return false;
}

}  // namespace

bool parseScene(const std::string& text, SceneSpec& out, std::string& error)
{
    // Parsed into a local copy: out is written only at the end, so a failed scene leaves it
    // unchanged.
    SceneSpec s;
    uint64_t objectPixels = 0;
    for (const std::string& item : split(text, ';')) {
        if (item.empty())
            continue;
        const size_t eq = item.find('=');
        if (eq == std::string::npos) {
            error = "scene item \"" + item + "\" is not key=value";
            return false;
        }
        const std::string key = trim(item.substr(0, eq));
        const std::string value = trim(item.substr(eq + 1));
        const std::vector<std::string> values = split(value, ',');
        bool ok = true;
        const char* want = "";
        if (key == "size") {
            ok = parseSize(value, 1, 4096, s.width, s.height);
            want = "WxH, each 1..4096";
            // imageItems marks each item that shapes the picture; readConfig refuses them in a set
            // SCENE together with a video file.
            s.imageItems = true;
        } else if (key == "fps") {
            ok = parseFps(value, s.fpsNum, s.fpsDen);
            want = "N or N/D, each 1..1000";
            s.imageItems = true;
        } else if (key == "length") {
            ok = parseDouble(value, 0, kMaxTime, s.length) && s.length > 0;
            want = "seconds above 0";
            s.imageItems = true;
        } else if (key == "noise") {
            ok = parseInt32(value, 0, 64, s.noise);
            want = "0..64";
            s.imageItems = true;
        } else if (key == "seed") {
            long long seed = 0;
            ok = parseInt(value, 0, UINT32_MAX, seed);
            s.seed = static_cast<uint32_t>(seed);
            want = "0..4294967295";
            s.imageItems = true;
        } else if (key == "object") {
            ObjectSpec o;
            // parseObject runs first; the count check then makes the 65th object fail.
            ok = parseObject(values, o) && s.objects.size() < kMaxObjects;
            want = "WxH,X0,Y0,X1,Y1,SPEED[,START[,REPEAT]] (at most 64 objects)";
            if (ok) {
                // Each object's texture is allocated at csdk_init: bound them all.
                objectPixels += static_cast<uint64_t>(o.width) * static_cast<uint64_t>(o.height);
                // The sum counts only accepted objects, and a failure here replaces the message
                // with the size limit.
                ok = objectPixels <= kMaxObjectPixels;
                want = "objects of at most 64 MiB of pixels (width x height) in all";
            }
            if (ok)
                s.objects.push_back(o);
            s.imageItems = true;
        } else if (key == "brightness" || key == "daynight" || key == "ircut" || key == "irled") {
            const TimedChange::Kind kind = key == "brightness" ? TimedChange::Brightness
                                           : key == "daynight" ? TimedChange::DayNight
                                           : key == "ircut"    ? TimedChange::IrCut
                                                               : TimedChange::IrLed;
            TimedChange c;
            ok = parseChange(values, kind, c) && s.changes.size() < kMaxChanges;
            want = kind == TimedChange::Brightness ? "SECONDS,DELTA (-255..255)"
                   : kind == TimedChange::DayNight ? "SECONDS,MODE"
                                                   : "SECONDS,0|1";
            if (ok)
                s.changes.push_back(c);
            // Brightness alters the picture, while daynight, ircut and irled only drive state and
            // callbacks, so only brightness sets imageItems.
            if (kind == TimedChange::Brightness)
                s.imageItems = true;
        } else {
            error = "unknown scene item \"" + key + "\"";
            return false;
        }
        if (!ok) {
            error = "scene item " + key + "=\"" + value + "\": want " + want;
            return false;
        }
    }
    // Stable, so changes with the same time keep their written order.
    std::stable_sort(s.changes.begin(), s.changes.end(),
                     [](const TimedChange& a, const TimedChange& b) { return a.time < b.time; });
    out = s;
    return true;
}

bool parseResolutions(const std::string& text, std::vector<Resolution>& out, std::string& error)
{
    std::vector<Resolution> list;
    // Blank text gives an empty list rather than an error.
    if (!trim(text).empty()) {
        for (const std::string& item : split(text, ',')) {
            Resolution r{0, 0};
            // The wide range admits zero and negative sizes.
            if (!parseSize(item, -100000, 100000, r.width, r.height)) {
                error = "size \"" + item + "\" is not WxH";
                return false;
            }
            list.push_back(r);
        }
    }
    out = list;
    return true;
}

bool readConfig(Config& out, std::string& error)
{
    Config c;
    std::vector<std::string> found;
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, kPrefix, std::strlen(kPrefix)) != 0)
            continue;
        const std::string entry(*e);
        // An entry without '=' makes find return npos, and substr then takes the rest of the entry
        // as the name.
        const std::string name = entry.substr(std::strlen(kPrefix), entry.find('=') - std::strlen(kPrefix));
        bool known = false;
        for (const char* k : kKnownNames)
            known = known || name == k;
        // Unknown names fail the whole read, so a misspelt variable is not silently ignored.
        if (!known) {
            error = "unknown variable " + std::string(kPrefix) + name;
            return false;
        }
        found.push_back(entry);
    }
    // Sorted so the fingerprint does not depend on the environment's order; it holds names and
    // values.
    std::sort(found.begin(), found.end());
    for (const std::string& f : found)
        c.fingerprint += f + "\n";

    bool has = false;
    std::string v;

    // TRACE is taken as given, with no check.
    c.trace = envValue("TRACE", has);
    c.source = envValue("SOURCE", has);
    // Set but empty is an error; unset selects the synthetic scene.
    if (has && c.source.empty())
        return fail(error, "SOURCE", c.source, "want the path of a .y4m file (unset for the synthetic scene)");

    v = envValue("SCENE", has);
    std::string sceneError;
    if (!parseScene(has ? v : kDefaultScene, c.scene, sceneError)) {
        error = std::string(kPrefix) + "SCENE: " + sceneError;
        return false;
    }
    // has still refers to SCENE: the default scene has image items but is accepted with a source
    // because it was not set explicitly.
    if (has && !c.source.empty() && c.scene.imageItems)
        return fail(error, "SCENE", v, "with a video file only daynight, ircut and irled items apply");

    v = envValue("PACE", has);
    if (has && !parseBool(v, c.pace))
        return fail(error, "PACE", v, "want 0 or 1");
    v = envValue("EVERY_FRAME", has);
    if (has && !parseBool(v, c.everyFrame))
        return fail(error, "EVERY_FRAME", v, "want 0 or 1");
    v = envValue("ONLY_OFFERED", has);
    if (has && !parseBool(v, c.onlyOffered))
        return fail(error, "ONLY_OFFERED", v, "want 0 or 1");

    v = envValue("RESOLUTIONS", has);
    std::string resError;
    // The default text parses, so a failure here comes from a set variable and v holds its text.
    if (!parseResolutions(has ? v : kDefaultResolutions, c.resolutions, resError))
        return fail(error, "RESOLUTIONS", v, resError.c_str());
    v = envValue("ENDLESS_RESOLUTIONS", has);
    if (has && !parseBool(v, c.endlessResolutions))
        return fail(error, "ENDLESS_RESOLUTIONS", v, "want 0 or 1");
    // Checked after parsing, so the list tested is the final one, default or set.
    if (c.endlessResolutions && c.resolutions.empty())
        return fail(error, "ENDLESS_RESOLUTIONS", v, "needs at least one offered size");
    v = envValue("SIZE_SHORTFALL", has);
    if (has) {
        long long shortfall = 0;
        if (!parseInt(v, 0, 0xFFFFFFFFll, shortfall))
            return fail(error, "SIZE_SHORTFALL", v, "want a byte count from 0 to 4294967295");
        c.sizeShortfall = static_cast<uint32_t>(shortfall);
    }

    v = envValue("END", has);
    if (has) {
        const std::string t = trim(v);
        // Compared after trimming, with case counting.
        if (t == "stop")
            c.end = EndRule::Stop;
        else if (t == "loop")
            c.end = EndRule::Loop;
        else if (t == "fail")
            c.end = EndRule::Fail;
        else
            return fail(error, "END", v, "want stop, loop or fail");
    }

    c.eventDir = envValue("EVENT_DIR", has);
    v = envValue("EVENT_REFUSE", has);
    if (has) {
        const size_t colon = v.find(':');
        long long n = 0;
        // Example: "3:-6" gives N 3 and code -6; a code of 0, an N of 0 or a missing colon are
        // refused.
        if (colon == std::string::npos || !parseInt(v.substr(0, colon), 1, INT64_MAX, n) ||
            !parseInt32(v.substr(colon + 1), INT32_MIN, INT32_MAX, c.eventRefuseCode) || c.eventRefuseCode == 0)
            return fail(error, "EVENT_REFUSE", v, "want N:CODE (N from 1, CODE not 0)");
        c.eventRefuseAt = static_cast<uint64_t>(n);
    }

    v = envValue("DAYNIGHT", has);
    if (has && !parseInt32(v, INT32_MIN, INT32_MAX, c.dayNight))
        return fail(error, "DAYNIGHT", v, "want a number");
    v = envValue("IRCUT", has);
    if (has) {
        const std::vector<std::string> p = split(v, ',');
        if (p.size() != 2 || !parseBool(p[0], c.ircutSupported) || !parseBool(p[1], c.ircutOn))
            return fail(error, "IRCUT", v, "want SUPPORTED,ON (each 0 or 1)");
    }
    v = envValue("IRLED", has);
    if (has) {
        const std::vector<std::string> p = split(v, ',');
        if (p.size() != 3 || !parseBool(p[0], c.irledSupported) || !parseBool(p[1], c.irledEnabled) ||
            !parseBool(p[2], c.irledOn))
            return fail(error, "IRLED", v, "want SUPPORTED,ENABLED,ON (each 0 or 1)");
    }

    v = envValue("INIT_ERROR", has);
    if (has) {
        const size_t colon = v.find(':');
        if (colon == std::string::npos || !parseInt32(v.substr(0, colon), INT32_MIN, INT32_MAX, c.initErrorCode) ||
            c.initErrorCode == 0)
            return fail(error, "INIT_ERROR", v, "want CODE:TEXT (CODE not 0)");
        c.initFails = true;
        // The text after the first colon is kept untrimmed and may hold more colons: "-2:bad: cfg"
        // gives code -2 and text "bad: cfg".
        c.initErrorText = v.substr(colon + 1);
    }

    v = envValue("REFRESH_FAIL", has);
    if (has) {
        const size_t dash = v.find('-');
        long long from = 0, to = 0;
        // A single N becomes the range N to N through the comma expression. "9-5" fails because to
        // < from, and "-3" fails because its empty first part is not a number.
        bool ok = dash == std::string::npos ? parseInt(v, 1, INT64_MAX, from) && (to = from, true)
                                            : parseInt(v.substr(0, dash), 1, INT64_MAX, from) &&
                                                  parseInt(v.substr(dash + 1), 1, INT64_MAX, to) && to >= from;
        if (!ok)
            return fail(error, "REFRESH_FAIL", v, "want N or N-M (refresh calls counted from 1)");
        c.refreshFailFrom = static_cast<uint64_t>(from);
        c.refreshFailTo = static_cast<uint64_t>(to);
    }

    v = envValue("VFRAME_NULL", has);
    if (has) {
        long long k = 0;
        // K may be 0, while the refresh and event counts start at 1.
        if (!parseInt(v, 0, INT64_MAX, k))
            return fail(error, "VFRAME_NULL", v, "want K (calls that still succeed)");
        c.vframeNull = true;
        c.vframeNullAfter = static_cast<uint64_t>(k);
    }

    // Every check has passed; out is assigned whole.
    out = c;
    return true;
}

}  // namespace csdksim
