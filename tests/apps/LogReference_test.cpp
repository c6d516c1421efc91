// The settings reference and the sources agree on the lines the programs log,
// both ways, so that a text changed on one side only fails.
//
// Sources to reference: every WARN, ERR and CRIT text must be listed. The
// texts are collected from the product's sources by rules, never from a list
// of texts: the literals of a log call at WARN, ERR or CRIT level; the texts
// handed to a throttled log (a ThrottledLog member's log calls, directly or
// through a function that forwards to one) and each throttle's count line
// (the text it is built with, then the count); the literals handed to a
// function that logs what it is handed at one of those levels; the programs'
// fatal texts (the literals handed to a function named after "fatal", those a
// program pass's readGeometry or configure answers, directly or through a
// function whose answer it returns, and those the start-up's steps without
// the camera answer); and the pipeline's reasons for a refused frame or
// parameter set (logged inside its ERR lines). Each must appear in the
// reference as it stands, its printf fields standing for any placeholder
// (`Port N is out of range` for "Port %u is out of range"), on one line.
//
// Reference to sources: every line that a log table of the reference lists
// (the tables whose first column is "log line", INFO lines among them) must
// still be made of the sources' string literals: each literal's printf fields
// standing for any text, the reference's placeholders (words in capitals,
// WxH, HH:MM:SS.mmm) and punctuation between literals (a stage's name and
// ": " before its line).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "zu_markdown.h"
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

const std::regex& printfField()
{
    static const std::regex field("%[-+ #0]*[0-9*]*(\\.[0-9*]+)?(hh|h|ll|l|j|z|t|L)?[diouxXeEfFgGaAcsp%]");
    return field;
}

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// One source file: its code with comments and #include lines blanked out, so
// that only code and literals remain at their places, and the same with the
// literals' contents blanked too, for finding brackets and statements.
struct Source {
    std::string file;  // relative to the top folder
    std::string code;
    std::string skeleton;
};

Source readSource(const std::string& text, const std::string& file)
{
    Source source{file, text, text};
    std::string& code = source.code;
    std::string& skeleton = source.skeleton;
    for (size_t line = 0; line < code.size();) {
        const size_t end = std::min(code.find('\n', line), code.size());
        const size_t first = code.find_first_not_of(" \t", line);
        if (first < end && code.compare(first, 8, "#include") == 0)
            for (size_t i = first; i < end; ++i)
                code[i] = skeleton[i] = ' ';
        line = end + 1;
    }
    size_t i = 0;
    while (i < code.size()) {
        const char c = code[i];
        if (c == '"' || c == '\'') {
            for (++i; i < code.size() && code[i] != c; ++i) {
                if (code[i] == '\\')
                    skeleton[i++] = ' ';
                if (i < code.size())
                    skeleton[i] = ' ';
            }
            ++i;
        } else if (c == '/' && i + 1 < code.size() && code[i + 1] == '/') {
            for (; i < code.size() && code[i] != '\n'; ++i)
                code[i] = skeleton[i] = ' ';
        } else if (c == '/' && i + 1 < code.size() && code[i + 1] == '*') {
            const size_t end = code.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? code.size() : end + 2;
            for (; i < stop; ++i)
                if (code[i] != '\n')
                    code[i] = skeleton[i] = ' ';
        } else {
            ++i;
        }
    }
    return source;
}

// The product's sources: the analytics programs and every library they use.
const std::vector<Source>& productSources()
{
    static const std::vector<Source> sources = [] {
        std::vector<Source> all;
        for (const char* folder : {"Common", "apps", "projects/src", "libraries/src"}) {
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(zutest::sourceFile(folder))) {
                const fs::path& path = entry.path();
                if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h"))
                    continue;
                std::string text;
                EXPECT_TRUE(zutest::readTextFile(path.string(), text)) << path;
                all.push_back(readSource(text, fs::relative(path, zutest::sourceFile("")).string()));
            }
        }
        return all;
    }();
    return sources;
}

// The string literals of the code between from and to, adjacent literals
// joined, escapes read.
std::vector<std::string> literalsIn(const std::string& code, size_t from, size_t to)
{
    std::vector<std::string> literals;
    bool joining = false;
    for (size_t i = from; i < to && i < code.size(); ++i) {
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
        }
        if (!isBlank(c))
            joining = false;
    }
    return literals;
}

// Position of the bracket that closes the one open at open, or npos.
size_t closing(const std::string& skeleton, size_t open)
{
    const char in = skeleton[open];
    const char out = in == '(' ? ')' : '}';
    int depth = 0;
    for (size_t i = open; i < skeleton.size(); ++i) {
        if (skeleton[i] == in)
            ++depth;
        else if (skeleton[i] == out && --depth == 0)
            return i;
    }
    return std::string::npos;
}

// The position of the first character at or after at that is no blank.
size_t skipBlanks(const std::string& text, size_t at)
{
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return at;
}

// The literals from position from up to the parenthesis that closes the call
// the position lies in.
std::vector<std::string> literalsOfCall(const Source& source, size_t from)
{
    int depth = 0;
    size_t end = from;
    for (; end < source.skeleton.size(); ++end) {
        if (source.skeleton[end] == '(')
            ++depth;
        else if (source.skeleton[end] == ')' && depth-- == 0)
            break;
    }
    return literalsIn(source.code, from, end);
}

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

// Positions of the opening parenthesis of each call (or definition) of the
// function name.
std::vector<size_t> callsOf(const std::string& skeleton, const std::string& name)
{
    std::vector<size_t> opens;
    for (size_t end : wordEnds(skeleton, name)) {
        const size_t open = skipBlanks(skeleton, end);
        if (open < skeleton.size() && skeleton[open] == '(')
            opens.push_back(open);
    }
    return opens;
}

// The identifier that ends just before position end, blanks skipped; empty
// when there is none.
std::string identifierBefore(const std::string& text, size_t end)
{
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    size_t begin = end;
    while (begin > 0 && isWordChar(text[begin - 1]))
        --begin;
    return text.substr(begin, end - begin);
}

// The identifier that starts at position at; empty when there is none.
std::string identifierAt(const std::string& text, size_t at)
{
    size_t end = at;
    while (end < text.size() && isWordChar(text[end]))
        ++end;
    return text.substr(at, end - at);
}

// The first character at or after at that is no blank; NUL at the end.
char nextChar(const std::string& text, size_t at)
{
    at = skipBlanks(text, at);
    return at < text.size() ? text[at] : '\0';
}

// Whether the block opened at brace is a function's body: its head ends in a
// parameter list, after which only qualifiers stand. Answers the function's
// name, or empty (a control statement, a lambda, a namespace or a class).
std::string functionOfBody(const std::string& skeleton, size_t brace)
{
    size_t end = brace;
    for (;;) {
        while (end > 0 && isBlank(skeleton[end - 1]))
            --end;
        const std::string word = identifierBefore(skeleton, end);
        if (word != "const" && word != "override" && word != "noexcept" && word != "final")
            break;
        end -= word.size();
    }
    if (end == 0 || skeleton[end - 1] != ')')
        return std::string();
    int depth = 0;
    size_t open = end - 1;
    for (;; --open) {
        if (skeleton[open] == ')')
            ++depth;
        else if (skeleton[open] == '(' && --depth == 0)
            break;
        if (open == 0)
            return std::string();
    }
    const std::string name = identifierBefore(skeleton, open);
    for (const char* control : {"if", "for", "while", "switch", "catch"})
        if (name == control)
            return std::string();
    return name;
}

// The name of the function whose body holds position at; empty when none.
std::string enclosingFunction(const std::string& skeleton, size_t at)
{
    int depth = 0;
    for (size_t i = at; i-- > 0;) {
        if (skeleton[i] == '}') {
            ++depth;
        } else if (skeleton[i] == '{') {
            if (depth > 0) {
                --depth;
                continue;
            }
            const std::string name = functionOfBody(skeleton, i);
            if (!name.empty())
                return name;
        }
    }
    return std::string();
}

// The bodies (the positions of their braces) of the definitions of the
// function name in the source.
std::vector<std::pair<size_t, size_t>> definitionsOf(const Source& source, const std::string& name)
{
    std::vector<std::pair<size_t, size_t>> bodies;
    for (size_t open : callsOf(source.skeleton, name)) {
        const size_t close = closing(source.skeleton, open);
        if (close == std::string::npos)
            continue;
        size_t brace = skipBlanks(source.skeleton, close + 1);
        while (isWordChar(source.skeleton[brace]))  // qualifiers
            brace = skipBlanks(source.skeleton, brace + 1);
        if (brace < source.skeleton.size() && source.skeleton[brace] == '{' &&
            functionOfBody(source.skeleton, brace) == name)
            bodies.emplace_back(brace, closing(source.skeleton, brace));
    }
    return bodies;
}

typedef std::map<std::string, std::string> Texts;  // text -> the file it comes from

// The literals of log calls at WARN, ERR and CRIT level: a level that is an
// argument of a call followed by another one (an opening parenthesis or a
// comma before it, "zutl::" and blanks left out, a comma after it). Case
// labels and the level's own definition are not. A call without a literal
// logs what the function it lies in was handed: that function's name goes
// into forwarders, whose callers' literals are then collected.
void collectLevelled(const Source& source, Texts& texts, std::set<std::string>& forwarders)
{
    const std::string& code = source.skeleton;
    for (const char* level : {"LOG_WARN", "LOG_ERR", "LOG_CRIT"}) {
        const std::string word = level;
        for (size_t end : wordEnds(code, word)) {
            size_t i = end - word.size();
            const std::string scope = "zutl::";
            if (i >= scope.size() && code.compare(i - scope.size(), scope.size(), scope) == 0)
                i -= scope.size();
            while (i > 0 && isBlank(code[i - 1]))
                --i;
            const size_t j = skipBlanks(code, end);
            if (i > 0 && (code[i - 1] == '(' || code[i - 1] == ',') && j < code.size() && code[j] == ',') {
                const std::vector<std::string> literals = literalsOfCall(source, end);
                for (const std::string& text : literals)
                    texts.emplace(text, source.file);
                if (literals.empty())
                    forwarders.insert(enclosingFunction(code, end));
            }
        }
    }
}

// The literals handed to the functions named, in every source.
void collectCallers(const std::vector<Source>& sources, std::set<std::string> names, Texts& texts)
{
    names.erase(std::string());
    for (const Source& source : sources)
        for (const std::string& name : names)
            for (size_t open : callsOf(source.skeleton, name))
                for (const std::string& text : literalsOfCall(source, open + 1))
                    texts.emplace(text, source.file);
}

// The pipeline's reasons for a refused frame or parameter set, which its ERR
// lines carry: the literals of its calls of fail ("fail" is too common a name
// to read elsewhere).
void collectPipelineReasons(const Source& source, Texts& texts)
{
    if (source.file != "Common/SimpleTracker.cpp")
        return;
    for (size_t open : callsOf(source.skeleton, "fail"))
        for (const std::string& text : literalsOfCall(source, open + 1))
            texts.emplace(text, source.file);
}

// Throttled lines: every ThrottledLog member's count line (the text it is
// built with, then the count) and the literals of its log calls; a log call
// without a literal forwards the argument of the function it lies in, whose
// callers' literals are then collected.
void collectThrottled(const std::vector<Source>& sources, Texts& texts)
{
    std::set<std::string> members;
    for (const Source& source : sources) {
        for (size_t end : wordEnds(source.skeleton, "ThrottledLog")) {
            const size_t begin = skipBlanks(source.skeleton, end);
            const std::string name = identifierAt(source.skeleton, begin);
            if (!name.empty() && nextChar(source.skeleton, begin + name.size()) == ';')
                members.insert(name);
        }
    }
    std::set<std::string> forwarders;
    for (const Source& source : sources) {
        for (const std::string& member : members) {
            for (size_t end : wordEnds(source.skeleton, member)) {
                const size_t next = skipBlanks(source.skeleton, end);
                if (nextChar(source.skeleton, next) == '(') {
                    for (const std::string& text : literalsOfCall(source, next + 1))
                        texts.emplace(text + "%u", source.file);
                    continue;
                }
                if (source.skeleton.compare(next, 4, ".log") != 0 || nextChar(source.skeleton, next + 4) != '(')
                    continue;
                const size_t open = skipBlanks(source.skeleton, next + 4);
                const std::vector<std::string> literals = literalsOfCall(source, open + 1);
                for (const std::string& text : literals)
                    texts.emplace(text, source.file);
                if (literals.empty())
                    forwarders.insert(enclosingFunction(source.skeleton, open));
            }
        }
    }
    collectCallers(sources, forwarders, texts);
}

// The programs' fatal texts: the literals handed to a function whose name
// holds "fatal" (any case), the literals that a pass's readGeometry or
// configure answers, directly or through the answer of a function it
// returns (followed to any depth), and every literal answered in the
// start-up's steps without the camera (Common/Start), whose answers are the
// texts that stop a program: fatal texts and the pipeline's refusals.
void collectFatal(const std::vector<Source>& sources, Texts& texts)
{
    for (const Source& source : sources) {
        if (source.file.compare(0, 13, "Common/Start/") == 0) {
            for (size_t end : wordEnds(source.skeleton, "return")) {
                const size_t stop = source.skeleton.find(';', end);
                for (const std::string& text : literalsIn(source.code, end, stop))
                    texts.emplace(text, source.file);
            }
        }
        std::set<std::string> names;
        for (size_t at = 0; at < source.skeleton.size();) {
            const std::string word = identifierAt(source.skeleton, at);
            std::string lower = word;
            std::transform(word.begin(), word.end(), lower.begin(),
                           [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
            if (lower.find("fatal") != std::string::npos)
                names.insert(word);
            at += std::max<size_t>(word.size(), 1);
        }
        for (const std::string& name : names)
            for (size_t open : callsOf(source.skeleton, name))
                for (const std::string& text : literalsOfCall(source, open + 1))
                    texts.emplace(text, source.file);
    }
    std::deque<std::string> answering = {"readGeometry", "configure"};
    std::set<std::string> seen(answering.begin(), answering.end());
    while (!answering.empty()) {
        const std::string name = answering.front();
        answering.pop_front();
        for (const Source& source : sources) {
            for (const std::pair<size_t, size_t>& body : definitionsOf(source, name)) {
                for (size_t end : wordEnds(source.skeleton, "return")) {
                    if (end < body.first || end > body.second)
                        continue;
                    const size_t stop = source.skeleton.find(';', end);
                    const std::vector<std::string> literals = literalsIn(source.code, end, stop);
                    for (const std::string& text : literals)
                        texts.emplace(text, source.file);
                    const size_t callee = skipBlanks(source.skeleton, end);
                    const std::string called = identifierAt(source.skeleton, callee);
                    if (literals.empty() && !called.empty() &&
                        nextChar(source.skeleton, callee + called.size()) == '(' && seen.insert(called).second)
                        answering.push_back(called);
                }
            }
        }
    }
}

// Every WARN, ERR, CRIT and fatal text of the product's sources.
const Texts& loggedTexts()
{
    static const Texts texts = [] {
        Texts all;
        const std::vector<Source>& sources = productSources();
        std::set<std::string> forwarders;
        for (const Source& source : sources) {
            collectLevelled(source, all, forwarders);
            collectPipelineReasons(source, all);
        }
        collectCallers(sources, forwarders, all);
        collectThrottled(sources, all);
        collectFatal(sources, all);
        return all;
    }();
    return texts;
}

std::string reference()
{
    std::string text;
    EXPECT_TRUE(zutest::readTextFile(zutest::sourceFile("docs/settings.md"), text));
    return text;
}

// Whether a line of the reference shows the text, any placeholder standing
// for each printf field. The longest fixed part picks the lines to match.
bool listed(const std::vector<std::string>& lines, const std::string& format)
{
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
    while (std::regex_search(text, m, printfField())) {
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

// A source literal as a pattern: its characters, a printf field (kField)
// standing for a value.
const int kField = -1;
typedef std::vector<int> Pattern;

// The patterns of every literal of the sources that holds a letter outside
// its printf fields (a literal of fields and punctuation alone says
// nothing), by their first character (kField for a field).
const std::map<int, std::vector<Pattern>>& literalPatterns()
{
    static const std::map<int, std::vector<Pattern>> patterns = [] {
        std::set<std::string> literals;
        for (const Source& source : productSources())
            for (const std::string& text : literalsIn(source.code, 0, source.code.size()))
                literals.insert(text);
        std::map<int, std::vector<Pattern>> all;
        for (std::string text : literals) {
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            Pattern pattern;
            bool letter = false;
            std::smatch m;
            const auto fixed = [&](const std::string& part) {
                for (char c : part) {
                    pattern.push_back(static_cast<unsigned char>(c));
                    letter = letter || isLetter(c);
                }
            };
            while (std::regex_search(text, m, printfField())) {
                fixed(m.prefix().str());
                pattern.push_back(m.str() == "%%" ? '%' : kField);
                text = m.suffix().str();
            }
            fixed(text);
            if (letter)
                all[pattern[0]].push_back(pattern);
        }
        return all;
    }();
    return patterns;
}

// The length of the reference's placeholder at position at of line (a word
// in capitals, WxH for a size or the mmm of the milliseconds), or 0.
size_t placeholderAt(const std::string& line, size_t at)
{
    const auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    if (at > 0 && wordChar(line[at - 1]))
        return 0;
    size_t end = at;
    for (const std::string special : {"WxH", "mmm"})
        if (line.compare(at, special.size(), special) == 0)
            end = at + special.size();
    if (end == at)
        while (end < line.size() && std::isupper(static_cast<unsigned char>(line[end])))
            ++end;
    if (end == at || (end < line.size() && wordChar(line[end])))
        return 0;
    return end - at;
}

// Whether the line is made of pieces: characters other than letters, the
// reference's placeholders and source literals, each field of a literal
// standing for a text that is made of pieces itself (a number, a
// placeholder, another literal).
bool madeOfLiterals(const std::string& line)
{
    const size_t n = line.size();
    // made[i][j]: the text from i to j is made of pieces; piece[i][j]: it is
    // one piece. Computed from the last start back, so that the fields of a
    // literal starting at i, which start after i, find their texts done; a
    // literal that starts with a field is tried for each end in turn.
    std::vector<std::vector<char>> made(n + 1, std::vector<char>(n + 1, 0));
    std::vector<std::vector<char>> piece = made;
    std::vector<char> at(n + 1), next(n + 1);
    // The ends that the pattern can reach from i, limit the last of them, in
    // at.
    const auto match = [&](const Pattern& pattern, size_t i, size_t limit) {
        std::fill(at.begin(), at.end(), 0);
        at[i] = 1;
        for (int token : pattern) {
            std::fill(next.begin(), next.end(), 0);
            bool any = false;
            for (size_t p = i; p < limit; ++p) {
                if (!at[p])
                    continue;
                if (token != kField) {
                    if (static_cast<unsigned char>(line[p]) == token)
                        next[p + 1] = any = true;
                    continue;
                }
                for (size_t q = p + 1; q <= limit; ++q)
                    if (made[p][q])
                        next[q] = any = true;
            }
            at.swap(next);
            if (!any)
                return;
        }
    };
    const auto bucket = [](int first) -> const std::vector<Pattern>& {
        static const std::vector<Pattern> none;
        const auto it = literalPatterns().find(first);
        return it == literalPatterns().end() ? none : it->second;
    };
    const std::vector<Pattern>& leadingField = bucket(kField);
    for (size_t i = n; i-- > 0;) {
        if (!isLetter(line[i]))
            piece[i][i + 1] = 1;
        if (const size_t length = placeholderAt(line, i))
            piece[i][i + length] = 1;
        for (const Pattern& pattern : bucket(static_cast<unsigned char>(line[i]))) {
            match(pattern, i, n);
            for (size_t j = i + 1; j <= n; ++j)
                piece[i][j] = piece[i][j] || at[j];
        }
        for (size_t j = i + 1; j <= n; ++j) {
            for (auto it = leadingField.begin(); !piece[i][j] && it != leadingField.end(); ++it) {
                match(*it, i, j);
                piece[i][j] = at[j];
            }
            bool whole = piece[i][j];
            for (size_t k = i + 1; k < j && !whole; ++k)
                whole = piece[i][k] && made[k][j];
            made[i][j] = whole;
        }
    }
    return n > 0 && made[0][n];
}

TEST(LogReference, EveryWarningErrorAndFatalTextIsInTheSettingsReference)
{
    const std::string text = reference();
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    const Texts& texts = loggedTexts();

    // The collector finds each kind of text it is meant to find: log calls at
    // each level, the pipeline's reasons, a text handed to a throttle, one
    // forwarded to it and a throttle's count line, one handed to a function
    // that logs it, the shared start-up's and a pass's fatal texts, one of
    // them answered through another function.
    for (const char* known :
         {"Line (line) has two equal points: no object can cross it.", "Invalid Sensitivity",
          "Client quiet for %u s gave way to a new connection (all slots held)", "Reading from client: %s",
          "Clients that gave way, left out of the log: %u", "Unable to parse resolution, exiting ...",
          "No asset removed zones defined, stopping.", "Unable to error parsing zone xml, stopping.",
          "Zones (zones) hold no polygon: read as no zones."})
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

TEST(LogReference, EveryLineTheSettingsReferenceListsIsInTheSources)
{
    // A line changed in one word, or that no source has, is not made of
    // literals.
    EXPECT_FALSE(madeOfLiterals("Listens on port P"));
    EXPECT_FALSE(madeOfLiterals("Unable to fathom the settings, stopping."));

    const std::vector<zutest::MarkdownRow> rows = zutest::tablesHeaded(reference(), "log line");
    size_t checked = 0;
    for (const zutest::MarkdownRow& row : rows) {
        ASSERT_FALSE(row.empty());
        for (const std::string& line : zutest::codeSpans(row[0])) {
            EXPECT_TRUE(madeOfLiterals(line)) << "docs/settings.md lists `" << line << "`, which no source logs";
            ++checked;
        }
    }
    EXPECT_GT(checked, 0u) << "no log table found";
}

}  // namespace
