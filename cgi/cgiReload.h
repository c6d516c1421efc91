// Finding the analytics program that owns applyConfig's working folder and
// asking it to reload its settings. The folder must be
// ".../<program>/html", at least three levels deep, and hold the platform's
// "pid.cgi" naming the program; the program's processes are found under
// /proc by the base name of their first argument and each gets SIGUSR1
// (kill, no shell). Every read of a file that other users own is bounded,
// and only regular files are read: a "pid.cgi" that is a FIFO, a device or
// a folder identifies no program.
#pragma once

#include <string>
#include <vector>

#include "zutl_String.h"

namespace cgi {

// Bytes of a process's cmdline that are looked at.
const size_t kMaxCmdlineBytes = 4096;
// Largest "pid.cgi" that is read.
const size_t kMaxPidFileBytes = 64 * 1024;

// The program's name from the working folder's path: the piece before a last
// piece "html", with at least three non-empty pieces, made only of ASCII
// letters, digits, "_" and "-". Empty when the path does not qualify.
std::string programNameFromPath(const std::string& path);

// The program's name from the working folder (programNameFromPath of its
// path); empty when the folder does not qualify or its path cannot be read.
std::string workingProgramName();

// The ids of every process under procDir whose first argument's base name
// equals name, in the order the folder lists them.
std::vector<int> getProcIdsByName(const char* name, const char* procDir = "/proc");

// The first of them, or -1 when there is none or the folder cannot be read.
int getProcIdByName(const char* name);

// Identifies the program from the working folder and signals it. The status
// becomes "stopped" (no process of the name), "restarted" (every process
// was sent SIGUSR1) or "running" (a signal could not be sent); it stays as it
// was when the program cannot be identified, and reason (when given) then
// says why in the user's words.
void restartApp(zutl::String& status, std::string* reason = nullptr);

}  // namespace cgi
