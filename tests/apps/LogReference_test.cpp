// The settings reference lists every WARN and ERR line the programs log. The
// texts are collected from the product's sources: every literal of a log call
// at WARN, ERR or CRIT level, every reason the pipeline gives for a refused
// frame or parameter set (logged inside its ERR lines), every client
// connection error, every warning of an ignored value and the shared
// start-up's fatal texts, among them those its steps without the camera
// (Common/Start) answer (a program's own fatal texts, which its start-up step
// answers, are held by its tests). Each
// must appear in the reference as it stands, its printf fields standing for
// any placeholder (`Port N is out of range` for "Port %u is out of range"),
// on one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "zu_program_home.h"
#include "zu_test_support.h"

namespace {

namespace fs = std::filesystem;

// Texts the programs never log, with the reason.
const std::map<std::string, const char*> kNeverLogged = {
    {"Not initialized", "the frame loop always runs after the camera started"},
    {"Unable to set classification model:  %s", "the programs hand classifier models over by file name"},
    {"Training data full (%u samples): further samples are dropped", "the programs never collect training data"},
    {"No wait time is set: idle objects are not evaluated.", "no program builds the idle-object rule"},
};

// A source with its comments blanked out, so that only code and literals
// remain at their places.
std::string withoutComments(const std::string& text)
{
    std::string out = text;
    size_t i = 0;
    while (i < out.size()) {
        const char c = out[i];
        if (c == '"' || c == '\'') {
            for (++i; i < out.size() && out[i] != c; ++i)
                if (out[i] == '\\')
                    ++i;
            ++i;
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            for (; i < out.size() && out[i] != '\n'; ++i)
                out[i] = ' ';
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            const size_t end = out.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n')
                    out[i] = ' ';
        } else {
            ++i;
        }
    }
    return out;
}

// The string literals from position from up to the parenthesis that closes
// the call the position lies in, adjacent literals joined, escapes read.
std::vector<std::string> literalsOfCall(const std::string& code, size_t from)
{
    std::vector<std::string> literals;
    int depth = 0;
    bool joining = false;
    for (size_t i = from; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            std::string text;
            for (++i; i < code.size() && code[i] != '"'; ++i) {
                if (code[i] == '\\' && i + 1 < code.size()) {
                    const char e = code[++i];
                    text += e == 'n' ? '\n' : (e == 't' ? '\t' : e);
                } else {
                    text += code[i];
                }
            }
            if (joining)
                literals.back() += text;
            else
                literals.push_back(text);
            joining = true;
            continue;
        }
        if (c == '\'') {
            for (++i; i < code.size() && code[i] != '\''; ++i)
                if (code[i] == '\\')
                    ++i;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth-- == 0)
                break;
        }
        if (!std::isspace(static_cast<unsigned char>(c)))
            joining = false;
    }
    return literals;
}

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Positions just after each whole word `word` of the code.
std::vector<size_t> wordEnds(const std::string& code, const std::string& word)
{
    std::vector<size_t> ends;
    for (size_t at = code.find(word); at != std::string::npos; at = code.find(word, at + 1)) {
        const size_t end = at + word.size();
        if ((at > 0 && isWordChar(code[at - 1])) || (end < code.size() && isWordChar(code[end])))
            continue;
        ends.push_back(end);
    }
    return ends;
}

// The word from begin to end is an argument of a call followed by another
// one: an opening parenthesis or a comma before it ("zutl::" and blanks left
// out), a comma after it. Case labels and the level's own definition are not.
bool isLeadingArgument(const std::string& code, size_t begin, size_t end)
{
    size_t i = begin;
    const std::string scope = "zutl::";
    if (i >= scope.size() && code.compare(i - scope.size(), scope.size(), scope) == 0)
        i -= scope.size();
    while (i > 0 && std::isspace(static_cast<unsigned char>(code[i - 1])))
        --i;
    size_t j = end;
    while (j < code.size() && std::isspace(static_cast<unsigned char>(code[j])))
        ++j;
    return i > 0 && (code[i - 1] == '(' || code[i - 1] == ',') && j < code.size() && code[j] == ',';
}

void collect(const std::string& code, const std::string& file, std::map<std::string, std::string>& texts)
{
    // The pipeline's reasons for a refused frame or parameter set are logged
    // inside its ERR lines; "fail" is too common a name to read elsewhere.
    const bool pipeline = file == "Common/SimpleTracker.cpp";
    const auto add = [&](const std::vector<std::string>& literals) {
        for (const std::string& text : literals)
            texts.emplace(text, file);
    };
    for (const char* level : {"LOG_WARN", "LOG_ERR", "LOG_CRIT"}) {
        const std::string word = level;
        for (size_t end : wordEnds(code, word)) {
            if (isLeadingArgument(code, end - word.size(), end))
                add(literalsOfCall(code, end));
        }
    }
    // The start-up's steps without the camera answer their texts.
    if (file.compare(0, 13, "Common/Start/") == 0) {
        for (size_t end : wordEnds(code, "return")) {
            const size_t stop = code.find(';', end);
            if (stop != std::string::npos)
                add(literalsOfCall(code.substr(end, stop - end), 0));
        }
    }
    // Calls whose literals reach the log inside a line of another call.
    for (const char* call : {"logConnectionError", "fatal", "fail", "warnIgnoredValue"}) {
        const std::string word = call;
        if (word == "fail" && !pipeline)
            continue;
        for (size_t end : wordEnds(code, word)) {
            size_t open = end;
            while (open < code.size() && std::isspace(static_cast<unsigned char>(code[open])))
                ++open;
            if (open < code.size() && code[open] == '(')
                add(literalsOfCall(code, open + 1));
        }
    }
}

// Every WARN, ERR and CRIT text of the analytics programs' sources, with the
// file it comes from (relative to the top folder).
std::map<std::string, std::string> loggedTexts()
{
    std::map<std::string, std::string> texts;
    for (const char* folder : {"Common", "apps", "projects/src", "libraries/src"}) {
        const fs::path root = zutest::sourceFile(folder);
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h"))
                continue;
            std::string text;
            EXPECT_TRUE(zutest::readTextFile(path.string(), text)) << path;
            collect(withoutComments(text), fs::relative(path, zutest::sourceFile("")).string(), texts);
        }
    }
    return texts;
}

// Whether a line of the reference shows the text, any placeholder standing
// for each printf field. The longest fixed part picks the lines to match.
bool listed(const std::vector<std::string>& lines, const std::string& format)
{
    static const std::regex field("%[-+ #0]*[0-9*]*(\\.[0-9*]+)?(hh|h|ll|l|j|z|t|L)?[diouxXeEfFgGaAcsp%]");
    static const std::regex special("[.^$|()\\[\\]{}*+?\\\\]");
    std::string body;
    std::string longest;
    std::string text = format;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::smatch m;
    const auto fixed = [&](const std::string& part) {
        body += std::regex_replace(part, special, "\\$&");
        if (part.size() > longest.size())
            longest = part;
    };
    while (std::regex_search(text, m, field)) {
        fixed(m.prefix().str());
        body += m.str() == "%%" ? "%" : "[^`]+";
        text = m.suffix().str();
    }
    fixed(text);
    const std::regex pattern(body);
    for (const std::string& line : lines) {
        if (line.find(longest) != std::string::npos && std::regex_search(line, pattern))
            return true;
    }
    return false;
}

TEST(LogReference, EveryWarningAndErrorTextIsInTheSettingsReference)
{
    std::string reference;
    ASSERT_TRUE(zutest::readTextFile(zutest::sourceFile("docs/settings.md"), reference));
    std::vector<std::string> lines;
    for (size_t at = 0; at < reference.size();) {
        const size_t end = std::min(reference.find('\n', at), reference.size());
        lines.push_back(reference.substr(at, end - at));
        at = end + 1;
    }
    const std::map<std::string, std::string> texts = loggedTexts();

    // The collector finds each kind of text it is meant to find.
    for (const char* known :
         {"Line (line) has two equal points: no object can cross it.", "Invalid Sensitivity", "Reading from client: %s",
          "Unable to parse resolution, exiting ...", "Unable to write %s"})
        EXPECT_EQ(1u, texts.count(known)) << known;

    for (const auto& never : kNeverLogged)
        EXPECT_EQ(1u, texts.count(never.first)) << "no longer in the sources: " << never.first;

    for (const auto& entry : texts) {
        if (kNeverLogged.count(entry.first) != 0)
            continue;
        EXPECT_TRUE(listed(lines, entry.first))
            << "docs/settings.md does not list \"" << entry.first << "\" (" << entry.second << ")";
    }
}

}  // namespace
