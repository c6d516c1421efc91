// The camera kit's start as this system's programs make it: the settings
// record filled before csdk_init, with an analytics program's values or a
// web program's, and the sizes the started kit offers. The analytics
// programs (their start-up and the Coordinator) and the web programs
// (applyConfig, takePicture, listFrameSizes) each link it: the values and
// the loop are written once.
//
// Plain functions over the kit's globals; no state of their own. Main
// thread only, and never while another user of the kit runs in the process.
#pragma once

#include <set>

#include "zuvl_Resolution.h"

// A kit that never answers "no more" is cut off after this many calls of
// csdk_next_resolution.
const int kMaxOfferedSizes = 256;

// The names under which a web program asks the kit for its sizes
// (listFrameSizes, and applyConfig for the size a program will run at).
extern const char* const kSizesAppName;     // "Resolution"
extern const char* const kSizesVendorName;  // "Corvane, Inc."

// An analytics program's settings: name as the application, the maker
// "Corvane", mode 2 (YUV 4:2:0 frames), the byte after it 1, the video and
// event flags set and the unused ones (CSDK_FLAGS_UNUSED) cleared, bits 5 to
// 7 as they were, and logPath as both log files. name and logPath must
// outlive csdk_init. The callbacks are Coordinator::initialize's to set.
void fillProgramKitSettings(const char* name, const char* logPath);

// A web program's settings: the names, mode 1 (JPEG frames), the byte after
// it 1, the snapshot flag (0x80) set or cleared and the other flag bits as
// they were; no log file and no callback (nothing an earlier user of the
// record set is handed on). The names must outlive csdk_init.
void fillWebKitSettings(const char* appName, const char* vendorName, bool snapshot);

// Adds every size the started kit offers that is positive (one that is not
// can never be set), each once, reading at most kMaxOfferedSizes of them.
void collectOfferedSizes(std::set<zuvl::Resolution>& sizes);

// Asks the kit for its sizes as a web program does: fillWebKitSettings with
// kSizesAppName and kSizesVendorName and the snapshot flag cleared, starts
// the kit, collectOfferedSizes, stops it. Answers 0, or csdk_init's error
// code (the sizes then unchanged).
int askOfferedSizes(std::set<zuvl::Resolution>& sizes);
