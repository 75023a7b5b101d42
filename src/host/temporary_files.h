// The temporary files a run has made and not yet moved into place or removed, so that an
// interrupted run (SIGINT, SIGTERM, SIGHUP, or a console's Ctrl-C on Windows) leaves none behind.
#pragma once

#include <string>

namespace pxhost {

// Creates a new, empty file FOLDER/.pxtif-RANDOM SUFFIX and keeps it; "" or the system's text.
std::string createTemporary(const std::string& folder, const std::string& suffix, std::string* path);
// Removes the file and forgets it.
void removeTemporary(const std::string& path);
// Renames the temporary to `to` and forgets it, in one step as far as a signal sees; "" or the
// system's text.
std::string moveTemporary(const std::string& path, const std::string& to);
// Removes every temporary still kept, on the way out of an interrupted run. The registry stays
// locked, so that no thread makes, moves or removes another one before the program ends.
void removeAllTemporariesForExit();

// From here on, SIGINT, SIGTERM and SIGHUP remove the temporaries, then end the program with the
// signal's own status. Called once, before any other thread starts.
void removeTemporariesOnSignals();

}  // namespace pxhost
