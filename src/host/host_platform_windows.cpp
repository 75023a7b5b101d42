/*
 * Implements the host's platform calls on the Windows API and the Microsoft C runtime. Output is
 * built in temporary files with exclusively created names, which replaceFile then moves over the
 * destination. Calls that can fail return a text, and the empty string means success, so callers
 * test the string. A console event makes the system run a handler that removes the temporaries
 * before the program ends.
 */
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "file_identity.h"
#include "host_platform.h"
#include "temporary_files.h"

namespace pxhost {

std::string createUniqueFile(const std::string& folder, const std::string& suffix, std::string* path) {
    // The counter is shared by all threads, and the process number keeps two running programs
    // apart: process 0x1234 with the counter at 2 gives 000012340002.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char unique[32];
        std::snprintf(unique, sizeof unique, "%08lx%04x", static_cast<unsigned long>(GetCurrentProcessId()),
                      counter.fetch_add(1) & 0xFFFF);
        const std::string name = folder + "/.pxtif-" + unique + suffix;
        // _O_EXCL makes the test for an existing file and the creation one step, so two callers
        // cannot both get the name.
        const int descriptor = _open(name.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (descriptor >= 0) {
            _close(descriptor);
            *path = name;
            return "";
        }
        // Only a taken name is worth another attempt; a missing folder, for one, would fail the
        // same way each time.
        if (errno != EEXIST) return std::strerror(errno);
    }
    return "no free temporary name";
}

std::string replaceFile(const std::string& from, const std::string& to) {
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails, so the temporary file must lie
    // on the destination's volume.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        return "cannot rename it (system error " + std::to_string(GetLastError()) + ")";
    }
    return "";
}

// Output names are taken as they are here: devices such as NUL are not told apart yet.
std::string resolveOutput(const std::string& destination, std::string* target, bool* special) {
    *target = destination;
    *special = false;
    return "";
}

std::string giveNewFileMode(const std::string&) { return ""; }

// hardware_concurrency gives 0 when the number is unknown, hence the floor of 1.
int availableCores() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

bool standardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

std::string makeFolder(const std::string& path) {
    if (_mkdir(path.c_str()) != 0) return std::strerror(errno);
    return "";
}

namespace {

// Runs on a thread of the system's own; the program ends when it returns FALSE for the last time.
BOOL WINAPI endOnConsoleSignal(DWORD) {
    removeAllTemporariesForExit();
    return FALSE;
}

}  // namespace

void removeTemporariesOnSignals() { SetConsoleCtrlHandler(endOnConsoleSignal, TRUE); }

void useBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

namespace {

// The volume and file index of an existing file, which tell it apart from every other one.
bool fileIndex(const std::string& path, BY_HANDLE_FILE_INFORMATION* information) {
    // Access 0 asks for the file's attributes only, not its contents, and
    // FILE_FLAG_BACKUP_SEMANTICS lets folders be opened as well.
    const HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(handle, information) != 0;
    CloseHandle(handle);
    return known;
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    if (!fileIndex(a, &first) || !fileIndex(b, &second)) return false;
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace pxhost
