/*
 * Checks named POSIX shared memory and, on top of it, a block heap whose ids address a chunk and
 * an offset. The fixture gives the process its own USER value, which goes into the digest that
 * forms an object's name. The first tests follow the name's life: the server creates it, clients
 * map the object under it, and the owner's close or removeName() takes it away while existing
 * mappings live on. The later tests create heap chunks as servers through BlockHeap and read them
 * back through SharedMemoryClient, including ids that must be refused. Failures are compared by
 * their full message text.
 */
#include "base/core/Exception.h"
#include "base/core/SharedMemory.h"
#include "base/core/SharedResourceName.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace base::core;

namespace {

// The test process runs under a user name of its own, so that its names never meet another test's.
class SharedMemoryTest : public ::testing::Test {
protected:
    // Must run before a test computes a name, as USER is part of it. The process id keeps test
    // processes running at the same time apart.
    void SetUp() override {
        char const* user = std::getenv("USER");
        mHadUser = user != nullptr;
        if (mHadUser)
            mOldUser = user;
        mUser = "quenda-shm-test-" + std::to_string(getpid());
        setenv("USER", mUser.c_str(), 1);
    }
    void TearDown() override {
        // An unset USER is remembered apart from an empty one, so that the environment ends up as
        // it was found.
        if (mHadUser)
            setenv("USER", mOldUser.c_str(), 1);
        else
            unsetenv("USER");
    }

    // sharedName already starts with a slash, so it can be appended to the directory as it is.
    static bool existsInDevShm(std::string const& sharedName) {
        struct stat status{};
        return stat(("/dev/shm" + sharedName).c_str(), &status) == 0;
    }

    std::string mUser;

private:
    bool mHadUser = false;
    std::string mOldUser;
};

// The program is put between single quotes for the shell, so it must not contain one itself.
// Trailing newlines are cut off, and if the pipe cannot be opened the result is empty.
std::string runPython(std::string const& program) {
    std::string command = "python3 -c '" + program + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::string();
    std::string out;
    std::array<char, 256> buffer{};
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), n);
    pclose(pipe);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Returns a fixed text when nothing is thrown, so a missing exception shows up as a readable
// mismatch. Exceptions other than IOException pass through to the test framework.
std::string ioMessage(std::function<void()> const& action) {
    try {
        action();
    } catch (IOException const& e) {
        return e.getMessage().getStdString();
    }
    return "(no exception)";
}

} // namespace

// The name the other processes compute: "/" + Base64 with "+-" of MD5("<user>-<name>"); the object
// appears under it in /dev/shm.
TEST_F(SharedMemoryTest, NameIsTheDigestOfUserAndPlainName) {
    // A fixed user makes both sides hash the same bytes, "alice-x". TearDown() puts the old value
    // back.
    setenv("USER", "alice", 1);
    std::string expected = runPython(
        "import base64,hashlib;"
        "print(\"/\"+base64.b64encode(hashlib.md5(b\"alice-x\").digest(),altchars=b\"+-\").decode())");
    // An MD5 digest has 16 bytes, which Base64 turns into 24 characters with padding, and the
    // slash makes 25. The check also stops the test when Python gave no output.
    ASSERT_EQ(expected.size(), 25u);
    EXPECT_EQ(getSharedResourceName(String("x")), expected);

    SmartPtr<SharedMemory> memory = SharedMemory::createServer(String("x"), 64);
    EXPECT_EQ(memory->getName(), expected);
    EXPECT_TRUE(existsInDevShm(expected));
    memory->close();
    EXPECT_FALSE(existsInDevShm(expected));
}

TEST_F(SharedMemoryTest, ClientSeesWhatTheServerWritesAndKeepsItsMappingAfterTheOwnerLeft) {
    SmartPtr<SharedMemory> server = SharedMemory::createServer(String("meters"), 4096);
    EXPECT_TRUE(server->isOpen());
    EXPECT_TRUE(server->isOwner());
    auto* serverBytes = static_cast<unsigned char*>(server->getAddress());
    // Fresh memory must read as zero over its whole length, since clients may look at it before
    // the server has written anything.
    for (size_t i = 0; i < 4096; ++i)
        ASSERT_EQ(serverBytes[i], 0) << i;
    std::memcpy(serverBytes + 100, "level", 5);

    SmartPtr<SharedMemory> client = SharedMemory::createClient(String("meters"), 4096);
    EXPECT_TRUE(client->isOpen());
    EXPECT_FALSE(client->isOwner());
    auto* clientBytes = static_cast<unsigned char*>(client->getAddress());
    // Both mappings live in this one process. Different addresses show that the client has a
    // mapping of its own, so finding "level" there proves that the memory is shared.
    EXPECT_NE(clientBytes, serverBytes);
    EXPECT_EQ(std::memcmp(clientBytes + 100, "level", 5), 0);

    std::string name = server->getName();
    // The owner's close unmaps its side and removes the name. The client's mapping stays valid,
    // because the kernel keeps the object until the last mapping is gone.
    server->close();
    EXPECT_EQ(server->getSize(), 0u);
    EXPECT_FALSE(existsInDevShm(name));
    clientBytes[0] = 7; // still mapped
    EXPECT_EQ(clientBytes[0], 7);
    EXPECT_EQ(ioMessage([] { SharedMemory::createClient(String("meters"), 4096); }),
              "Could not open shared memory with name \"meters\" and size of 4096\nNo such file or directory");
}

// A process about to end removes the name of its memory at once and keeps the mapping, which its other
// threads may still be writing into; closing afterwards only unmaps.
TEST_F(SharedMemoryTest, RemovingTheNameKeepsTheOwnersMapping) {
    SmartPtr<SharedMemory> server = SharedMemory::createServer(String("slots"), 4096);
    std::string const name = server->getName();
    ASSERT_TRUE(existsInDevShm(name));
    auto* bytes = static_cast<unsigned char*>(server->getAddress());
    // Gives up the ownership together with the name, which is why isOwner() turns false while the
    // address stays the same.
    server->removeName();
    EXPECT_FALSE(existsInDevShm(name));
    EXPECT_FALSE(server->isOwner());
    EXPECT_EQ(server->getAddress(), bytes);
    bytes[4095] = 9; // still mapped
    EXPECT_EQ(bytes[4095], 9);
    EXPECT_EQ(ioMessage([] { SharedMemory::createClient(String("slots"), 4096); }),
              "Could not open shared memory with name \"slots\" and size of 4096\nNo such file or directory");
    // A new owner of the name is not touched by the old one's close.
    SmartPtr<SharedMemory> next = SharedMemory::createServer(String("slots"), 4096);
    // The name now belongs to next. The old server is no longer an owner, so its close must leave
    // the name in place.
    server->close();
    EXPECT_TRUE(existsInDevShm(next->getName()));
}

// A memory left behind by a crashed owner is replaced: the new one is zeroed and of the new size.
TEST_F(SharedMemoryTest, CreateReplacesAStaleObject) {
    std::string name = getSharedResourceName(String("stale"));
    // Makes the leftover directly with POSIX calls, under the name createServer() will compute. It
    // has 128 bytes and starts with "garbage", so reuse would show in both content and size.
    int fd = shm_open(name.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 128), 0);
    ASSERT_EQ(write(fd, "garbage", 7), 7);
    close(fd);

    SmartPtr<SharedMemory> memory = SharedMemory::createServer(String("stale"), 8192);
    auto* bytes = static_cast<unsigned char*>(memory->getAddress());
    // These seven bytes held "garbage" in the old object.
    EXPECT_EQ(std::memcmp(bytes, "\0\0\0\0\0\0\0", 7), 0);
    struct stat status{};
    ASSERT_EQ(stat(("/dev/shm" + name).c_str(), &status), 0);
    // The size is the new 8192 and not the old 128, and the mode gives access to the owner alone.
    EXPECT_EQ(status.st_size, 8192);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(SharedMemoryTest, OpenRefusesShortObjectsAndStrangers) {
    SmartPtr<SharedMemory> server = SharedMemory::createServer(String("short"), 4096);
    // The client asks for twice what the object holds. Mapping it anyway would let accesses beyond
    // the end of the object raise SIGBUS.
    EXPECT_EQ(ioMessage([] { SharedMemory::createClient(String("short"), 8192); }),
              "Could not open shared memory with name \"short\" and size of 8192\nIt holds only 4096 bytes");

    // The size check above runs for every user, and only the rest needs root.
    if (geteuid() != 0)
        GTEST_SKIP() << "giving an object to another user needs root";
    SmartPtr<SharedMemory> foreign = SharedMemory::createServer(String("foreign"), 4096);
    // The object changes hands after its creation, while its size and name still fit. The owner is
    // thus the one thing left for the client to object to.
    ASSERT_EQ(chown(("/dev/shm" + foreign->getName()).c_str(), 65534, 65534), 0);
    EXPECT_EQ(ioMessage([] { SharedMemory::createClient(String("foreign"), 4096); }),
              "Could not open shared memory with name \"foreign\" and size of 4096\nIt belongs to another user");
}

// ---------------------------------------------------------------------------------------------------

namespace {

// The allocating side of the block heap: creates chunks 0..count-1 of the client's sizes.
struct BlockHeap {
    // The chunk names, such as "ids-0", must match those the client builds when it opens a chunk.
    // The sizes come from client itself, so both sides follow one growth rule.
    BlockHeap(char const* name, int blockSize, int initialBlocks, int count) : client(name, blockSize, initialBlocks) {
        for (int i = 0; i < count; ++i) {
            std::string chunkName = std::string(name) + "-" + std::to_string(i);
            chunks.push_back(SharedMemory::createServer(String(chunkName.c_str()),
                                                        static_cast<unsigned long>(client.getChunkSize(i))));
        }
    }
    unsigned char* chunk(int i) const { return static_cast<unsigned char*>(chunks[static_cast<size_t>(i)]->getAddress()); }

    // Must stay declared before chunks, as members are built in this order and the constructor
    // body needs the client's sizes.
    SharedMemoryClient client;
    std::vector<SmartPtr<SharedMemory>> chunks;
};

} // namespace

TEST_F(SharedMemoryTest, ChunksDoubleFromTheThirdOn) {
    SharedMemoryClient client(String("heap"), 4096, 16);
    // The first two chunks have the initial 16 blocks, then the number doubles: chunk 4 has 16 * 2
    // * 2 * 2 = 128. Times 4096 bytes per block that gives the 524288 below.
    uint64_t const blocks[] = {16, 16, 32, 64, 128};
    uint64_t const sizes[] = {65536, 65536, 131072, 262144, 524288};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(client.getNumBlocksInChunk(i), blocks[i]) << i;
        EXPECT_EQ(client.getChunkSize(i), sizes[i]) << i;
    }
    // Sizes that cannot be had give 0 instead of a wrapped-around number.
    EXPECT_EQ(client.getChunkSize(255), 0u);
    // A negative block size is treated like an overflow and also yields 0.
    EXPECT_EQ(SharedMemoryClient(String("heap"), -1, 16).getChunkSize(0), 0u);
}

TEST_F(SharedMemoryTest, BlockIdAddressesChunkAndOffset) {
    // The upper 8 bits of an id hold the chunk index and the lower 24 the byte offset of the
    // block's header. This one is 33554448, which means chunk 2, offset 16.
    int const id = (2 << 24) + 16;
    EXPECT_EQ(SharedMemoryClient::getChunkIndex(id), 2u);
    EXPECT_EQ(SharedMemoryClient::getOffsetInChunk(id), 16u);
    EXPECT_EQ(SharedMemoryClient::getChunkIndex(static_cast<int>(0xFF000010u)), 255u); // unsigned shift

    BlockHeap heap("heap", 4096, 16, 4);
    // The low 24 bits hold the size, 64, and the bits above them carry a nonzero pattern that
    // markAsNoLongerUsed() has to clear.
    uint64_t header = 64 | (uint64_t{0xABCDEF} << 24);
    std::memcpy(heap.chunk(2) + 16, &header, 8);
    std::memcpy(heap.chunk(2) + 24, "data", 4);

    // The returned address lies behind the 8-byte header: offset 16 plus 8 is 24, where "data" was
    // written.
    auto* data = static_cast<unsigned char*>(heap.client.getSharedMemoryAddress(id));
    SharedMemoryChunk* chunk = heap.client.getChunk(2);
    EXPECT_EQ(chunk->getSize(), 131072u);
    EXPECT_EQ(data, chunk->getAddress() + 24);
    EXPECT_EQ(std::memcmp(data, "data", 4), 0);
    EXPECT_EQ(SharedMemoryClient::getSharedMemoryHeader(data), reinterpret_cast<uint64_t*>(chunk->getAddress() + 16));
    EXPECT_EQ(SharedMemoryClient::getSharedMemorySize(data), 64u);
    EXPECT_EQ(heap.client.getChunk(2), chunk); // opened once and kept

    // Clears everything above the size. The size itself survives, so the header reads as plain 64
    // afterwards.
    SharedMemoryClient::markAsNoLongerUsed(data);
    uint64_t seen = 0;
    std::memcpy(&seen, heap.chunk(2) + 16, 8); // through the allocator's own mapping
    EXPECT_EQ(seen, 64u);
}

// Ids come from another process: an offset whose header would not lie inside its chunk, or a chunk
// that is missing or shorter than its size, is refused instead of handing out a stray pointer.
TEST_F(SharedMemoryTest, BadBlockIdsAreRefused) {
    BlockHeap heap("ids", 4096, 16, 2);
    // Chunk 0 has 65536 bytes, so a header of 8 bytes fits at 65528 at the latest.
    EXPECT_NE(heap.client.getSharedMemoryAddress(65528), nullptr); // the last header of chunk 0
    // A header at 65529 would end one byte past the chunk, and 0xFFFFFF is the largest offset in
    // chunk 0. 0xFF000000 selects chunk 255, whose size is 0, so no offset in it is valid. The
    // last id is well formed, but just chunks 0 and 1 were created.
    struct Case {
        int id;
        char const* message;
    } const cases[] = {
        {65529, "Invalid shared memory id 65529 of \"ids\""},
        {0xFFFFFF, "Invalid shared memory id 16777215 of \"ids\""},
        {static_cast<int>(0xFF000000u), "Invalid shared memory id -16777216 of \"ids\""},
        {(2 << 24) + 16, "Could not open shared memory with name \"ids-2\" and size of 131072\nNo such file or directory"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(ioMessage([&] { heap.client.getSharedMemoryAddress(c.id); }), c.message) << c.id;

    // The same id failed above because the chunk was missing. Now it exists but is too short, and
    // the new message shows that the earlier failure was not remembered.
    SmartPtr<SharedMemory> shortChunk = SharedMemory::createServer(String("ids-2"), 4096);
    EXPECT_EQ(ioMessage([&] { heap.client.getSharedMemoryAddress((2 << 24) + 16); }),
              "Could not open shared memory with name \"ids-2\" and size of 131072\nIt holds only 4096 bytes");
}
