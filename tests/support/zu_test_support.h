// Small helpers shared by every test program: golden byte files, the recorded
// test video and starting child processes (through the emulator on armhf).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zu_process.h"

namespace zutest {

// Compares bytes with tests/golden/<name>. The file is written only when the
// environment variable ZU_WRITE_GOLDEN=1 is set; a normal run never writes.
// Answers an empty string on a match, else a description of the difference.
std::string compareGolden(const std::string& name, const std::vector<uint8_t>& bytes);

// Path of a file in ../shared/data, or "" when it is not there (tests skip).
std::string sharedDataFile(const std::string& name);

// Path of a file of the repository, relative to its top folder (for example
// "apps/Tripbeam/default_settings_xml.txt"), wherever the build folder is.
std::string sourceFile(const std::string& relative);

// A fresh empty temporary folder, removed by the caller (or left in /tmp).
std::string makeTempDir();

// Starts a program with posix_spawn (never fork: qemu-arm kills forked
// children), through the cross emulator when the tests run under one.
// env entries are "NAME=value", added to the current environment (an entry
// replaces the inherited variable of its name). Answers the child's pid, or
// -1. zu_process.h has the forms with more options.
int spawnProgram(const std::string& path, const std::vector<std::string>& args,
                 const std::vector<std::string>& env = {});

// Waits for a child without a time limit; answers its exit status,
// 128+signal when killed, -1 on error.
int waitProgram(int pid);

// Reads a whole file; answers false when it cannot be opened.
bool readFile(const std::string& path, std::vector<uint8_t>& out);

}  // namespace zutest

#define ZU_EXPECT_GOLDEN(name, bytes) EXPECT_EQ("", ::zutest::compareGolden((name), (bytes)))
