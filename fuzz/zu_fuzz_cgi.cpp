// The web settings form: arbitrary query text through the request parser,
// the form checks and the settings file builder; the same text as a Referer
// through the redirect's target.
#include <set>
#include <string>

#include "AnalyticsPrograms.h"
#include "SettingsFile.h"
#include "cgiCommon.h"
#include "cgiRedirect.h"
#include "cgiRefusal.h"
#include "cgiSettingsForm.h"
#include "zu_fuzz_checks.h"

namespace {

// Whatever the form held, its refusal is logged as one bounded line of
// visible ASCII.
const char* refusalLineFault(const std::string& reason)
{
    const std::string line = cgi::refusalLine("MotionWarden", reason);
    if (line.size() > cgi::kMaxRefusalLineBytes || line.find('\n') != line.size() - 1)
        return "a refusal's line is not one bounded line";
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(line[i]);
        if (b < 0x20 || b >= 0x7F)
            return "a refusal's line holds a byte that is no visible ASCII";
    }
    return nullptr;
}

}  // namespace

const char* zuFuzzCgi(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t length = 0;
    if (cgi::readContentLength(text.c_str(), length) && length > cgi::kMaxRequestBytes)
        return "a content length beyond the limit was accepted";

    // No referrer can end the Location header line or lose the word.
    const std::string target = cgi::redirectTarget(text, "false");
    for (const char c : target) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F)
            return "a redirect target holds a byte that is no visible ASCII";
    }
    const std::string beforeFragment = target.substr(0, target.find('#'));
    if (beforeFragment.find("?success=false") == std::string::npos &&
        beforeFragment.find("&success=false") == std::string::npos)
        return "a redirect target lost the word";

    cgi::Fields fields;
    cgi::parseFields(text.data(), text.size(), fields);
    for (const auto& kv : fields) {
        for (const char c : static_cast<const std::string&>(kv.first)) {
            if (c >= 'A' && c <= 'Z' && text.find('%') == std::string::npos)
                return "a key kept a capital without an escape";
        }
    }
    cgi::settingsJson(fields);
    std::string reason;
    if (!cgi::checkSettingsForm(fields, &reason))
        return refusalLineFault(reason);

    // Whatever is accepted, the analytics programs read back unchanged.
    SettingsMap back;
    if (!readSettingsText(cgi::settingsText(fields), back))
        return "an accepted form does not parse";
    if (back.size() != fields.size())
        return "an accepted form reads back with other keys";
    for (const auto& kv : fields) {
        const auto it = back.find(kv.first);
        if (it == back.end())
            return "an accepted key is missing when read back";
        if (kv.second != it->second && !(readsAsEmpty(kv.second) && readsAsEmpty(it->second)))
            return "an accepted value reads back differently";
    }
    // Judged by each program's own start-up steps (they must cope with any
    // value the file can carry), with the kit stand-in's sizes handed in
    // rather than the kit started for every input.
    const OfferedSizes offered = [](std::set<zuvl::Resolution>& sizes) {
        sizes = {zuvl::Resolution(160, 120), zuvl::Resolution(176, 144), zuvl::Resolution(320, 240),
                 zuvl::Resolution(640, 480)};
        return true;
    };
    for (const AnalyticsProgramEntry& program : kAnalyticsPrograms) {
        if (cgi::acceptSettingsForm(fields, program.name, offered, &reason))
            continue;
        if (const char* fault = refusalLineFault(reason))
            return fault;
    }
    return nullptr;
}
