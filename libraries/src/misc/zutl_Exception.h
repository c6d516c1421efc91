// zutl::Exception: the one exception type that the system raises; it holds a
// message fixed at construction. zugpu::Exception marks an error of the GPU
// path that must leave the frame loop instead of being absorbed by it.
//
// Most raising sites give a "located message":
//   <path> " (" <line> "): " <class text> "::" <message text>
// where path is the source file without its extension. Sites whose path and
// line are fixed texts pass them to locatedMessage(); sites that report their
// own position use ZU_THROW_HERE().
#pragma once

#include <exception>
#include <string>

namespace zutl {

class Exception : public std::exception {
public:
    // A null message gives an empty text.
    explicit Exception(const char* message);
    explicit Exception(const std::string& message);
    ~Exception() override;

    // Valid as long as the exception lives.
    const char* what() const noexcept override;

private:
    std::string mMessage;
};

// The located message text, built in this exact order with nothing around it.
std::string locatedMessage(const std::string& path, int line, const std::string& classText, const std::string& text);

// A source file name without its extension ("a/b/zutl_String.cpp" -> "a/b/zutl_String").
std::string sourcePathWithoutExtension(const char* file);

}  // namespace zutl

namespace zugpu {

class Exception : public zutl::Exception {
public:
    using zutl::Exception::Exception;
    ~Exception() override;
};

}  // namespace zugpu

// Throws a zutl::Exception with a located message at the given path and line.
#define ZU_THROW_LOCATED(path, line, classText, text) \
    throw ::zutl::Exception(::zutl::locatedMessage((path), (line), (classText), (text)))

// Throws a zutl::Exception located at the raising statement itself.
#define ZU_THROW_HERE(classText, text) \
    throw ::zutl::Exception(           \
        ::zutl::locatedMessage(::zutl::sourcePathWithoutExtension(__FILE__), __LINE__, (classText), (text)))
