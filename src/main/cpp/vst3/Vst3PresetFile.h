// VST 3 preset files (".vstpreset"): the file stream that reports a failing close, and our reader and
// writer of the format: a 48-byte header ("VST3", version 1, the class id as 32 ASCII characters, the
// offset of the chunk list), the chunks ("Comp" the component's state, "Cont" the controller's), and the
// chunk list ("List", a count, then per chunk its four-character id, offset and size). Numbers are
// little-endian.
//
// Threads: the plug-in host's main thread. Life: a stream and a preset file live for one save or load.
#pragma once

#include "base/core/String.h"
#include "src/main/cpp/vst3/Vst3ComponentInterfaces.h"

#include <atomic>
#include <cstdio>
#include <vector>

class FileStreamWithCloseMethod : public Steinberg::IBStream {
public:
    // Takes the file (closed by close or by the last release).
    FileStreamWithCloseMethod(FILE* file, base::core::String path) noexcept;
    virtual ~FileStreamWithCloseMethod();

    Steinberg::tresult queryInterface(Steinberg::TUID const iid, void** object) override;
    Steinberg::uint32 addRef() override;
    Steinberg::uint32 release() override;

    Steinberg::tresult read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult write(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult tell(Steinberg::int64* pos) override;

    // Throws IOException "Could not close <path>: errno = <n>" when fclose fails.
    void close();

private:
    std::atomic<Steinberg::uint32> mReferences{1};
    FILE* mFile;
    base::core::String mPath;
};

class Vst3PresetFile {
public:
    static constexpr Steinberg::int32 FORMAT_VERSION = 1;
    static constexpr Steinberg::int32 HEADER_BYTES = 48;
    static constexpr Steinberg::int32 LIST_OFFSET_POSITION = 40;

    struct Entry {
        char id[4];
        Steinberg::int64 offset;
        Steinberg::int64 size;
    };

    Vst3PresetFile(Steinberg::IBStream* stream, Steinberg::FUID const& classId) noexcept;

    // Writing, in this order.
    bool writeHeader();
    bool storeComponentState(Steinberg::Vst::IComponent* component);
    bool storeControllerState(Steinberg::Vst::IEditController* controller);
    bool writeChunkList();

    // Reading: the header and the chunk list; false for another format or another class id.
    bool readChunkList();
    Entry const* getEntry(char const (&id)[5]) const;
    // The bytes of a chunk; false when it cannot be read whole.
    bool readChunk(Entry const& entry, std::vector<Steinberg::uint8>& bytes);
    std::vector<Entry> const& getEntries() const noexcept { return mEntries; }

    // Restores the component from "Comp", the controller's view of it, and the controller from "Cont"
    // when there is one. False when the file is not a preset of `classId` or a part refuses its state.
    static bool loadPreset(Steinberg::IBStream* stream, Steinberg::FUID const& classId,
                           Steinberg::Vst::IComponent* component, Steinberg::Vst::IEditController* controller);

private:
    bool writeBytes(void const* bytes, Steinberg::int32 count);
    bool readBytes(void* bytes, Steinberg::int32 count);
    bool storeChunk(char const (&id)[5], Steinberg::IBStream* source, bool component, Steinberg::FUnknown* part);

    Steinberg::IBStream* mStream;
    Steinberg::FUID mClassId;
    std::vector<Entry> mEntries;
};
