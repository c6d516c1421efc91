/*
 * Implements zutl::Exception, which keeps its message as a string and hands it out through what(),
 * plus two helpers that build located messages.
 */
#include "zutl_Exception.h"

#include <cstring>
#include <sstream>

namespace zutl {

// A null message is stored as empty, so what() never yields a null pointer.
Exception::Exception(const char* message) : mMessage(message ? message : "") {}

Exception::Exception(const std::string& message) : mMessage(message) {}

Exception::~Exception() = default;

const char* Exception::what() const noexcept { return mMessage.c_str(); }

std::string locatedMessage(const std::string& path, int line, const std::string& classText, const std::string& text)
{
    std::ostringstream out;
    out << path << " (" << line << "): " << classText << "::" << text;
    return out.str();
}

std::string sourcePathWithoutExtension(const char* file)
{
    std::string path(file ? file : "");
    const std::string::size_type slash = path.find_last_of('/');
    const std::string::size_type dot = path.find_last_of('.');
    // Only a dot after the last slash counts: "src/a.cpp" gives "src/a", while "src.d/a" stays as
    // it is.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    return path;
}

}  // namespace zutl

namespace zugpu {

Exception::~Exception() = default;

}  // namespace zugpu
