// The base of the media layer's sample files: a description of the samples and the mode the file was
// opened in. The File part of a SampleFile itself stays closed; concrete files do their I/O through a
// member file of their own format (WaveSampleFile through its RiffFile).
#pragma once

#include "src/main/cpp/io/File.h"
#include "src/main/cpp/io/SampleDescription.h"

namespace engine {

class SampleFile : public File {
public:
    enum SampleFileMode : int32_t {
        READ_UPDATE = 0, // an existing file that may be updated
        READ = 1,        // the audio analysis host's mode
        READ_STREAMING = 2,
        WRITE = 3, // a new file, created or truncated
        NOT_OPENED = 4,
    };

    SampleFile() = default;
    ~SampleFile() override = default;

    virtual void open(Filename const* name, uint64_t fileOffset, SampleFileMode mode) = 0;
    virtual void close() { mOpen = false; }
    virtual void flush() {}
    virtual bool hasChanged() { return false; }

    SampleDescription const& getDescription() const { return mDescription; }
    bool isOpen() const { return mOpen; }
    bool isInitialised() const { return mInitialised; }
    SampleFileMode getSampleFileMode() const { return mMode; }

protected:
    bool mOpen = false;
    bool mInitialised = false;
    SampleDescription mDescription;
    SampleFileMode mMode = NOT_OPENED;
};

} // namespace engine
