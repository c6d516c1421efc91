/*
 * Checks the toolkit's exception text. locatedMessage joins path, line, class and text as "path
 * (line): Class::text", and the throwing macros build that same text. Thrown objects can be caught
 * as std::exception or zutl::Exception. sourcePathWithoutExtension strips only a final file
 * extension, and a zugpu::Exception is a zutl::Exception that keeps its text unchanged.
 */
#include "zutl_Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(ExceptionTest, LocatedMessageHasFixedOrderAndSeparators)
{
    EXPECT_EQ("../../../../../libraries/src/streams/zusl_Result (21): zusl::Result::toXML() - Not implemented",
              zutl::locatedMessage("../../../../../libraries/src/streams/zusl_Result", 21, "zusl::Result",
                                   "toXML() - Not implemented"));
}

TEST(ExceptionTest, CatcherOfStandardBaseReadsMessage)
{
    try {
        // Path, line, class and message go in separately; the class and message are joined with
        // "::" and the line is put in parentheses after the path.
        ZU_THROW_LOCATED("a/b/file", 7, "Cls", "op() - bad");
    } catch (const std::exception& e) {
        EXPECT_STREQ("a/b/file (7): Cls::op() - bad", e.what());
    }
}

TEST(ExceptionTest, HereUsesSourcePathWithoutExtension)
{
    try {
        ZU_THROW_HERE("Cls", "op()");
    } catch (const zutl::Exception& e) {
        const std::string what = e.what();
        // ZU_THROW_HERE uses this test's own source path, so the message holds the file stem
        // followed by the line's opening parenthesis, and never ".cpp".
        EXPECT_NE(std::string::npos, what.find("zutl_Exception_test (")) << what;
        EXPECT_EQ(std::string::npos, what.find(".cpp")) << what;
    }
}

TEST(ExceptionTest, SourcePathDropsOnlyTheFileExtension)
{
    struct Case {
        const char* in;
        const char* out;
    } const cases[] = {
        {"a/b/zutl_String.cpp", "a/b/zutl_String"},
        {"../../x/y.h", "../../x/y"},
        {"../dir.v2/name", "../dir.v2/name"},
        {"plain", "plain"},
    };
    // A dot in a folder name is no extension: "../dir.v2/name" stays whole, while "../../x/y.h"
    // loses only ".h".
    for (const Case& c : cases)
        EXPECT_EQ(c.out, zutl::sourcePathWithoutExtension(c.in)) << c.in;
}

TEST(ExceptionTest, GpuExceptionIsCaughtAsToolkitExceptionWithSameText)
{
    try {
        throw zugpu::Exception("gpu failed");
    } catch (const zutl::Exception& e) {
        EXPECT_STREQ("gpu failed", e.what());
        // The object caught as the base is still the derived zugpu::Exception.
        EXPECT_NE(nullptr, dynamic_cast<const zugpu::Exception*>(&e));
    }
    // A null message gives an empty what() rather than a null pointer.
    EXPECT_STREQ("", zutl::Exception(static_cast<const char*>(nullptr)).what());
}

}  // namespace
