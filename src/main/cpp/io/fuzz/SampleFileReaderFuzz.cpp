// libFuzzer target: arbitrary bytes as a sample file, read the way the disk streamer and the analysis
// host read one: the header chunk by chunk (RIFF, RF64 and the in-progress ids, "ds64", "fmt ", "data",
// every other chunk kept whole, the "QNWM" warp markers among them), the samples range by range at both
// ends and across the middle, the header read again as a poller does, and the same bytes again behind a
// container offset. The file lives in a memory file so that no disk is touched. Refusals end in an
// IOException (or an EOSException for samples the header promises and the file lacks); anything else
// that escapes, a sanitizer report or a crash is a finding. Built and run by tools/fuzz.
#include "base/core/Exception.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/SampleData.h"
#include "src/main/cpp/io/SampleFileMetaChunk.h"
#include "src/main/cpp/io/WaveSampleFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The frames one read asks for: a disk-stream block is larger, but the ranges only need to cross the
// ends of the samples and the chunk boundaries the fuzzer makes.
constexpr uint64_t READ_FRAMES = 4096;
// The container offset the second pass reads the same bytes behind.
constexpr size_t CONTAINER_OFFSET = 7;

int memoryFile() {
    static int const fd = [] {
        int const made = memfd_create("sample-file-fuzz", MFD_CLOEXEC);
        if (made < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        return made;
    }();
    return fd;
}

void store(std::vector<uint8_t> const& bytes) {
    int const fd = memoryFile();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) {
        std::perror("memory file");
        std::abort();
    }
}

void readSamples(engine::WaveSampleFile& wave) {
    uint64_t const length = wave.getDescription().length;
    uint64_t const starts[] = {0, length / 2, length > READ_FRAMES ? length - READ_FRAMES : 0};
    for (uint64_t start : starts) {
        uint64_t const end = start + READ_FRAMES < length ? start + READ_FRAMES : length;
        std::unique_ptr<engine::SampleData> data(
            wave.readRange(engine::SampleRange(int64_t(start), int64_t(end)), READ_FRAMES));
    }
}

void readChunks(engine::WaveSampleFile const& wave) {
    // The warp markers and the chunks a writer keeps beside them, copied out whole.
    for (uint32_t id : {engine::riffId("QNWM"), engine::riffId("JUNK"), engine::riffId("LIST")}) {
        bool afterData = false;
        if (engine::SampleFileMetaChunk* chunk = wave.findMetaChunk(id, &afterData)) {
            std::vector<unsigned char> data(chunk->getSize());
            chunk->getData(data.data());
        }
    }
}

void readFile(engine::Filename const& name, uint64_t offset, engine::SampleFile::SampleFileMode mode) {
    engine::WaveSampleFile wave;
    try {
        wave.open(&name, offset, mode);
    } catch (base::core::IOException const&) {
        return;
    }
    try {
        readChunks(wave);
        readSamples(wave);
        wave.rereadHeader();
        readSamples(wave);
    } catch (base::core::IOException const&) {
    }
    wave.close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", memoryFile());
    engine::Filename const name(path);

    std::vector<uint8_t> bytes(data, data + size);
    store(bytes);
    readFile(name, 0, engine::SampleFile::READ);
    readFile(name, 0, engine::SampleFile::READ_STREAMING);

    std::vector<uint8_t> contained(CONTAINER_OFFSET, 0xA5);
    contained.insert(contained.end(), bytes.begin(), bytes.end());
    store(contained);
    readFile(name, CONTAINER_OFFSET, engine::SampleFile::READ);
    return 0;
}
