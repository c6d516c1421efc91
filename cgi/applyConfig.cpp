// applyConfig: the CGI program behind the camera's settings form. It stores
// the submitted fields as the settings file of the analytics program whose
// html folder is its working folder, asks that program to reload, and
// redirects back to the page with the outcome in the query parameter
// "success". A refused request or form stores and signals nothing; so is a
// request that carries no field at all, since the file is replaced whole,
// and a form from which the program could not start and run its first frame
// (or of which it would ignore a value with a warning).
//
// Every answer success=false also writes one line to standard error, which
// the web server hands on to its own standard error or to a file of its own:
// the program and, in the user's words, what to change (cgiRefusal.h). The
// page's answer is the same for every cause.
//
// AssetRemoved's zones are judged at the size the program will run at,
// which depends on the sizes the camera offers: only then, and only here,
// the camera kit is asked, as a web program asks it (askOfferedSizes,
// KitStart.h). When it cannot be asked or offers no size, the zones are
// judged at the form's video_resolution (by their points alone when that
// names no size) and a line on standard error says so.
//
// Its files are written through temporary files named kTempPrefix and six
// letters or digits. A run killed in mid-write leaves one behind in the html
// folder; every run first removes those of its own that no live run holds
// (a run that is just creating one defers that to a later run). The prefix
// is applyConfig's own: the analytics program's temporary files in the same
// folder are never touched.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "KitStart.h"
#include "SettingsStart.h"
#include "cgiCommon.h"
#include "cgiRedirect.h"
#include "cgiRefusal.h"
#include "cgiReload.h"
#include "cgiSettingsForm.h"
#include "csdk.h"
#include "zutl_ReplaceFile.h"

namespace {

const char* const kTempPrefix = ".applyConfig_tmp_";

bool writeFile(const char* name, const zutl::String& text)
{
    return zutl::replaceFile(name, text.data(), text.size(), kTempPrefix);
}

const char* envText(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

void logLine(const std::string& line)
{
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void logFalse(const std::string& program, const std::string& reason) { logLine(cgi::refusalLine(program, reason)); }

// What the zones are judged by when the camera gave no size: the form's
// video_resolution, or, when that names no size (0x0), their points alone.
std::string judgedWithoutCamera(const cgi::Fields& fields)
{
    SettingsMap form;
    const auto sent = fields.find("video_resolution");
    if (sent != fields.end())
        form["video_resolution"] = sent->second;
    zuvl::Resolution requested;
    if (!readRequestedResolution(form, requested) || requested.isPositive())
        return ": the zones are judged at the form's video_resolution";
    return ": video_resolution " + cgi::quotedForLog(form["video_resolution"]) +
           " names no size, so each zone is judged by its points alone (three or more)";
}

bool askCamera(const std::string& program, const cgi::Fields& fields, std::set<zuvl::Resolution>& sizes)
{
    const int code = askOfferedSizes(sizes);
    if (code != 0) {
        // The kit's reason names what is wrong (a file, a device): kept whole
        // where the line has room for it.
        const char* said = csdk_strerr(code);
        const std::string reason = said ? std::string(said, strnlen(said, cgi::kMaxRefusalLineBytes + 1)) : "";
        const std::string before = "the camera kit could not be asked which sizes it offers (csdk_init answered " +
                                   std::to_string(code) + ": ";
        const std::string after = ")" + judgedWithoutCamera(fields);
        const size_t room = cgi::kMaxRefusalLineBytes - cgi::programLine(program, before + after).size();
        logLine(cgi::programLine(program, before + cgi::quotedWithin(reason, room) + after));
        return false;
    }
    if (sizes.empty())
        logLine(cgi::programLine(program, "the camera kit offers no size" + judgedWithoutCamera(fields)));
    return true;
}

}  // namespace

bool saveXML(const cgi::Fields& fields) { return writeFile("settings_xml.txt", cgi::settingsText(fields)); }

// Part of the program's named interface, kept although the request path does not call it.
void saveJSON(const cgi::Fields& fields)
{
    const zutl::String text = cgi::settingsJson(fields);
    writeFile("settings.json", text);
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void printError(const char* message) { std::printf("Content-Type: text/plain\r\n\r\n%s\n", message); }

int main()
{
    zutl::removeStaleTemporaries(".", kTempPrefix);

    const zutl::String referrer = envText("HTTP_REFERER");
    const char* method = envText("REQUEST_METHOD");
    const char* type = envText("CONTENT_TYPE");

    cgi::Fields fields;
    bool readable = false;
    std::string reason;
    if (std::strcmp(method, "GET") == 0) {
        readable = cgi::parseGet(fields, &reason);
    } else if (std::strcmp(method, "POST") == 0 && std::strcmp(type, "application/x-www-form-urlencoded") == 0) {
        readable = cgi::parsePost(fields, 0, &reason);
    } else {
        printError("Unknown request type.");
        return 1;
    }

    // The program is the one whose html folder this is; a form it could not
    // start from is refused like a malformed one.
    const std::string program = cgi::workingProgramName();
    zutl::String status = "false";
    const OfferedSizes offered = [&program, &fields](std::set<zuvl::Resolution>& sizes) {
        return askCamera(program, fields, sizes);
    };
    if (!readable || !cgi::acceptSettingsForm(fields, program, offered, &reason)) {
        logFalse(program, "form refused, the old settings kept: " + reason);
    } else if (!saveXML(fields)) {
        logFalse(program,
                 "cannot write settings_xml.txt in the html folder, the old settings kept: the web server's "
                 "user must be able to create files in that folder, and the disk must have room");
    } else {
        cgi::restartApp(status, &reason);
        if (status == "false")
            logFalse(program, reason);
    }

    std::printf("Location: %s\r\n\r\n", cgi::redirectTarget(referrer, status).c_str());
    return 0;
}
