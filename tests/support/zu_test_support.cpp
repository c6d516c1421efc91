/*
 * Implements the shared test helpers declared in zu_test_support.h: reading whole files, comparing
 * bytes with golden files (which reads them through readFile), finding shared data and repository
 * files, and making temporary folders.
 */
#include "zu_test_support.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zutest {

bool readFile(const std::string& path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Binary mode and stream-buffer iterators keep every byte, including blanks and line ends.
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string compareGolden(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = std::string(ZU_GOLDEN_DIR) + "/" + name;
    const char* write = std::getenv("ZU_WRITE_GOLDEN");
    // Only the exact value "1" writes; any other value compares as usual.
    if (write && std::strcmp(write, "1") == 0) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return out ? "" : "cannot write " + path;
    }
    std::vector<uint8_t> want;
    if (!readFile(path, want))
        return "missing golden file " + path + " (ZU_WRITE_GOLDEN=1 writes it)";
    if (want == bytes)
        return "";
    std::ostringstream msg;
    msg << name << ": " << bytes.size() << " bytes, golden has " << want.size();
    // Only the common length is scanned, so a golden file that is a prefix of bytes (10 of 12
    // bytes equal) is reported by its sizes alone.
    for (size_t i = 0; i < want.size() && i < bytes.size(); ++i) {
        if (want[i] != bytes[i]) {
            msg << "; first difference at byte " << i << " (got " << int(bytes[i]) << ", want " << int(want[i]) << ")";
            break;
        }
    }
    return msg.str();
}

std::string sharedDataFile(const std::string& name)
{
    std::string dir = ZU_SHARED_DATA_DIR;
    if (const char* d = std::getenv("ZU_SHARED_DATA"))
        dir = d;
    const std::string path = dir + "/" + name;
    struct stat st;
    // A folder or a missing path both answer "", which tests take as a skip.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? path : std::string();
}

std::string sourceFile(const std::string& relative) { return std::string(ZU_SOURCE_DIR) + "/" + relative; }

std::string makeTempDir()
{
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array rather than a
    // string literal.
    char tmpl[] = "/tmp/zutest.XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? std::string(d) : std::string();
}

}  // namespace zutest
