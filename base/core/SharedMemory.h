// POSIX shared memory with the other processes of the same user, under shared-resource names
// (SharedResourceName.h), and the reader of the block heap that the application allocates in growing
// chunks of shared memory.
//
// A SharedMemory either creates its memory (the owner, who removes the name again on close) or opens
// memory another process created; a client's mapping stays valid after the owner removed the name.
// Opened memory must belong to the current user and be at least as large as asked for, so that a
// stranger's object or a short one is refused instead of mapped. One thread at a time.
//
// Block heap: a block id holds the chunk index in bits 24 to 31 and the byte offset of the block's
// 8-byte header inside its chunk in bits 0 to 23; the data follows the header. Chunk i is the shared
// memory plain name + "-" + i, blockSize * initialBlocks bytes for chunks 0 and 1 and twice the one
// before for each later chunk. The header word, in the machine's byte order, holds the block's size in
// bits 0 to 23 and the allocating process's in-use marks above. Chunks are opened on first use and kept.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace base::core {

class SharedMemory : public Object {
public:
    explicit SharedMemory(unsigned long size) : mSize(size) {}
    ~SharedMemory() override;

    // Creates the memory of `name` as its owner, replacing one a crashed owner left behind. Throws
    // IOException.
    void create(String const& name, unsigned long size);
    // Opens and maps the existing memory of `name`. Throws IOException.
    void open(String const& name, unsigned long size);
    // Unmaps; an owner then removes the name.
    void close();
    // An owner removes the name now and keeps its mapping: for a process that ends at once while other
    // threads of it may still be using the memory. close() then only unmaps.
    void removeName();

    // The caller wraps the result in a SmartPtr. createServer zeroes the whole mapping.
    static SharedMemory* createServer(String const& name, unsigned long size);
    static SharedMemory* createClient(String const& name, unsigned long size);

    void* getAddress() const noexcept { return mAddress; }
    size_t getSize() const noexcept { return mSize; }
    bool isOpen() const noexcept { return mOpen; }
    bool isOwner() const noexcept { return mOwner; }
    std::string const& getName() const noexcept { return mName; }

private:
    [[noreturn]] void fail(char const* what, String const& name, unsigned long size, String const& reason);
    void map(String const& name, unsigned long size);

    int mFd = -1;
    std::string mName;
    bool mOwner = false;
    void* mAddress = nullptr;
    size_t mSize;
    bool mOpen = false;
};

class SharedMemoryClient;

class SharedMemoryChunk : public Object {
public:
    // Opens (never creates) the shared memory client name + "-" + index of `size` bytes.
    SharedMemoryChunk(SharedMemoryClient* client, int index, uint64_t size);

    // The first data byte of the block whose header lies at `offset`.
    void* getSharedMemoryAddress(int offset) const noexcept { return mAddress + offset + 8; }
    unsigned char* getAddress() const noexcept { return mAddress; }
    uint64_t getSize() const noexcept { return mSize; }
    int getIndex() const noexcept { return mIndex; }

private:
    [[maybe_unused]] SharedMemoryClient* mClient;
    int mIndex;
    SmartPtr<SharedMemory> mMemory;
    unsigned char* mAddress;
    uint64_t mSize;
};

class SharedMemoryClient : public Object {
public:
    SharedMemoryClient(String const& name, int blockSize, int initialBlocks);

    static uint32_t getChunkIndex(int id) noexcept { return static_cast<uint32_t>(id) >> 24; }
    static uint32_t getOffsetInChunk(int id) noexcept { return static_cast<uint32_t>(id) & 0xFFFFFFu; }
    // initialBlocks for chunks 0 and 1, doubling from there.
    uint64_t getNumBlocksInChunk(int index) const noexcept;
    // Bytes of chunk `index`; 0 when that size cannot be had (negative settings, or too large to map).
    uint64_t getChunkSize(int index) const noexcept;

    // Opens the chunk on first use. Throws IOException.
    SharedMemoryChunk* getChunk(int index);
    // The first data byte of block `id`. Throws IOException when the chunk cannot be opened or the
    // block's header does not lie inside it.
    void* getSharedMemoryAddress(int id);

    String const& getName() const noexcept { return mName; }

    static uint64_t* getSharedMemoryHeader(void* data) noexcept {
        return reinterpret_cast<uint64_t*>(static_cast<unsigned char*>(data) - 8);
    }
    static uint32_t getSharedMemorySize(void* data) noexcept {
        return static_cast<uint32_t>(*getSharedMemoryHeader(data) & 0xFFFFFFu);
    }
    // One atomic AND: the allocating process updates its marks in the same word.
    static void markAsNoLongerUsed(void* data) noexcept {
        __atomic_fetch_and(getSharedMemoryHeader(data), uint64_t{0xFFFFFF}, __ATOMIC_SEQ_CST);
    }

private:
    String mName;
    int32_t mBlockSize;
    int32_t mInitialBlocks;
    std::vector<SmartPtr<SharedMemoryChunk>> mChunks;
};

// The shared memory of the open document: replaced when a document logs in, released when it is
// disconnected; null while the document has none. Written on the client threads of the document
// connection while no engine of the document runs.
extern SmartPtr<SharedMemoryClient> engineSharedMemoryClient;

} // namespace base::core
