/*
 * Finds the processes of the analytics program that owns the working folder and signals them.
 * restartApp reads pid.cgi bounded, takes the name from workingProgramName, and checks that
 * pid.cgi contains it. getProcIdsByName then reads each numeric entry's cmdline through
 * readBounded and compares the base name of its first argument. Every match gets SIGUSR1.
 */
#include "cgiReload.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cgiCommon.h"
#include "cgiRefusal.h"
#include "zutl_RegularFile.h"

namespace cgi {

namespace {

// Up to max bytes of a regular file; false when it is none or cannot be
// opened or read. A FIFO (which no writer may ever open) cannot hold the
// request up: openRegularFile never waits on one.
bool readBounded(const std::string& path, size_t max, std::string& out)
{
    out.clear();
    struct stat info;
    const int fd = zutl::openRegularFile(path.c_str(), O_RDONLY, info);
    if (fd < 0)
        return false;
    char buf[4096];
    bool ok = true;
    // Reads stop at max bytes, end of file or an error. EINTR retries; any other error makes the
    // answer false, keeping the bytes read so far in out.
    while (out.size() < max) {
        const size_t want = std::min(sizeof buf, max - out.size());
        const ssize_t n = read(fd, buf, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return ok;
}

}  // namespace

std::string programNameFromPath(const std::string& path)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // start may reach one past the end so that the last piece is taken. Empty pieces from doubled
    // or trailing slashes are skipped: "/a/Prog/html/" gives a, Prog and html, and the name Prog.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > start)
            pieces.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    if (pieces.size() < 3 || pieces.back() != "html")
        return std::string();
    const std::string& name = pieces[pieces.size() - 2];
    for (const char c : name)
        if (!isNameByte(c))
            return std::string();
    return name;
}

std::vector<int> getProcIdsByName(const char* name, const char* procDir)
{
    std::vector<int> ids;
    DIR* dir = opendir(procDir);
    if (!dir)
        return ids;
    while (const dirent* e = readdir(dir)) {
        const long id = std::strtol(e->d_name, nullptr, 10);
        // Entries that are not numbers, such as "self", parse as 0 and are skipped; the upper
        // bound keeps the later cast to int in range.
        if (id <= 0 || id > INT32_MAX)
            continue;
        std::string cmdline;
        if (!readBounded(std::string(procDir) + "/" + e->d_name + "/cmdline", kMaxCmdlineBytes, cmdline))
            continue;
        // The first line, cut at its first zero byte: the program's path.
        cmdline = cmdline.substr(0, cmdline.find('\n'));
        cmdline = cmdline.substr(0, cmdline.find('\0'));
        if (cmdline.empty())
            continue;
        // Only the part after the last slash is compared, so "/usr/bin/Prog" and "Prog" both
        // match.
        const size_t slash = cmdline.rfind('/');
        if (slash != std::string::npos)
            cmdline = cmdline.substr(slash + 1);
        if (cmdline == name)
            ids.push_back(static_cast<int>(id));
    }
    closedir(dir);
    return ids;
}

int getProcIdByName(const char* name)
{
    const std::vector<int> ids = getProcIdsByName(name);
    return ids.empty() ? -1 : ids.front();
}

std::string workingProgramName()
{
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) ? programNameFromPath(cwd) : std::string();
}

void restartApp(zutl::String& status, std::string* reason)
{
    const char* const kStored = "the settings were stored, but no program was told to reload them: ";
    std::string pids;
    // Every early return leaves status unchanged and fills reason only when one is given.
    if (!readBounded("pid.cgi", kMaxPidFileBytes, pids) || pids.empty()) {
        if (reason)
            *reason = std::string(kStored) +
                      "pid.cgi in the html folder is missing, empty or no regular file; the camera platform keeps it, "
                      "and it must name the program";
        return;
    }
    const std::string name = workingProgramName();
    if (name.empty()) {
        if (reason) {
            char cwd[4096];
            // getcwd runs again only to show the folder in the reason, quoted and cut at 200
            // bytes.
            const char* path = getcwd(cwd, sizeof cwd);
            *reason = std::string(kStored) + "the working folder " +
                      (path ? quotedForLog(path, 200) : std::string("(unreadable)")) +
                      " is not <Program>/html at least three levels deep, with a program name of letters, digits, "
                      "\"_\" and \"-\"";
        }
        return;
    }
    // Any occurrence of the name as a substring of pid.cgi's text counts.
    if (pids.find(name) == std::string::npos) {
        if (reason)
            *reason = std::string(kStored) + "pid.cgi in the html folder does not name the program";
        return;
    }
    const std::vector<int> ids = getProcIdsByName(name.c_str());
    if (ids.empty()) {
        status = "stopped";
        return;
    }
    bool sent = true;
    for (const int id : ids)
        sent = kill(id, SIGUSR1) == 0 && sent;
    status = sent ? "restarted" : "running";
}

}  // namespace cgi
