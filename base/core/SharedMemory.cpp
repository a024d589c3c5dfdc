/*
 * Maps POSIX shared memory under derived system names and turns the block ids of a chunked heap
 * into addresses. A SharedMemory is set up by create() or open(); both start with close(), so an
 * object can be reused, and both end in map(). A failing step releases what was acquired and then
 * throws through fail(). On top of this, SharedMemoryClient splits an id into chunk index and
 * offset, checks them against the computed chunk size, and opens the chunk on demand as a
 * SharedMemoryChunk.
 */
#include "base/core/SharedMemory.h"

#include "base/core/Exception.h"
#include "base/core/ProcessStart.h"
#include "base/core/SharedResourceName.h"
#include "base/core/StringBuilder.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base::core {

SharedMemory::~SharedMemory() {
    close();
}

void SharedMemory::fail(char const* what, String const& name, unsigned long size, String const& reason) {
    throw IOException(String(StringBuilder(what) + "\"" + name + "\" and size of " + size + "\n" + reason));
}

void SharedMemory::map(String const& name, unsigned long size) {
    void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, mFd, 0);
    if (address == MAP_FAILED) {
        // The reason is copied before close(), whose system calls may overwrite errno. The callers
        // that clean up before fail() keep the same order.
        String reason(std::strerror(errno));
        close();
        fail("Could not map shared memory with name ", name, size, reason);
    }
    mAddress = address;
    mSize = size;
}

void SharedMemory::create(String const& name, unsigned long size) {
    close();
    // mName holds the derived system name that the shm calls need; error messages use the plain
    // name instead.
    mName = getSharedResourceName(name);
    // Whatever a crashed owner left behind goes; O_EXCL then makes sure the object is the one made here.
    shm_unlink(mName.c_str());
    mFd = shm_open(mName.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    if (mFd < 0)
        fail("Could not create shared memory with name ", name, size, String(std::strerror(errno)));
    // Owner from here on, so that a failure below removes the name again.
    mOwner = true;
    // A new object is empty, so it must get its length before it is mapped, or the first access
    // would raise SIGBUS.
    if (ftruncate(mFd, static_cast<off_t>(size)) != 0) {
        String reason(std::strerror(errno));
        close();
        fail("Could not ftruncate shared memory with name ", name, size, reason);
    }
    map(name, size);
    mOpen = true;
}

void SharedMemory::open(String const& name, unsigned long size) {
    close();
    mName = getSharedResourceName(name);
    // The mode has no effect without O_CREAT. mOwner stays false on this path, so a client's
    // close() leaves the name alone.
    mFd = shm_open(mName.c_str(), O_RDWR, 0600);
    if (mFd < 0)
        fail("Could not open shared memory with name ", name, size, String(std::strerror(errno)));
    struct stat status{};
    if (fstat(mFd, &status) != 0) {
        String reason(std::strerror(errno));
        close();
        fail("Could not open shared memory with name ", name, size, reason);
    }
    if (status.st_uid != geteuid()) {
        close();
        fail("Could not open shared memory with name ", name, size, String("It belongs to another user"));
    }
    // Touching a mapping beyond the object's end would raise SIGBUS.
    if (static_cast<uint64_t>(status.st_size) < size) {
        close();
        fail("Could not open shared memory with name ", name, size,
             String(StringBuilder("It holds only ") + static_cast<long long>(status.st_size) + " bytes"));
    }
    map(name, size);
    mOpen = true;
}

// May be called repeatedly: each step tests or resets its own state. munmap needs mSize, so the
// size is cleared only afterwards. The descriptor stays open as long as the mapping, because the
// name is unlinked only while mFd is valid.
void SharedMemory::close() {
    if (mAddress != nullptr) {
        munmap(mAddress, mSize);
        mAddress = nullptr;
    }
    mSize = 0;
    if (mFd >= 0) {
        if (mOwner)
            shm_unlink(mName.c_str());
        ::close(mFd);
        mFd = -1;
    }
    mOwner = false;
    mOpen = false;
}

// Giving up ownership keeps a later close() from unlinking the name again, when another server may
// already have created a new object under it.
void SharedMemory::removeName() {
    if (mOwner && mFd >= 0)
        shm_unlink(mName.c_str());
    mOwner = false;
}

SharedMemory* SharedMemory::createServer(String const& name, unsigned long size) {
    SharedMemory* memory = new SharedMemory(size);
    try {
        memory->create(name, size);
    } catch (...) {
        // The destructor runs close(), which cleans up whatever create() had reached.
        delete memory;
        throw;
    }
    std::memset(memory->getAddress(), 0, memory->getSize());
    return memory;
}

SharedMemory* SharedMemory::createClient(String const& name, unsigned long size) {
    SharedMemory* memory = new SharedMemory(size);
    try {
        memory->open(name, size);
    } catch (...) {
        delete memory;
        throw;
    }
    return memory;
}

// ---------------------------------------------------------------------------------------------------

SharedMemoryChunk::SharedMemoryChunk(SharedMemoryClient* client, int index, uint64_t size)
    : mClient(client), mIndex(index), mSize(size) {
    // Index 3 of a client named "heap" opens "heap-3"; open() then derives the system name from
    // that. mMemory keeps the mapping that mAddress points into.
    String name(StringBuilder(client->getName()) + "-" + index);
    mMemory = SharedMemory::createClient(name, static_cast<unsigned long>(size));
    mAddress = static_cast<unsigned char*>(mMemory->getAddress());
}

SharedMemoryClient::SharedMemoryClient(String const& name, int blockSize, int initialBlocks)
    : mName(name), mBlockSize(blockSize), mInitialBlocks(initialBlocks) {}

namespace {

// Larger chunks could not be mapped anyway; the limit keeps every product below in range.
constexpr uint64_t MAX_CHUNK_SIZE = SIZE_MAX < (uint64_t{1} << 48) ? SIZE_MAX : (uint64_t{1} << 48);

// initialBlocks * 2^(index - 1) from index 2 on, 0 when that passes `limit`.
uint64_t blocksInChunk(int32_t initialBlocks, int index, uint64_t limit) {
    if (initialBlocks <= 0 || index < 0)
        return 0;
    uint64_t blocks = static_cast<uint64_t>(initialBlocks);
    // With 100 initial blocks, indexes 0 and 1 skip the loop and give 100, index 2 gives 200 and
    // index 3 gives 400. Comparing with half the limit before doubling rules out overflow.
    for (int i = 2; i <= index; ++i) {
        if (blocks > limit / 2)
            return 0;
        blocks *= 2;
    }
    return blocks <= limit ? blocks : 0;
}

} // namespace

uint64_t SharedMemoryClient::getNumBlocksInChunk(int index) const noexcept {
    return blocksInChunk(mInitialBlocks, index, MAX_CHUNK_SIZE);
}

uint64_t SharedMemoryClient::getChunkSize(int index) const noexcept {
    if (mBlockSize <= 0)
        return 0;
    // Dividing the limit by the block size first keeps the product below within MAX_CHUNK_SIZE. A
    // block count of 0 carries through as size 0, which callers treat as invalid.
    uint64_t blocks = blocksInChunk(mInitialBlocks, index, MAX_CHUNK_SIZE / static_cast<uint64_t>(mBlockSize));
    return blocks * static_cast<uint64_t>(mBlockSize);
}

// A negative index yields size 0 and is rejected before the casts to size_t. Growing the vector
// leaves null entries for chunks not yet opened. If opening throws, the entry stays null and the
// next call tries again. The returned pointer is borrowed from mChunks.
SharedMemoryChunk* SharedMemoryClient::getChunk(int index) {
    uint64_t size = getChunkSize(index);
    if (size == 0)
        throw IOException(String(StringBuilder("Invalid shared memory chunk ") + index + " of \"" + mName + "\""));
    if (mChunks.size() <= static_cast<size_t>(index))
        mChunks.resize(static_cast<size_t>(index) + 1);
    if (mChunks[static_cast<size_t>(index)].isNull())
        mChunks[static_cast<size_t>(index)] = new SharedMemoryChunk(this, index, size);
    return mChunks[static_cast<size_t>(index)].get();
}

// Id 0x03000040 means chunk 3, offset 64, so the data starts at byte 72 of the chunk. The shift is
// unsigned, so a negative id gives an index from 128 to 255, never a negative one. The checks need
// only the computed size and run before anything is opened.
void* SharedMemoryClient::getSharedMemoryAddress(int id) {
    int index = static_cast<int>(getChunkIndex(id));
    uint64_t offset = getOffsetInChunk(id);
    uint64_t size = getChunkSize(index);
    // The id comes from the other process: its header must lie inside the chunk.
    if (size == 0 || offset + 8 > size)
        throw IOException(String(StringBuilder("Invalid shared memory id ") + id + " of \"" + mName + "\""));
    return getChunk(index)->getSharedMemoryAddress(static_cast<int>(offset));
}

SmartPtr<SharedMemoryClient> engineSharedMemoryClient QUENDA_AT_PROCESS_START_AFTER(24, 6);

} // namespace base::core
