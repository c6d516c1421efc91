#include "zutl_Url.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

namespace {

using zutl::String;
using zutl::url;

struct ParseCase {
    const char* text;
    const char* scheme;
    const char* user;
    const char* password;
    const char* host;
    int port;
    const char* path;
    std::map<std::string, std::string> parameters;
    const char* printed;
};

std::map<std::string, std::string> plain(const zusl::StringMap<String>& m)
{
    std::map<std::string, std::string> out;
    for (const auto& e : m)
        out[e.first] = e.second;
    return out;
}

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.text; }

class UrlParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(UrlParseTest, ParsesPartsAndPrintsThem)
{
    const ParseCase& c = GetParam();
    const url u(String(c.text));
    EXPECT_EQ(c.scheme, u.scheme);
    EXPECT_EQ(c.user, u.user);
    EXPECT_EQ(c.password, u.password);
    EXPECT_EQ(c.host, u.host);
    EXPECT_EQ(c.port, u.port.getValue());
    EXPECT_EQ(c.path, u.path);
    EXPECT_EQ(c.parameters, plain(u.parameters));
    EXPECT_EQ(c.printed, static_cast<String>(u));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UrlParseTest,
    ::testing::Values(
        ParseCase{"dvc://host:8080/a/b?x=1&y=two+words",
                  "dvc",
                  "",
                  "",
                  "host",
                  8080,
                  "a/b",
                  {{"x", "1"}, {"y", "two words"}},
                  "dvc://host:8080/a/b?x=1&y=two words"},
        ParseCase{"dvc://name:word@host/p", "dvc", "name", "word", "host", -1, "p", {}, "dvc://name:word@host/p"},
        ParseCase{"dvc://name@host:81", "dvc", "name", "", "host", 81, "", {}, "dvc://name@host:81"},
        ParseCase{"dvc://name@host:81:82/p", "dvc", "name", "", "host", 81, "p", {}, "dvc://name@host:81/p"},
        ParseCase{"dvc://host/", "dvc", "", "", "host", -1, "", {}, "dvc://host"},
        ParseCase{"dvc://host:", "dvc", "", "", "host", 0, "", {}, "dvc://host:0"},
        ParseCase{"dvc://host:x9", "dvc", "", "", "host", 0, "", {}, "dvc://host:0"},
        ParseCase{"dvc://host:99999999999", "dvc", "", "", "host", 2147483647, "", {}, "dvc://host:2147483647"},
        ParseCase{"host:8080", "", "", "", "", -1, "", {}, ""}, ParseCase{"dvc:host", "", "", "", "", -1, "", {}, ""},
        ParseCase{"dvc:", "", "", "", "", -1, "", {}, ""}, ParseCase{"", "", "", "", "", -1, "", {}, ""},
        ParseCase{"/path?x=1", "", "", "", "", -1, "path", {{"x", "1"}}, "/path?x=1"},
        ParseCase{"/path?t=12:30", "", "", "", "", -1, "", {}, ""},
        ParseCase{"//host:8080/x", "", "", "", "", -1, "", {}, ""},
        ParseCase{"?a=1&a=2&b&=3", "", "", "", "", -1, "", {{"a", "2"}, {"", "3"}}, "?=3&a=2"},
        ParseCase{"?v=a+&w=a+b&x=%2B&y=%zz",
                  "",
                  "",
                  "",
                  "",
                  -1,
                  "",
                  {{"v", "a+"}, {"w", "a b"}, {"x", "+"}, {"y", std::string(1, '\0')}},
                  "?v=a%2B&w=a b&x=%2B&y=%00"},
        ParseCase{"//host/settings.html?success=false",
                  "",
                  "",
                  "",
                  "host",
                  -1,
                  "settings.html",
                  {{"success", "false"}},
                  "//host/settings.html?success=false"},
        ParseCase{"s%3Ax://h%40st/a%3Fb#frag", "s:x", "", "", "h@st", -1, "a?b#frag", {}, "s%3Ax://h%40st/a%3Fb#frag"}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return "Case" + std::to_string(info.index); });

TEST(UrlTest, SettingAParameterRebuildsTheReferer)
{
    url u(String("//host/settings.html?success=false"));
    u.parameters["success"] = "true";
    EXPECT_EQ("//host/settings.html?success=true", static_cast<String>(u));
}

TEST(UrlTest, ControlBytesPrintAsTwoDigitEscapesAndParseBack)
{
    url u;
    u.scheme = "dvc";
    u.host = "ho\rst";
    u.path = "a\nb";
    u.parameters["k\r\n"] = String("v\r\nSet-Cookie: x") + String(1, '\x7F') + String(1, '\x01') + "A";
    const String text = u;
    EXPECT_EQ("dvc://ho%0Dst/a%0Ab?k%0D%0A=v%0D%0ASet-Cookie: x%7F%01A", text);
    for (char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        EXPECT_TRUE(b >= 0x20 && b != 0x7F) << static_cast<int>(b);
    }
    const url back(text);
    EXPECT_EQ(u.host, back.host);
    EXPECT_EQ(u.path, back.path);
    EXPECT_EQ(u.parameters, back.parameters);
    EXPECT_EQ(text, static_cast<String>(back));
}

TEST(UrlTest, DecodeEdgeCases)
{
    struct Case {
        const char* text;
        bool plus;
        std::string decoded;
    };
    const Case cases[] = {
        {"%41", false, "A"},
        {"100%", false, "100%"},
        {"%4", false, "%4"},
        {"a+", true, "a+"},  // fewer than 3 characters: unchanged
        {"a+b", true, "a b"},
        {"a+b", false, "a+b"},
        {"%2B+", true, "+ "},
        {"%zz", false, std::string(1, '\0')},
        {"%4z", false, "\x04"},
        {"x%0D%0Ay", false, "x\r\ny"},
        {"%%41", false, std::string(1, '\0') + "1"},
        {"ab%4", false, "ab%4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.decoded, url::decode(c.text, c.plus)) << c.text;
}

TEST(UrlTest, EncodeEscapesReservedPercentAndControlBytes)
{
    EXPECT_EQ("a%3Ab/c", url::encode("a:b/c", ":"));
    EXPECT_EQ("50%25", url::encode("50%", "@:/"));
    EXPECT_EQ("50%25", url::encode("50%", ""));
    EXPECT_EQ("a%0AB", url::encode("a\nB", ""));  // never "%AB"
    EXPECT_EQ("%00%1F%7F \xC3\xA9", url::encode(String(std::string("\0\x1F\x7F \xC3\xA9", 6)), ""));
    EXPECT_EQ("x", url::encode("x", nullptr));
}

TEST(UrlTest, QueryJoinsEncodedPairsInKeyOrder)
{
    url u;
    EXPECT_EQ("", u.query());
    u.parameters["b"] = "1&2";
    u.parameters["a=+"] = "x+y";
    EXPECT_EQ("a%3D%2B=x%2By&b=1%262", u.query());
}

TEST(UrlTest, CopiesAreIndependent)
{
    url a(String("dvc://u:p@h:1/x?k=v"));
    url b(a);
    b.parameters["k"] = "w";
    b.host = "other";
    EXPECT_EQ("v", a.parameters["k"]);
    EXPECT_EQ("h", a.host);
    a = b;
    EXPECT_EQ("other", a.host);
    const url& same = a;
    a = same;
    EXPECT_EQ("other", a.host);
}

}  // namespace
