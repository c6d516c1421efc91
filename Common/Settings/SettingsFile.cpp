#include "SettingsFile.h"

#include <cstring>

#include "SettingsTree.h"
#include "zutl_WholeFile.h"

namespace {

enum class FileRead { Missing, Read, TooLarge };

// Reads a whole file of at most kSettingsFileMaxBytes, its size checked before
// anything is read. Anything but a regular file (a FIFO, a folder, a device)
// is missing, and opening it never blocks.
FileRead readCapped(const zutl::String& path, zutl::String& text)
{
    text.clear();
    zutl::WholeFile file;
    if (!file.open(path.c_str(), kSettingsFileMaxBytes))
        return file.tooLarge() ? FileRead::TooLarge : FileRead::Missing;
    text.resize(file.size());
    if (!file.readInto(reinterpret_cast<unsigned char*>(&text[0]))) {
        text.clear();
        return FileRead::Missing;
    }
    return FileRead::Read;
}

void logLine(zutl::Logger* logger, zutl::LogType level, const char* text)
{
    if (logger != nullptr)
        logger->log(level, zutl::String(text));
}

}  // namespace

bool readsAsEmpty(const zutl::String& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 0x20)
            return false;
    return true;
}

bool readSettingsText(const zutl::String& text, SettingsMap& settings, xmlFault* fault)
{
    // The parser reads up to the first NUL byte; the raw values are cut from
    // that same document so both see one text.
    const std::string document(text.c_str());
    SettingsTree tree;
    if (!tree.parse(document.c_str(), fault))
        return false;

    const treeNode& root = tree.root();
    for (int32_t i = 0; i < root.childNum && i < kTreeNodeMaxChildren; ++i) {
        const treeNode* node = root.children[i];
        if (node == nullptr)
            continue;
        const zutl::String key(node->name);
        if (node->childNum == 0) {
            settings[key] = zutl::String(node->text);
            continue;
        }
        // A key with children keeps its inner XML as written, cut from the
        // text: it may be longer than a node's text can hold.
        const std::string open = "<" + key + ">";
        const std::string close = "</" + key + ">";
        const size_t start = document.find(open);
        if (start == std::string::npos)
            continue;
        const size_t begin = start + open.size();
        const size_t end = document.find(close, begin);
        if (end == std::string::npos)
            continue;
        settings[key] = zutl::String(document.substr(begin, end - begin));
    }
    return true;
}

bool readSettingsFile(zutl::Logger* logger, const zutl::String& home, SettingsMap& settings)
{
    zutl::String text;
    FileRead read = readCapped(home + "/html/settings_xml.txt", text);
    if (read == FileRead::Missing || (read == FileRead::Read && text.empty())) {
        logLine(logger, zutl::LOG_INFO, "No custom settings, loading default xml.");
        read = readCapped(home + "/html/default_settings_xml.txt", text);
        if (read == FileRead::Missing || (read == FileRead::Read && text.empty())) {
            logLine(logger, zutl::LOG_ERR, "No default settings available.");
            return false;
        }
    }
    if (read == FileRead::TooLarge || !readSettingsText(text, settings)) {
        logLine(logger, zutl::LOG_ERR, "Failed to parse xml into a tree.");
        return false;
    }
    return true;
}
