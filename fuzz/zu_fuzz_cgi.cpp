// The web settings form: arbitrary query text through the request parser,
// the form check and the settings file builder.
#include <cstring>
#include <string>

#include "SettingsFile.h"
#include "cgiCommon.h"
#include "cgiSettingsForm.h"
#include "zu_fuzz_checks.h"

namespace {

bool blankOnly(const std::string& text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) > 0x20)
            return false;
    }
    return true;
}

}  // namespace

const char* zuFuzzCgi(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t length = 0;
    if (cgi::readContentLength(text.c_str(), length) && length > cgi::kMaxRequestBytes)
        return "a content length beyond the limit was accepted";

    cgi::Fields fields;
    cgi::parseFields(text.data(), text.size(), fields);
    for (const auto& kv : fields) {
        for (const char c : static_cast<const std::string&>(kv.first)) {
            if (c >= 'A' && c <= 'Z' && text.find('%') == std::string::npos)
                return "a key kept a capital without an escape";
        }
    }
    cgi::settingsJson(fields);
    if (!cgi::checkSettingsForm(fields))
        return nullptr;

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
        const std::string& want = kv.second;
        const std::string& got = it->second;
        if (want != got && !(blankOnly(want) && blankOnly(got)))
            return "an accepted value reads back differently";
    }
    return nullptr;
}
