// The application's side of the shared-memory readouts, played by a python3 child process: it creates
// the chunks with shm_open under the names the engine's SharedMemoryClient derives (plain name + "-" +
// index, made system-wide by getSharedResourceName), writes block headers and reads words back, so that a
// test sees the engine's writes the way the application does. The chunks are unlinked when the process
// ends.
#pragma once

#include "base/core/SharedMemory.h"
#include "base/core/SharedResourceName.h"
#include "base/core/String.h"

#include <cinttypes>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace sharedmemorytest {

class Application {
public:
    // `name` is the shared memory's plain name, as the document gives it to the engine.
    explicit Application(std::string name) : mName(std::move(name)) {
        static char const* const program =
            "import mmap, os, struct, sys, _posixshmem\n"
            "chunks = {}\n"
            "try:\n"
            "    for line in sys.stdin:\n"
            "        words = line.split()\n"
            "        if words[0] == 'create':\n"
            "            fd = _posixshmem.shm_open(words[1], os.O_CREAT | os.O_EXCL | os.O_RDWR, mode=0o600)\n"
            "            os.ftruncate(fd, int(words[2]))\n"
            "            chunks[words[1]] = mmap.mmap(fd, int(words[2]))\n"
            "            os.close(fd)\n"
            "            print('ok', flush=True)\n"
            "        elif words[0] == 'put':\n"
            "            struct.pack_into('<Q', chunks[words[1]], int(words[2]), int(words[3], 16))\n"
            "            print('ok', flush=True)\n"
            "        elif words[0] == 'get':\n"
            "            print('%016X' % struct.unpack_from('<Q', chunks[words[1]], int(words[2]))[0], flush=True)\n"
            "finally:\n"
            "    for name in chunks:\n"
            "        _posixshmem.shm_unlink(name)\n";
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            throw std::runtime_error("no pipe for the application");
        mPid = fork();
        if (mPid == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
                close(fd);
            execlp("python3", "python3", "-c", program, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        mInput = toChild[1];
        mOutput = fdopen(fromChild[0], "r");
    }
    ~Application() {
        // End of input: the script unlinks its chunks and ends.
        if (mInput >= 0)
            close(mInput);
        if (mOutput != nullptr)
            fclose(mOutput);
        if (mPid > 0)
            waitpid(mPid, nullptr, 0);
    }
    Application(Application const&) = delete;
    Application& operator=(Application const&) = delete;

    std::string chunkName(int index) const {
        return base::core::getSharedResourceName(base::core::String((mName + "-" + std::to_string(index)).c_str()));
    }
    // Chunk `index` of `bytes` bytes, zeroed.
    void createChunk(int index, uint64_t bytes) {
        expectOk(ask("create " + chunkName(index) + " " + std::to_string(bytes)));
    }
    // The 64-bit word at `offset` of chunk `index`, in the machine's byte order.
    void put(int index, uint64_t offset, uint64_t word) {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016" PRIX64, word);
        expectOk(ask("put " + chunkName(index) + " " + std::to_string(offset) + " " + hex));
    }
    uint64_t get(int index, uint64_t offset) {
        return std::stoull(ask("get " + chunkName(index) + " " + std::to_string(offset)), nullptr, 16);
    }

private:
    std::string ask(std::string const& command) {
        std::string line = command + "\n";
        if (write(mInput, line.data(), line.size()) != ssize_t(line.size()))
            throw std::runtime_error("the application took no command");
        char answer[64];
        if (std::fgets(answer, sizeof answer, mOutput) == nullptr)
            throw std::runtime_error("the application did not answer " + command);
        std::string text(answer);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }
    static void expectOk(std::string const& answer) {
        if (answer != "ok")
            throw std::runtime_error("the application answered " + answer);
    }

    std::string const mName;
    pid_t mPid = -1;
    int mInput = -1;
    FILE* mOutput = nullptr;
};

// The application with chunks 0 and 1 of `blocks` blocks of `blockSize` bytes each, and the engine's
// shared-memory client on them for as long as this lives (the client goes first).
class ApplicationWithClient {
public:
    ApplicationWithClient(std::string const& name, int blockSize, int blocks) : application(name) {
        application.createChunk(0, uint64_t(blockSize) * uint64_t(blocks));
        application.createChunk(1, uint64_t(blockSize) * uint64_t(blocks));
        base::core::engineSharedMemoryClient =
            new base::core::SharedMemoryClient(base::core::String(name.c_str()), blockSize, blocks);
    }
    ~ApplicationWithClient() { base::core::engineSharedMemoryClient = nullptr; }
    ApplicationWithClient(ApplicationWithClient const&) = delete;
    ApplicationWithClient& operator=(ApplicationWithClient const&) = delete;

    Application application;
};

// The application's side played in this process: chunk 0 of `blocks` blocks of `blockSize` bytes, every
// block's header its size, and the engine's shared-memory client on it for as long as this lives (the
// client goes first).
class SegmentWithClient {
public:
    SegmentWithClient(std::string const& name, int blockSize, int blocks)
        : mSegment(base::core::SharedMemory::createServer(base::core::String((name + "-0").c_str()),
                                                          uint64_t(blockSize) * uint64_t(blocks))) {
        for (int block = 0; block < blocks; ++block) {
            uint64_t const header = uint64_t(blockSize);
            std::memcpy(static_cast<unsigned char*>(mSegment->getAddress()) + block * blockSize, &header, 8);
        }
        base::core::engineSharedMemoryClient =
            new base::core::SharedMemoryClient(base::core::String(name.c_str()), blockSize, blocks);
    }
    ~SegmentWithClient() { base::core::engineSharedMemoryClient = nullptr; }
    SegmentWithClient(SegmentWithClient const&) = delete;
    SegmentWithClient& operator=(SegmentWithClient const&) = delete;

private:
    base::core::SmartPtr<base::core::SharedMemory> mSegment;
};

} // namespace sharedmemorytest
