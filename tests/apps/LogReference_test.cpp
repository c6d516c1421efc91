// The settings reference and the sources agree on the lines the programs log
// and on their levels, both ways, so that a text or a level changed on one
// side only fails.
//
// Sources to reference. The sources are read as tokens (comments and
// #include lines left out, adjacent literals joined). A text is a string
// literal or, where a piece of code holds none, the literal of a constant it
// names. The WARN, ERR and CRIT texts are collected by rules, never from a
// list of texts:
// - a log call (a level before another argument): its texts at that level;
//   one without a text that hands on a parameter makes its function a
//   forwarder, whose calls' texts are logged at that level;
// - a ThrottledLog member logs at the level it is built with: its log calls'
//   texts and its count line (the text it is built with, then the count);
// - at ERR, the programs' fatal texts: those handed to a function named after
//   "fatal", those a program pass's readGeometry or configure answers,
//   directly or through the function whose answer it returns, and those
//   answered in the start-up's steps without the camera (Common/Start); and
//   the pipeline's reasons for a refused frame or parameter set with the line
//   it makes of them (its function fail).
// Each must be listed at its level, its printf fields standing for any
// placeholder (`Port N is out of range` for "Port %u is out of range").
//
// Reference to sources. The reference lists a line as a code span: in the
// first column of a log table (first header cell "log line") at the last
// level word before it in its cell, else at the header's ("log line (ERR)");
// elsewhere right after a level word (WARN `...`). Each span of a log table's
// first column must be made of the sources' literals, each literal's printf
// fields standing for any text so made, of the reference's placeholders
// (words in capitals, WxH, HH:MM:SS.mmm) and of characters other than
// letters. A span that opens its cell, or follows such a span after nothing
// but commas, "then", "or" and level words, is a line of its own (the others
// are a placeholder's values): at WARN, ERR or CRIT it holds a text logged at
// its level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "zu_markdown.h"
#include "zu_program_home.h"
#include "zu_test_support.h"

namespace {

namespace fs = std::filesystem;

typedef std::pair<std::string, std::string> Text;  // a text and its level: WARN, ERR or CRIT
typedef std::map<Text, std::string> Logged;        // each with a file that logs it

// Texts the programs never log, with the reason.
const std::map<Text, const char*> kNeverLogged = {
    {{"Not initialized", "ERR"}, "the frame loop always runs after the camera started"},
    {{"Unable to set classification model:  %s", "ERR"}, "the programs hand classifier models over by file name"},
    {{"Training data full (%u samples): further samples are dropped", "WARN"},
     "the programs never collect training data"},
    {{"No wait time is set: idle objects are not evaluated.", "WARN"}, "no program builds the idle-object rule"},
};

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

struct Token {
    std::string text;  // a word, one other character, or a literal's contents with its escapes read
    bool literal;
};
typedef std::vector<Token> Tokens;

struct Source {
    std::string file;  // relative to the top folder
    Tokens tokens;
};

Source readSource(const std::string& code, const std::string& file)
{
    Source source{file, {}};
    Tokens& tokens = source.tokens;
    bool joins = false;  // a literal next continues the last token
    for (size_t i = 0; i < code.size();) {
        const char c = code[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (code.compare(i, 2, "//") == 0 || code.compare(i, 8, "#include") == 0) {
            i = std::min(code.find('\n', i), code.size());
        } else if (code.compare(i, 2, "/*") == 0) {
            i = std::min(code.find("*/", i + 2), code.size() - 2) + 2;
        } else if (c == '"' || c == '\'') {
            std::string text;
            for (++i; i < code.size() && code[i] != c; ++i) {
                const char e = code[i] == '\\' && i + 1 < code.size() ? code[++i] : '\0';
                text += e == '\0' ? code[i] : (e == 'n' ? '\n' : (e == 't' ? '\t' : e));
            }
            ++i;
            if (c == '"' && joins)
                tokens.back().text += text;
            else
                tokens.push_back(c == '"' ? Token{text, true} : Token{"'", false});
            joins = c == '"';
        } else {
            size_t end = i + 1;
            while (isWordChar(c) && end < code.size() && isWordChar(code[end]))
                ++end;
            tokens.push_back({code.substr(i, end - i), false});
            joins = false;
            i = end;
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

bool is(const Tokens& t, size_t i, const std::string& text)
{
    return i < t.size() && !t[i].literal && t[i].text == text;
}
bool isWord(const Tokens& t, size_t i) { return i < t.size() && !t[i].literal && isWordChar(t[i].text[0]); }
// Whether token i is one of the characters.
bool isOneOf(const Tokens& t, size_t i, const char* chars)
{
    return i < t.size() && !t[i].literal && t[i].text.size() == 1 && std::strchr(chars, t[i].text[0]) != nullptr;
}
// 1 for an opening bracket, -1 for a closing one, else 0.
int bracket(const Tokens& t, size_t i) { return isOneOf(t, i, "([{") - isOneOf(t, i, ")]}"); }

// Walking from position from forward (step 1) or back (step -1): the first
// bracket that closes (opens) one that lies beyond from; the end when none.
size_t unmatched(const Tokens& t, size_t from, int step)
{
    int depth = 0;
    for (size_t i = from; i < t.size(); i += static_cast<size_t>(step))  // back beyond 0 wraps past the end
        if ((depth += bracket(t, i) * step) < 0)
            return i;
    return t.size();
}

size_t matching(const Tokens& t, size_t open) { return unmatched(t, open + 1, 1); }

// The end of the call or definition whose parenthesis opens at open: the
// closing parenthesis, or a definition's closing brace.
size_t extentOf(const Tokens& t, size_t open)
{
    const size_t close = matching(t, open);
    size_t next = close + 1;
    while (isWord(t, next))  // qualifiers
        ++next;
    return is(t, next, "{") ? matching(t, next) : close;
}

// The parameter list's opening parenthesis of the named function whose body
// holds position at (lambdas, control statements, classes and namespaces
// passed over); npos outside one.
size_t enclosingFunction(const Tokens& t, size_t at)
{
    static const std::set<std::string> control = {"if", "for", "while", "switch", "catch"};
    for (size_t i = unmatched(t, at, -1); i < t.size(); i = unmatched(t, i - 1, -1)) {
        size_t close = i;
        while (isWord(t, close - 1))  // qualifiers
            --close;
        const size_t open = is(t, i, "{") && is(t, close - 1, ")") ? unmatched(t, close - 2, -1) : t.size();
        if (open < t.size() && isWord(t, open - 1) && control.count(t[open - 1].text) == 0)
            return open;
    }
    return std::string::npos;
}

// Whether a word of tokens [from, to) names a text parameter (a char
// pointer or array, a String or a string) of the function whose parameter
// list opens at open; a logger handed on with a text of its own forwards
// nothing.
bool handsOnParameter(const Tokens& t, size_t open, size_t from, size_t to)
{
    size_t declared = open + 1;  // where the parameter's declaration begins
    for (size_t p = open + 1; p < matching(t, open); ++p) {
        if (is(t, p, ","))
            declared = p + 1;
        if (!isWord(t, p) || !(is(t, p + 1, ",") || is(t, p + 1, ")") || is(t, p + 1, "=")))
            continue;
        bool text = false;
        for (size_t d = declared; d < p; ++d)
            text = text || is(t, d, "char") || is(t, d, "String") || is(t, d, "string");
        for (size_t i = from; text && i < to; ++i)
            if (is(t, i, t[p].text))
                return true;
    }
    return false;
}

// Every WARN, ERR and CRIT text of the sources, by the rules above.
Logged loggedTexts(const std::vector<Source>& sources)
{
    // Constants defined with a literal ("const char* const kName = "...";",
    // "const char kName[] = ...", "const zutl::String kName("...")"), by
    // name: the file and the text; and the ThrottledLog members.
    std::multimap<std::string, Text> constants;
    std::set<std::string> throttles;
    for (const Source& s : sources) {
        const Tokens& t = s.tokens;
        for (size_t i = 1; i + 3 < t.size(); ++i) {
            if (is(t, i - 1, "ThrottledLog") && isWord(t, i) && is(t, i + 1, ";"))
                throttles.insert(t[i].text);
            const size_t v = is(t, i + 1, "[") && is(t, i + 2, "]") ? i + 3 : i + 1;
            if (!isWord(t, i) || !(isWord(t, i - 1) || is(t, i - 1, "*")) || !isOneOf(t, v, "=({") ||
                v + 1 >= t.size() || !t[v + 1].literal || !isOneOf(t, v + 2, ";)},"))
                continue;
            for (size_t b = i; b-- > 0 && !isOneOf(t, b, ";{}");) {
                if (is(t, b, "const") || is(t, b, "constexpr")) {
                    constants.emplace(t[i].text, Text(s.file, t[v + 1].text));
                    break;
                }
            }
        }
    }

    Logged logged;
    // Adds the texts of tokens [from, to) at the level; answers them.
    const auto add = [&](const Source& s, size_t from, size_t to, const std::string& level) {
        std::vector<std::string> texts;
        for (size_t i = from; i < to; ++i)
            if (s.tokens[i].literal)
                texts.push_back(s.tokens[i].text);
        for (size_t i = from; i < to && texts.empty(); ++i) {
            const auto named = constants.equal_range(s.tokens[i].text);
            for (auto it = named.first; it != named.second; ++it)
                if (it->second.first == s.file || fs::path(it->second.first).extension() == ".h")
                    texts.push_back(it->second.second);
        }
        for (const std::string& text : texts)
            logged.emplace(Text(text, level), s.file);
        return texts;
    };
    std::deque<Text> forwarders;  // function, level
    std::set<Text> seen;
    // A log call's texts; one without a text that hands on a parameter makes
    // its function a forwarder.
    const auto logCall = [&](const Source& s, size_t from, size_t to, const std::string& level) {
        const std::vector<std::string> texts = add(s, from, to, level);
        const size_t open = texts.empty() ? enclosingFunction(s.tokens, from) : std::string::npos;
        if (open != std::string::npos && handsOnParameter(s.tokens, open, from, to) &&
            seen.emplace(s.tokens[open - 1].text, level).second)
            forwarders.emplace_back(s.tokens[open - 1].text, level);
        return texts;
    };
    std::deque<std::string> answering = {"readGeometry", "configure"};
    std::set<std::string> asked(answering.begin(), answering.end());
    // The texts of the return statements of tokens [from, to) at ERR; one
    // without a text that returns a call's answer: the called function's.
    const auto answers = [&](const Source& s, size_t from, size_t to) {
        const Tokens& t = s.tokens;
        for (size_t r = from; r < to; ++r) {
            if (!is(t, r, "return"))
                continue;
            size_t end = r;
            while (end < t.size() && !is(t, end, ";"))
                ++end;
            if (add(s, r + 1, end, "ERR").empty() && isWord(t, r + 1) && is(t, r + 2, "(") &&
                asked.insert(t[r + 1].text).second)
                answering.push_back(t[r + 1].text);
        }
    };

    static const std::set<std::string> levels = {"LOG_WARN", "LOG_ERR", "LOG_CRIT"};
    std::map<std::string, std::string> throttleLevels;
    for (const Source& s : sources) {
        const Tokens& t = s.tokens;
        if (s.file.compare(0, 13, "Common/Start/") == 0)
            answers(s, 0, t.size());
        for (size_t i = 1; i < t.size(); ++i) {
            if (isWord(t, i) && is(t, i + 1, "(")) {
                std::string name = t[i].text;
                for (char& c : name)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (name.find("fatal") != std::string::npos)
                    add(s, i + 2, matching(t, i + 1), "ERR");
                if (s.file == "Common/SimpleTracker.cpp" && name == "fail")
                    add(s, i + 2, extentOf(t, i + 1), "ERR");
            }
            size_t b = i;  // where the level's name begins, scope included
            while (b >= 3 && is(t, b - 1, ":") && is(t, b - 2, ":") && isWord(t, b - 3))
                b -= 3;
            if (levels.count(t[i].text) == 0 || t[i].literal || !is(t, i + 1, ",") || !isOneOf(t, b - 1, "(,"))
                continue;
            const std::string level = t[i].text.substr(4);
            const std::vector<std::string> texts = logCall(s, i + 2, unmatched(t, i, 1), level);
            if (b >= 2 && is(t, b - 1, "(") && throttles.count(t[b - 2].text) != 0) {
                throttleLevels[t[b - 2].text] = level;
                for (const std::string& text : texts)
                    logged.emplace(Text(text + "%u", level), s.file);
            }
        }
    }
    for (const Source& s : sources) {
        const Tokens& t = s.tokens;
        for (size_t i = 0; i + 3 < t.size(); ++i)
            if (throttles.count(t[i].text) != 0 && is(t, i + 1, ".") && is(t, i + 2, "log") && is(t, i + 3, "("))
                logCall(s, i + 4, matching(t, i + 3), throttleLevels[t[i].text]);
    }
    // Both lists grow as they are worked through.
    while (!answering.empty() || !forwarders.empty()) {
        const bool answer = !answering.empty();
        const Text called = answer ? Text(answering.front(), "ERR") : forwarders.front();
        if (answer)
            answering.pop_front();
        else
            forwarders.pop_front();
        for (const Source& s : sources) {
            const Tokens& t = s.tokens;
            for (size_t i = 0; i + 1 < t.size(); ++i) {
                if (!is(t, i, called.first) || !is(t, i + 1, "("))
                    continue;
                if (answer)
                    answers(s, i + 1, extentOf(t, i + 1));
                else
                    logCall(s, i + 2, matching(t, i + 1), called.second);
            }
        }
    }
    return logged;
}

const Logged& productTexts()
{
    static const Logged logged = loggedTexts(productSources());
    return logged;
}

const std::regex& printfField()
{
    static const std::regex field("%[-+ #0]*[0-9*]*(\\.[0-9*]+)?(hh|h|ll|l|j|z|t|L)?[diouxXeEfFgGaAcsp%]");
    return field;
}

// The text as a pattern of the reference: its printf fields stand for any
// text, a trailing line end for none.
const std::regex& patternOf(const std::string& format)
{
    static std::map<std::string, std::regex> patterns;
    const auto known = patterns.find(format);
    if (known != patterns.end())
        return known->second;
    static const std::regex special("[.^$|()\\[\\]{}*+?\\\\]");
    std::string text = format.substr(0, format.find_last_not_of('\n') + 1);
    std::string body;
    std::smatch m;
    for (; std::regex_search(text, m, printfField()); text = m.suffix().str())
        body += std::regex_replace(m.prefix().str(), special, "\\$&") + (m.str() == "%%" ? "%" : ".+");
    return patterns.emplace(format, std::regex(body + std::regex_replace(text, special, "\\$&"))).first->second;
}

// A code span of the reference with its level (empty when none is given),
// whether it is in the first column of a log table and whether it is a line
// of its own there.
struct Listing {
    std::string text;
    std::string level;
    bool inTable;
    bool line;
};

std::vector<Listing> listings()
{
    std::string doc;
    EXPECT_TRUE(zutest::readTextFile(zutest::sourceFile("docs/settings.md"), doc));
    static const std::regex levelWord("\\b(INFO|WARN|ERR|CRIT)\\b");
    static const std::regex separators("(\\s|,|then|or|INFO|WARN|ERR|CRIT)*");
    static const std::regex marked("\\b(INFO|WARN|ERR|CRIT) `([^`]+)`");
    // The last level word of the text, else the level.
    const auto lastLevel = [](const std::string& text, std::string level) {
        for (std::sregex_iterator it(text.begin(), text.end(), levelWord), end; it != end; ++it)
            level = it->str();
        return level;
    };
    std::vector<Listing> all;
    std::istringstream in(doc);
    std::string line, tableLevel;
    int row = 0;  // of the current table; 0 outside one
    bool logTable = false;
    while (std::getline(in, line)) {
        row = !line.empty() && line[0] == '|' ? row + 1 : 0;
        std::string rest = line;
        const zutest::MarkdownRow cells = zutest::markdownCells(line);
        const std::string first = cells.empty() ? std::string() : cells[0];
        if (row == 1) {
            logTable = first.compare(0, 8, "log line") == 0;
            tableLevel = lastLevel(first, "");
        } else if (row > 2 && logTable) {
            std::string level = tableLevel;
            bool own = true;
            for (size_t from = 0, open = first.find('`'); open != std::string::npos;) {
                const size_t close = first.find('`', open + 1);
                const std::string before = first.substr(from, open - from);
                level = lastLevel(before, level);
                own = own && std::regex_match(before, separators);
                all.push_back({first.substr(open + 1, close - open - 1), level, true, own});
                from = close + 1;
                open = close == std::string::npos ? close : first.find('`', from);
            }
            rest = line.substr(line.find('|', 1));
        }
        for (std::sregex_iterator it(rest.begin(), rest.end(), marked), end; it != end; ++it)
            all.push_back({(*it)[2], (*it)[1], false, false});
    }
    return all;
}

// Whether a listing shows the text at its level.
bool shows(const Listing& listing, const Text& text)
{
    return listing.level == text.second && std::regex_search(listing.text, patternOf(text.first));
}

// A source literal as a pattern: its characters, a printf field (kField)
// standing for a value; by their first character.
const int kField = -1;
typedef std::vector<int> Pattern;

// The patterns of the sources' literals, without a line end, without fields
// at either end (a text made of pieces around a literal's fixed part is made
// of pieces as well) and only those that hold a letter (fields and
// punctuation alone say nothing); by their first character.
const std::map<int, std::vector<Pattern>>& literalPatterns()
{
    static const std::map<int, std::vector<Pattern>> patterns = [] {
        std::set<std::string> literals;
        for (const Source& source : productSources())
            for (const Token& token : source.tokens)
                if (token.literal)
                    literals.insert(token.text);
        std::map<int, std::vector<Pattern>> all;
        for (const std::string& literal : literals) {
            std::string text = literal.substr(0, literal.find_last_not_of('\n') + 1);
            Pattern pattern;
            std::smatch m;
            for (; std::regex_search(text, m, printfField()); text = m.suffix().str()) {
                for (char c : m.prefix().str())
                    pattern.push_back(static_cast<unsigned char>(c));
                pattern.push_back(m.str() == "%%" ? '%' : kField);
            }
            for (char c : text)
                pattern.push_back(static_cast<unsigned char>(c));
            while (!pattern.empty() && pattern.back() == kField)
                pattern.pop_back();
            while (!pattern.empty() && pattern.front() == kField)
                pattern.erase(pattern.begin());
            if (std::any_of(pattern.begin(), pattern.end(),
                            [](int c) { return c > 0 && isLetter(static_cast<char>(c)); }))
                all[pattern[0]].push_back(pattern);
        }
        return all;
    }();
    return patterns;
}

// The length of the reference's placeholder at position at of the line (a
// word in capitals, WxH for a size or the mmm of the milliseconds), or 0.
size_t placeholderAt(const std::string& line, size_t at)
{
    static const std::regex placeholder("(WxH|mmm|[A-Z]+)(?![A-Za-z0-9])");
    std::smatch m;
    if ((at > 0 && std::isalnum(static_cast<unsigned char>(line[at - 1]))) ||
        !std::regex_search(line.begin() + static_cast<std::ptrdiff_t>(at), line.end(), m, placeholder,
                           std::regex_constants::match_continuous))
        return 0;
    return static_cast<size_t>(m.length(0));
}

// Whether the line is made of pieces: characters other than letters, the
// reference's placeholders and source literals, each field of a literal
// standing for a text made of pieces itself.
bool madeOfLiterals(const std::string& line)
{
    const size_t n = line.size();
    // made[i][j]: the text from i to j is made of pieces; worked out from
    // the last start back, so that the fields of a literal starting at i,
    // which start after i, find their texts done.
    std::vector<std::vector<char>> made(n + 1, std::vector<char>(n + 1, 0));
    for (size_t i = n; i-- > 0;) {
        std::vector<char> ends(n + 1, 0);  // of the pieces that start at i
        ends[i + 1] = !isLetter(line[i]);
        ends[i + placeholderAt(line, i)] = 1;
        const auto bucket = literalPatterns().find(static_cast<unsigned char>(line[i]));
        for (size_t k = 0; bucket != literalPatterns().end() && k < bucket->second.size(); ++k) {
            // Where the pattern's tokens so far can end; the last entry: anywhere.
            std::vector<char> at(n + 2, 0), next(n + 2);
            at[i] = at[n + 1] = 1;
            for (auto c = bucket->second[k].begin(); c != bucket->second[k].end() && at[n + 1]; ++c) {
                std::fill(next.begin(), next.end(), 0);
                for (size_t p = i; p < n; ++p) {
                    if (at[p] && *c != kField)
                        next[n + 1] |= next[p + 1] |= line[p] == static_cast<char>(*c);
                    for (size_t q = p + 1; at[p] && *c == kField && q <= n; ++q)
                        next[n + 1] |= next[q] |= made[p][q];
                }
                at.swap(next);
            }
            for (size_t j = i + 1; j <= n; ++j)
                ends[j] |= at[j];
        }
        for (size_t j = i + 1; j <= n; ++j)
            for (size_t k = i + 1; k <= j && !made[i][j]; ++k)
                made[i][j] = ends[k] && (k == j || made[k][j]);
    }
    return n > 0 && made[0][n];
}

TEST(LogReference, CollectsTextsOfConstantsAndOfFunctionsThatHandTheirParameterOn)
{
    const char* const fixture = R"(
        const char* const kPointer = "Held in a pointer";
        static const char kArray[] = "Held in an array";
        void warn(zutl::Logger& logger, const char* text) { logger.log(zutl::LOG_WARN, zutl::String(text)); }
        void report(const char* name) { const char* last = lastLine(); log(zutl::LOG_ERR, last); }
        void pass(const char* name, zutl::Logger& logger) { warn(logger, lastLine()); }
        void run(zutl::Logger& logger)
        {
            logger.log(zutl::LOG_ERR, kPointer);
            warn(logger, kArray);
            warn(logger, "Handed to a forwarder");
            report("Not logged");
            pass("Not logged either", logger);
        }
    )";
    const Logged expected = {{{"Held in a pointer", "ERR"}, "f.cpp"},
                             {{"Held in an array", "WARN"}, "f.cpp"},
                             {{"Handed to a forwarder", "WARN"}, "f.cpp"}};
    EXPECT_EQ(expected, loggedTexts({readSource(fixture, "f.cpp")}));
}

TEST(LogReference, EveryWarningErrorAndFatalTextIsInTheSettingsReferenceAtItsLevel)
{
    const std::vector<Listing> all = listings();
    const Logged& logged = productTexts();

    // The collector finds each kind of text it is meant to find: log calls at
    // each level, the pipeline's reasons and its line, a text handed to a
    // throttle, one forwarded to it and a throttle's count line, one handed
    // to a function that logs it, the shared start-up's and a pass's fatal
    // texts, one of them answered through another function.
    for (const Text& known :
         std::vector<Text>{{"Line (line) has two equal points: no object can cross it.", "WARN"},
                           {"Invalid Sensitivity", "ERR"},
                           {"%s: SimpleTracker (%d)", "ERR"},
                           {"Client quiet for %u s gave way to a new connection (all slots held)", "WARN"},
                           {"Reading from client: %s", "ERR"},
                           {"Clients that gave way, left out of the log: %u", "WARN"},
                           {"Zones (zones) hold no polygon: read as no zones.", "WARN"},
                           {"Unable to parse resolution, exiting ...", "ERR"},
                           {"No asset removed zones defined, stopping.", "ERR"},
                           {"Unable to error parsing zone xml, stopping.", "ERR"}})
        EXPECT_EQ(1u, logged.count(known)) << known.first;
    // A text listed at another level is not listed.
    EXPECT_TRUE(shows({"Port P is busy: trying again", "WARN", true, true}, {"Port %u is busy: trying again", "WARN"}));
    EXPECT_FALSE(shows({"Port P is busy: trying again", "ERR", true, true}, {"Port %u is busy: trying again", "WARN"}));

    for (const auto& never : kNeverLogged)
        EXPECT_EQ(1u, logged.count(never.first)) << "no longer in the sources: " << never.first.first;
    for (const auto& entry : logged) {
        const auto at = [&](const Listing& listing) { return shows(listing, entry.first); };
        EXPECT_TRUE(kNeverLogged.count(entry.first) != 0 || std::any_of(all.begin(), all.end(), at))
            << "docs/settings.md does not list " << entry.first.second << " \"" << entry.first.first << "\" ("
            << entry.second << ")";
    }
}

TEST(LogReference, EveryLineTheSettingsReferenceListsIsInTheSourcesAtItsLevel)
{
    // A line changed in one word, or that no source has, is not made of
    // literals.
    EXPECT_FALSE(madeOfLiterals("Listens on port P"));
    EXPECT_FALSE(madeOfLiterals("Unable to fathom the settings, stopping."));

    size_t lines = 0;
    for (const Listing& listing : listings()) {
        if (!listing.inTable)
            continue;
        EXPECT_TRUE(madeOfLiterals(listing.text))
            << "docs/settings.md lists `" << listing.text << "`, which no source logs";
        const auto shown = [&](const std::pair<const Text, std::string>& entry) { return shows(listing, entry.first); };
        if (listing.line && std::regex_match(listing.level, std::regex("WARN|ERR|CRIT"))) {
            EXPECT_TRUE(std::any_of(productTexts().begin(), productTexts().end(), shown))
                << "docs/settings.md lists " << listing.level << " `" << listing.text << "`, which no source logs at "
                << listing.level;
        }
        lines += listing.line;
    }
    EXPECT_GT(lines, 0u) << "no log table found";
}

}  // namespace
