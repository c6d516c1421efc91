// Platform utilities: what the toolkit asks the operating system about
// folders, the host and its network interfaces. Free functions without shared
// state; any thread may call them. None logs or throws: failures show only in
// the answers.
#pragma once

#include <vector>

#include "zutl_String.h"

namespace zutl {

// The host name (at most 255 characters); empty when the system cannot tell.
String getMachineName();

// Appends to files, in the order the system lists them, the path (folder, "/",
// name) of every entry of folder that is not a directory and whose name holds
// the pieces of pattern split at "*" (empty pieces dropped) in that order,
// case-sensitive and not anchored ("bin" takes every name containing "bin").
// The pattern "*.*", or one without pieces, takes every file. With recursive
// set, subfolders are searched where they are listed. A folder that cannot be
// opened adds nothing. The list is not cleared first.
void findFiles(std::vector<String>& files, const String& folder, const String& pattern, bool recursive);

// Replaces addresses with the hardware addresses of the machine's IPv4
// interfaces ("%02x:%02x:%02x:%02x:%02x:%02X"). False when the socket or
// the interface list cannot be had (addresses unchanged), or when one
// interface's address cannot be read (addresses read so far kept).
bool enumerateMACAddresses(std::vector<String>& addresses);

}  // namespace zutl
