#include "cgiSettingsForm.h"

#include <cstring>

#include "AnalyticsPrograms.h"
#include "SettingsFile.h"

namespace cgi {

namespace {

bool sameValue(const zutl::String& a, const zutl::String& b) { return a == b || (readsAsEmpty(a) && readsAsEmpty(b)); }

// The ASCII bytes of an XML element name: what the file can carry as a key.
bool isKeyByte(char c) { return isNameByte(c) || c == '.' || c == ':'; }

bool refuse(std::string* reason, const std::string& why)
{
    if (reason)
        *reason = why;
    return false;
}

std::string jsonQuoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

zutl::String settingsText(const Fields& fields)
{
    std::string text = "<Settings>\n";
    for (const auto& f : fields) {
        const std::string& key = f.first;
        text += "  <" + key + ">" + static_cast<const std::string&>(f.second) + "</" + key + ">\n";
    }
    text += "</Settings>\n";
    return zutl::String(std::move(text));
}

zutl::String settingsJson(const Fields& fields)
{
    std::string text = "{\n";
    bool first = true;
    for (const auto& f : fields) {
        if (!first)
            text += ",\n";
        first = false;
        const std::string& value = f.second;
        text += jsonQuoted(f.first) + ": ";
        const bool raw = value.size() >= 2 && ((value.front() == '{' && value.back() == '}') ||
                                               (value.front() == '[' && value.back() == ']'));
        text += raw ? value + "\n" : jsonQuoted(value);
    }
    text += "}\n";
    return zutl::String(std::move(text));
}

bool checkSettingsForm(const Fields& fields, std::string* reason, SettingsMap* readBack)
{
    // The file is replaced whole: a request without any field (a bare URL, a
    // prefetch) would leave the programs with no settings at all.
    if (fields.empty())
        return refuse(reason, "no fields");
    if (fields.size() > kMaxFormFields)
        return refuse(reason, "more than 64 fields");
    for (const auto& f : fields) {
        const std::string& key = f.first;
        const std::string& value = f.second;
        if (key.empty() || key.size() > kMaxKeyBytes)
            return refuse(reason, "key length");
        for (const char c : key)
            if (!isKeyByte(c))
                return refuse(reason, "key byte");
        if (value.find('\0') != std::string::npos)
            return refuse(reason, "zero byte in " + key);
        // The geometry itself is judged by the program that reads it.
        if (key != "zones" && key != "line") {
            if (value.size() > kMaxPlainValueBytes)
                return refuse(reason, "long value of " + key);
            if (value.find('<') != std::string::npos)
                return refuse(reason, "markup in " + key);
        }
    }
    // What the programs would read must be what the user sent.
    SettingsMap back;
    if (!readSettingsText(settingsText(fields), back))
        return refuse(reason, "file does not read back");
    if (back.size() != fields.size())
        return refuse(reason, "fields do not read back");
    for (const auto& f : fields) {
        const auto it = back.find(f.first);
        if (it == back.end() || !sameValue(it->second, f.second))
            return refuse(reason, "value of " + f.first + " reads back differently");
    }
    if (readBack)
        readBack->swap(back);
    return true;
}

bool acceptSettingsForm(const Fields& fields, const std::string& program, std::string* reason,
                        const OfferedSizes& offeredSizes)
{
    SettingsMap stored;
    if (!checkSettingsForm(fields, reason, &stored))
        return false;
    zutl::String model;
    if (const char* refused = analyticsProgramRefusal(program, stored, "..", &model, offeredSizes)) {
        std::string why = std::string("the program would not run as sent: ") + refused;
        if (!model.empty())
            why += ": the model file " + model + " does not load";
        return refuse(reason, why);
    }
    return true;
}

}  // namespace cgi
