// Memory files: named byte arrays that krnOpen, krnRead, krnWrite, krnSeek and krnClose serve as
// they serve files on disk, fault plan and account included, so that a test or a fuzz input costs
// no file system work while the filter still goes through the kernel.
#include "memory_files.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fault_plan.h"

namespace pxkrn {
namespace {

using Bytes = std::vector<uint8_t>;

// An open handle keeps the bytes it opened, so that a call on it costs one lookup.
struct OpenMemoryFile {
    std::shared_ptr<Bytes> bytes;
    int64_t position = 0;
    bool writable = false;
};

struct Store {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<Bytes>, std::less<>> files;
    std::unordered_map<int32_t, OpenMemoryFile> open;
    int32_t nextHandle = firstMemoryHandle;
};

Store& store() {
    static Store instance;
    return instance;
}

// The open record of handle and the bytes of its file (both null when the handle is not open);
// under the lock.
struct Target {
    OpenMemoryFile* open = nullptr;
    Bytes* bytes = nullptr;
};

Target find(Store& s, int32_t handle) {
    const auto open = s.open.find(handle);
    if (open == s.open.end()) return {};
    return {&open->second, open->second.bytes.get()};
}

// Set while any memory file exists, so that opening a file on disk costs no lock otherwise.
std::atomic<int32_t> memoryFileCount{0};

}  // namespace

bool memoryOpen(const char* fileName, int32_t flags, int32_t* handle) {
    if (fileName == nullptr || memoryFileCount.load(std::memory_order_relaxed) == 0) return false;
    Store& s = store();
    // The store's lock is taken before the plan's, never the other way round.
    std::lock_guard<std::mutex> guard(s.lock);
    const auto file = s.files.find(std::string_view(fileName));
    if (file == s.files.end()) return false;
    *handle = -1;
    // Handles are not reused while the process lives, so that a double close always shows.
    if (callFails(KrnCall::open) || s.nextHandle == INT32_MAX) return true;
    if (flags & krnTruncate) file->second->clear();
    const bool writable = (flags & (krnReadWrite | krnAppend | krnCreate | krnTruncate)) != 0;
    *handle = s.nextHandle++;
    s.open[*handle] = OpenMemoryFile{file->second, 0, writable};
    noteHandleOpened(*handle);
    return true;
}

int32_t memoryClose(int32_t handle) {
    if (!noteHandleClosed(handle)) return -1;
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.open.erase(handle);
    return 0;
}

int32_t memoryRead(int32_t handle, void* buffer, int32_t count) {
    if (callFails(KrnCall::read)) return -1;
    if (count < 0 || (buffer == nullptr && count > 0)) return -1;
    const int32_t want = transferLimit(KrnCall::read, count);
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    const Target file = find(s, handle);
    if (file.open == nullptr) return -1;
    const auto size = static_cast<int64_t>(file.bytes->size());
    const int64_t at = file.open->position;
    const int64_t done = at >= size ? 0 : std::min<int64_t>(want, size - at);
    if (done > 0) std::memcpy(buffer, file.bytes->data() + at, static_cast<size_t>(done));
    file.open->position = at + done;
    return static_cast<int32_t>(done);
}

int32_t memoryWrite(int32_t handle, const void* buffer, int32_t count) {
    if (callFails(KrnCall::write)) return -1;
    if (count < 0 || (buffer == nullptr && count > 0)) return -1;
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    const Target file = find(s, handle);
    if (file.open == nullptr) return -1;
    if (!file.open->writable) return 0;  // as a descriptor opened for reading answers
    // A write must not push the file beyond what a signed 32-bit offset can name.
    const int64_t at = file.open->position;
    if (at + count > INT32_MAX) return -1;
    const int32_t want = transferLimit(KrnCall::write, count);
    // A write past the end fills the gap with zeros, as on disk.
    if (static_cast<int64_t>(file.bytes->size()) < at + want) file.bytes->resize(static_cast<size_t>(at + want));
    if (want > 0) std::memcpy(file.bytes->data() + at, buffer, static_cast<size_t>(want));
    file.open->position = at + want;
    return want;
}

int32_t memorySeek(int32_t handle, int32_t offset, int32_t origin) {
    if (callFails(KrnCall::seek)) return -1;
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    const Target file = find(s, handle);
    if (file.open == nullptr) return -1;
    int64_t base;
    switch (origin) {
        case krnSeekSet: base = 0; break;
        case krnSeekCurrent: base = file.open->position; break;
        case krnSeekEnd: base = static_cast<int64_t>(file.bytes->size()); break;
        default: return -1;
    }
    // A move before the start or beyond what the result can name leaves the position as it was.
    const int64_t target = base + offset;
    if (target < 0 || target > INT32_MAX) return -1;
    file.open->position = target;
    return static_cast<int32_t>(target);
}

}  // namespace pxkrn

using pxkrn::memoryFileCount;
using pxkrn::store;

void krnTestMemoryFile(const char* name, const void* bytes, int32_t size) {
    auto& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto* first = static_cast<const uint8_t*>(bytes);
    auto& file = s.files[name];
    if (file == nullptr) {
        file = std::make_shared<pxkrn::Bytes>();
        memoryFileCount.fetch_add(1, std::memory_order_relaxed);
    }
    file->assign(first, first + (size > 0 ? size : 0));
}

int32_t krnTestMemoryFileBytes(const char* name, void* buffer, int32_t size) {
    auto& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto file = s.files.find(std::string_view(name));
    if (file == s.files.end()) return -1;
    const auto held = static_cast<int32_t>(file->second->size());
    if (buffer != nullptr && size > 0) std::memcpy(buffer, file->second->data(), static_cast<size_t>(std::min(size, held)));
    return held;
}

void krnTestDropMemoryFile(const char* name) {
    auto& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.files.erase(std::string(name)) > 0) memoryFileCount.fetch_sub(1, std::memory_order_relaxed);
}
