// What the host needs of the operating system beyond the C and C++ libraries, one file per
// platform (host_platform_posix.cpp, host_platform_windows.cpp).
#pragma once

#include <string>

namespace pxhost {

// Creates a new, empty file FOLDER/.pxtif-RANDOM SUFFIX that no other call gets; its name goes to
// *path. "" on success, otherwise the system's text.
std::string createUniqueFile(const std::string& folder, const std::string& suffix, std::string* path);
// Renames `from` to `to` in one step, replacing any file of that name; "" or the system's text.
std::string replaceFile(const std::string& from, const std::string& to);
// Where output meant for `destination` goes: the file its chain of symbolic links ends in (the name
// itself when it is no link; a link to a missing file leads to that new file), and whether that
// is a device, FIFO or other special file, which is written in place and never replaced. "" or the
// system's text.
std::string resolveOutput(const std::string& destination, std::string* target, bool* special);
// Gives a finished temporary file the permissions a new file of the user gets.
std::string giveNewFileMode(const std::string& path);
// The cores this process may run on.
int availableCores();
bool standardErrorIsTerminal();
// Creates the folder; "" or the system's text.
std::string makeFolder(const std::string& path);
// Standard input and output carry bytes unchanged.
void useBinaryStandardStreams();

}  // namespace pxhost
