// applyConfig's redirect target: the referring page as it was sent, with
// only its "success" parameter set, and nothing that could break the header.
#include <gtest/gtest.h>

#include <string>

#include "cgiRedirect.h"

namespace {

TEST(CgiRedirectTest, KeepsThePageAsSentAndSetsOnlySuccess)
{
    struct Case {
        const char* why;
        std::string referrer;
        std::string target;
    };
    // Worked examples: the first "success" is replaced in place and later ones are dropped. A name
    // that decodes to success, such as "succes%73", counts as success, while "Success" and
    // "success+" do not. A missing parameter is appended after the query and before any fragment.
    // Empty pieces are removed. Other escapes are kept byte for byte. CR, LF, blanks, tab, DEL and
    // bytes above 0x7E are percent-encoded with upper-case hex.
    const Case cases[] = {
        {"no referrer", "", "?success=restarted"},
        {"no query", "http://cam/setup.html", "http://cam/setup.html?success=restarted"},
        {"empty query", "http://cam/setup.html?", "http://cam/setup.html?success=restarted"},
        {"only separators", "http://cam/s.html?&&", "http://cam/s.html?success=restarted"},
        {"success last", "http://cam/s.html?tab=2&success=false", "http://cam/s.html?tab=2&success=restarted"},
        {"success first", "http://cam/s.html?success=false&tab=2", "http://cam/s.html?success=restarted&tab=2"},
        {"success twice", "http://cam/s.html?success=a&tab=2&success=b", "http://cam/s.html?success=restarted&tab=2"},
        {"success without =", "http://cam/s.html?x=1&success", "http://cam/s.html?x=1&success=restarted"},
        {"success escaped", "http://cam/s.html?succes%73=false&t=1", "http://cam/s.html?success=restarted&t=1"},
        {"success with an empty value", "http://cam/s.html?success=", "http://cam/s.html?success=restarted"},
        {"other names", "http://cam/s.html?Success=1&successes=2&xsuccess=3&a=success&success+=4",
         "http://cam/s.html?Success=1&successes=2&xsuccess=3&a=success&success+=4&success=restarted"},
        {"order and a bare name",
         "http://cam/s.html?b=2&flag&a=1&x=", "http://cam/s.html?b=2&flag&a=1&x=&success=restarted"},
        {"escapes byte for byte", "http://cam/s.html?x=%3D&y=%2b&z=a+b&q=%23top&e=%GG&p=%",
         "http://cam/s.html?x=%3D&y=%2b&z=a+b&q=%23top&e=%GG&p=%&success=restarted"},
        {"empty pieces", "http://cam/s.html?&a=1&&b=2&", "http://cam/s.html?a=1&b=2&success=restarted"},
        {"a = in a value", "http://cam/s.html?a=b=c", "http://cam/s.html?a=b=c&success=restarted"},
        {"fragment", "http://cam/s.html#tab2", "http://cam/s.html?success=restarted#tab2"},
        {"query and fragment", "http://cam/s.html?a=1#top", "http://cam/s.html?a=1&success=restarted#top"},
        {"a ? in the fragment", "http://cam/s.html#x?success=1", "http://cam/s.html?success=restarted#x?success=1"},
        {"path, port and user as sent", "http://u:p@cam:8080/a%2Fb/%3F.html?x=1",
         "http://u:p@cam:8080/a%2Fb/%3F.html?x=1&success=restarted"},
        {"a second ? in the query", "http://cam/s.html?a=?&success=1", "http://cam/s.html?a=?&success=restarted"},
        // Bytes that a header or a URL cannot carry as they are.
        {"CR LF", "http://cam/p.html?x=a\r\nSet-Cookie: y=1",
         "http://cam/p.html?x=a%0D%0ASet-Cookie:%20y=1&success=restarted"},
        {"blanks", "http://cam/a b.html?x=a b#c d", "http://cam/a%20b.html?x=a%20b&success=restarted#c%20d"},
        {"tab, DEL and non-ASCII", "http://cam/p.html?x=\t\x7F\xC3\xA9\x01",
         "http://cam/p.html?x=%09%7F%C3%A9%01&success=restarted"},
    };
    // The `why` label names the failing case, since several referrers look alike.
    for (const Case& c : cases)
        EXPECT_EQ(c.target, cgi::redirectTarget(c.referrer, "restarted")) << c.why;
}

// Whatever byte stands wherever in the referrer, the target is visible
// ASCII only: no CR, LF or other byte can end the header line or add one.
TEST(CgiRedirectTest, NoByteOfTheReferrerBreaksTheHeader)
{
    // Each template marks one place with '@': the whole referrer, the path, a parameter name, a
    // value, right after "success", the fragment and the host part.
    const std::string templates[] = {"@",
                                     "http://cam/@?a=1",
                                     "http://cam/p?@=1",
                                     "http://cam/p?a=@&b",
                                     "http://cam/p?success@=1",
                                     "http://cam/p?x=1#@",
                                     "http://@cam/p"};
    for (int b = 0; b < 256; ++b) {
        for (const std::string& t : templates) {
            std::string referrer = t;
            // Only the first '@' is replaced. Every byte value from 0 to 255 is tried there,
            // including '@' itself, '?', '#' and '&'.
            referrer[referrer.find('@')] = static_cast<char>(b);
            const std::string target = cgi::redirectTarget(referrer, "false");
            for (const char c : target) {
                const unsigned char u = static_cast<unsigned char>(c);
                // ASSERT stops at the first byte outside 0x21 to 0x7E, so one failing case does
                // not flood the output.
                ASSERT_TRUE(u > 0x20 && u < 0x7F) << "byte " << b << " in " << t << ": " << target;
            }
            // Whatever the byte did to the referrer's structure, the success parameter must still
            // appear with the new value.
            EXPECT_NE(std::string::npos, target.find("success=false")) << "byte " << b << " in " << t;
        }
    }
}

}  // namespace
