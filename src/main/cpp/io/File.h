// The media layer's file: a POSIX file descriptor with a data offset (a sample file embedded in a larger
// file reads as if it began there), exceptions in place of error codes, and one memory-mapped view.
// Belongs to one thread at a time; no lock.
#pragma once

#include "src/main/cpp/io/SampleDescription.h"

#include <cstdint>

namespace engine {

class Filename;

class File {
public:
    enum FileMode : int32_t {
        MODE_READ = 0,
        MODE_READ_WRITE = 1,
        MODE_WRITE = 2, // create or truncate
        MODE_CLOSED = 4,
    };
    // Any other value seeks to the given absolute position.
    enum SeekMode : int32_t {
        SEEK_RELATIVE = 0,
        SEEK_FROM_DATA_OFFSET = 1,
        SEEK_FROM_END = 2,
    };

    File() = default;
    File(File const&) = delete;
    File& operator=(File const&) = delete;
    virtual ~File();

    // Throws IOException "Could not open File: <path>" (the mode is then closed) or "fstat64 returned an
    // error".
    void open(Filename const* name, FileMode mode, int flags);
    void close();
    // One read(2): the bytes read, possibly fewer than n. EOSException at the end, IOException on failure.
    uint64_t read(void* buf, uint64_t n);
    // Until n bytes have arrived.
    void readReq(void* buf, uint64_t n);
    // Until all n bytes are written.
    void write(void const* buf, uint64_t n);
    // The new absolute position.
    int64_t seek(int64_t offset, SeekMode mode);
    int64_t tell() const;
    bool isEOF() const;
    int64_t fileSize() const { return mSize; }
    void setFileSize(int64_t size) { mSize = size; }
    void setFileDataOffset(uint64_t offset) { mDataOffset = offset; }
    uint64_t getFileDataOffset() const { return mDataOffset; }
    FileMode getMode() const { return mMode; }
    bool isOpen() const { return mDescriptor >= 0; }

    // Maps bytes [data offset + r.start, data offset + r.end); the address of the first asked-for byte,
    // or null when the system refuses. One view at a time.
    void* mapView(SampleRange r);
    void unmapView(void*);

private:
    FileMode mMode = MODE_CLOSED;
    int32_t mOpenFlags = 0;
    int64_t mSize = 0;
    int32_t mDescriptor = -1;
    uint64_t mViewLength = 0;
    void* mViewAddress = nullptr;
    uint64_t mViewOffset = 0;
    uint64_t mDataOffset = 0;
};

} // namespace engine
