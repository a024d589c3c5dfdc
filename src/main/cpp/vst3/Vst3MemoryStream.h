// A growable in-memory IBStream: what a component writes with getState is read back by its controller's
// setComponentState. Reference-counted (starts at 1; the last release frees it). One thread at a time.
#pragma once

#include "src/main/cpp/vst3/Vst3ComponentInterfaces.h"

#include <atomic>
#include <utility>
#include <vector>

class Vst3MemoryStream : public Steinberg::IBStream {
public:
    Vst3MemoryStream() = default;
    // A stream over `data`, positioned at its start.
    explicit Vst3MemoryStream(std::vector<Steinberg::uint8> data) : mData(std::move(data)) {}
    virtual ~Vst3MemoryStream() = default;

    Steinberg::tresult queryInterface(Steinberg::TUID const iid, void** object) override;
    Steinberg::uint32 addRef() override;
    Steinberg::uint32 release() override;

    // Reads what is left up to numBytes; at the end kResultOk with 0 bytes read.
    Steinberg::tresult read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult write(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    // Positions outside 0..size give kInvalidArgument and leave the position alone.
    Steinberg::tresult seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult tell(Steinberg::int64* pos) override;

    std::vector<Steinberg::uint8> const& getData() const noexcept { return mData; }

private:
    std::atomic<Steinberg::uint32> mReferences{1};
    std::vector<Steinberg::uint8> mData;
    size_t mPosition = 0;
};
