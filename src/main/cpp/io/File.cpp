/*
 * Wraps POSIX descriptor calls, turning most failures into exceptions. open() sets the descriptor
 * that reading, writing, seeking and mapping then share, along with the kernel's file position.
 * The data offset shifts only data-relative seeks, tell() and mapped views; other seeks use plain
 * file positions. A view is released before another is mapped and when the file closes.
 */
#include "src/main/cpp/io/File.h"

#include "base/core/Exception.h"
#include "base/core/ProcessStart.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/io/Filename.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// Reads errno, so call it before anything else can overwrite the failure code.
base::core::String systemError() {
    return base::core::String(std::strerror(errno));
}

// The negated system page size: a mapped view starts at `offset & mask`, the page holding its first byte.
struct PageMask {
    // With 4096-byte pages, 10000 & mask gives 8192.
    int64_t const mask = -int64_t(getpagesize());
};
PageMask const pageMask QUENDA_AT_PROCESS_START(10);

} // namespace

// Ignores the result of ::close instead of calling close(), whose exception would end the program
// if it left a destructor.
File::~File() {
    unmapView(nullptr);
    if (mDescriptor >= 0)
        ::close(mDescriptor);
}

void File::open(Filename const* name, FileMode mode, int flags) {
    mMode = mode;
    mOpenFlags = flags;
    int openFlags = O_RDONLY;
    if (mode == MODE_READ_WRITE)
        openFlags = O_RDWR;
    else if (mode == MODE_WRITE)
        openFlags = O_WRONLY | O_CREAT | O_TRUNC;
    int const fd = ::open(name->getPath().getStdString().c_str(), openFlags | O_CLOEXEC, 0666);
    if (fd < 0) {
        mMode = MODE_CLOSED;
        throw base::core::IOException(
            base::core::String(base::core::StringBuilder("Could not open File: ") + name->getPath()));
    }
    // Stored before fstat, so the descriptor is still released later if that call throws.
    mDescriptor = fd;
    struct stat info;
    if (fstat(fd, &info) != 0)
        throw base::core::IOException(base::core::String("fstat64 returned an error"));
    mSize = int64_t(info.st_size);
}

void File::close() {
    if (mDescriptor < 0)
        return;
    unmapView(nullptr);
    int const fd = mDescriptor;
    // Cleared before ::close, so a failure still leaves the object closed and the descriptor is
    // not closed twice.
    mDescriptor = -1;
    mMode = MODE_CLOSED;
    if (::close(fd) != 0)
        throw base::core::IOException(systemError());
}

uint64_t File::read(void* buf, uint64_t n) {
    ssize_t got;
    do {
        got = ::read(mDescriptor, buf, n);
    } while (got < 0 && errno == EINTR);
    if (got == 0)
        throw base::core::EOSException();
    if (got < 0)
        throw base::core::IOException(
            base::core::String(base::core::StringBuilder("Error reading from file: ") + systemError()));
    return uint64_t(got);
}

// Loops because read() may return less than asked. If the file ends early, EOSException passes
// through with the bytes so far already in buf.
void File::readReq(void* buf, uint64_t n) {
    auto* p = static_cast<unsigned char*>(buf);
    while (n > 0) {
        uint64_t const got = read(p, n);
        p += got;
        n -= got;
    }
}

void File::write(void const* buf, uint64_t n) {
    auto const* p = static_cast<unsigned char const*>(buf);
    while (n > 0) {
        ssize_t const written = ::write(mDescriptor, p, n);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw base::core::IOException(systemError());
        }
        p += written;
        n -= uint64_t(written);
    }
}

int64_t File::seek(int64_t offset, SeekMode mode) {
    off_t result;
    switch (mode) {
    case SEEK_RELATIVE:
        result = lseek(mDescriptor, offset, SEEK_CUR);
        break;
    case SEEK_FROM_DATA_OFFSET:
        // With a data offset of 44, seeking to 100 returns 144, while tell() then reports 100.
        result = lseek(mDescriptor, offset + int64_t(mDataOffset), SEEK_SET);
        break;
    case SEEK_FROM_END:
        result = lseek(mDescriptor, offset, SEEK_END);
        break;
    default:
        result = lseek(mDescriptor, offset, SEEK_SET);
        break;
    }
    if (result < 0)
        throw base::core::IOException(base::core::String("Error seeking in file"));
    return int64_t(result);
}

int64_t File::tell() const {
    return int64_t(lseek(mDescriptor, 0, SEEK_CUR)) - int64_t(mDataOffset);
}

bool File::isEOF() const {
    return tell() >= mSize;
}

void* File::mapView(SampleRange r) {
    unmapView(nullptr);
    uint64_t const first = mDataOffset + uint64_t(r.start);
    // mmap needs a page-aligned file offset, so the mapping starts early and the surplus is
    // skipped in the result. With 4096-byte pages, data offset 44 and range 10000 to 12000: first
    // is 10044, start 8192, length 3852 and the view offset 1852, leaving the 2000 bytes wanted.
    uint64_t const start = first & uint64_t(pageMask.mask);
    uint64_t const length = mDataOffset + uint64_t(r.end) - start;
    int const protection = mMode == MODE_READ ? PROT_READ : PROT_READ | PROT_WRITE;
    void* address = mmap(nullptr, length, protection, MAP_SHARED, mDescriptor, off_t(start));
    if (address == MAP_FAILED)
        return nullptr;
    mViewAddress = address;
    mViewLength = length;
    mViewOffset = first - start;
    return static_cast<unsigned char*>(address) + mViewOffset;
}

// The argument is ignored: munmap needs the aligned base kept in mViewAddress, not the pointer
// mapView() returned. Calling it with no view mapped does nothing.
void File::unmapView(void*) {
    if (mViewAddress)
        munmap(mViewAddress, mViewLength);
    mViewAddress = nullptr;
    mViewLength = 0;
    mViewOffset = 0;
}

} // namespace engine
