// Reading what directories are made of (the header, entry counts, entries, links and values stored
// out of line), each span at its own file offset.
//
// Walking a long chain one small krnSeek and krnRead at a time costs two system calls for every
// few bytes: five reads and five seeks a page. Writers keep a directory, its values and the next
// directory close together, so the reader reads the file through a window instead: one seek and
// one large read each time the walk leaves the window, and copies from memory in between. The
// window belongs to the caller (a fixed array on its stack), so reading asks the kernel for no
// memory and holds nothing of a directory once it is decoded. A reader without a window reads
// every span straight from the file, with one seek and one read.
#pragma once

#include <cstdint>

namespace pxtif {

// The window a page walk reads through: large enough to hold many directories of a chain, small
// enough for any thread's stack.
constexpr int32_t directoryWindowBytes = 16 * 1024;

class DirectoryReader {
public:
    // fileSize bounds every read; window may be null (with windowBytes 0).
    DirectoryReader(int32_t handle, int32_t fileSize, uint8_t* window, int32_t windowBytes)
        : handle_(handle), fileSize_(fileSize), window_(window), capacity_(windowBytes) {}
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    int32_t fileSize() const { return fileSize_; }

    // Copies the bytes bytes at offset into out. false when they do not lie whole in the file or
    // cannot be read whole; out may then hold part of them.
    bool read(int64_t offset, void* out, int32_t bytes);

private:
    // Moves the window to start at offset; true when it then holds bytes bytes from there.
    bool fillWindow(int64_t offset, int32_t bytes);

    int32_t handle_;
    int32_t fileSize_;
    uint8_t* window_;
    int32_t capacity_;
    int64_t windowStart_ = 0;
    int32_t windowLength_ = 0;  // bytes of the window read from the file; 0 before the first fill
};

}  // namespace pxtif
