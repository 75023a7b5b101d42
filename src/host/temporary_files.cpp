#include "temporary_files.h"

#include <cstdio>
#include <mutex>
#include <set>

#include "host_platform.h"

namespace pxhost {

namespace {

// The signal side takes the same lock, so that a file is never removed halfway through its rename.
struct Temporaries {
    std::mutex mutex;
    std::set<std::string> paths;
};

Temporaries& temporaries() {
    static Temporaries* kept = new Temporaries;  // never destroyed: a signal may come during exit
    return *kept;
}

}  // namespace

std::string createTemporary(const std::string& folder, const std::string& suffix, std::string* path) {
    Temporaries& kept = temporaries();
    std::lock_guard<std::mutex> lock(kept.mutex);
    std::string problem = createUniqueFile(folder, suffix, path);
    if (problem.empty()) kept.paths.insert(*path);
    return problem;
}

void removeTemporary(const std::string& path) {
    Temporaries& kept = temporaries();
    std::lock_guard<std::mutex> lock(kept.mutex);
    std::remove(path.c_str());
    kept.paths.erase(path);
}

std::string moveTemporary(const std::string& path, const std::string& to) {
    Temporaries& kept = temporaries();
    std::lock_guard<std::mutex> lock(kept.mutex);
    std::string problem = replaceFile(path, to);
    if (problem.empty()) kept.paths.erase(path);
    return problem;
}

void removeAllTemporariesForExit() {
    Temporaries& kept = temporaries();
    kept.mutex.lock();  // held until the program ends
    for (const std::string& path : kept.paths) std::remove(path.c_str());
    kept.paths.clear();
}

}  // namespace pxhost
