/*
 * Reads and writes VST3 preset files through a stream that wraps a C file handle. Saving goes
 * strictly forward: the header with a blank list offset, the component's state, the controller's
 * state, then the chunk list, after which the blank offset is filled in. Loading goes the other
 * way, from the header to the list and from there to the chunks, which are copied to memory before
 * the plug-in sees them. The entries gathered in memory connect the steps. Failures are reported
 * as false or a result code, except that closing the file throws.
 */
#include "src/main/cpp/vst3/Vst3PresetFile.h"

#include "base/core/Exception.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/vst3/Vst3InterfaceIds.h"
#include "src/main/cpp/vst3/Vst3MemoryStream.h"
#include "src/main/cpp/vst3/Vst3References.h"

#include <cerrno>
#include <cstring>
#include <string>

using base::core::IOException;
using base::core::String;
using base::core::StringBuilder;
using namespace Steinberg;

// ---- the file stream

FileStreamWithCloseMethod::FileStreamWithCloseMethod(FILE* file, String path) noexcept
    : mFile(file), mPath(std::move(path)) {}

// Closes a file that is still open, but ignores the result. A writer that must know whether its
// data arrived has to call close() itself.
FileStreamWithCloseMethod::~FileStreamWithCloseMethod() {
    if (mFile != nullptr)
        std::fclose(mFile);
}

tresult FileStreamWithCloseMethod::queryInterface(TUID const iid, void** object) {
    return vst3::queryOwnInterface<IBStream>(this, IBStream_iid, iid, object);
}

uint32 FileStreamWithCloseMethod::addRef() {
    return vst3::addReference(mReferences);
}

uint32 FileStreamWithCloseMethod::release() {
    return vst3::releaseReference(this, mReferences);
}

// Repeats fread until the whole amount has arrived. If the file ends early the result is
// kResultFalse, although the bytes read so far are in the buffer and have been counted.
tresult FileStreamWithCloseMethod::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    if (mFile == nullptr)
        return kResultFalse;
    if (numBytes <= 0)
        return kResultOk;
    int32 done = 0;
    while (done < numBytes) {
        size_t n = std::fread(static_cast<char*>(buffer) + done, 1, static_cast<size_t>(numBytes - done), mFile);
        if (n == 0)
            return kResultFalse;
        done += static_cast<int32>(n);
        if (numBytesRead != nullptr)
            *numBytesRead = done;
    }
    return kResultOk;
}

tresult FileStreamWithCloseMethod::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
    if (mFile == nullptr)
        return kResultFalse;
    if (numBytes <= 0)
        return kResultOk;
    // fwrite may take only part of the data, so the loop continues behind what has been accepted
    // and gives up when a call accepts nothing.
    int32 done = 0;
    while (done < numBytes) {
        size_t n = std::fwrite(static_cast<char const*>(buffer) + done, 1, static_cast<size_t>(numBytes - done), mFile);
        if (n == 0)
            return kResultFalse;
        done += static_cast<int32>(n);
        if (numBytesWritten != nullptr)
            *numBytesWritten = done;
    }
    return kResultOk;
}

tresult FileStreamWithCloseMethod::seek(int64 pos, int32 mode, int64* result) {
    if (mFile == nullptr || mode < kIBSeekSet || mode > kIBSeekEnd)
        return kResultFalse;
    // The stream's modes are translated by name, so the code does not rely on their having the
    // same numbers as the C constants.
    int const whence = mode == kIBSeekSet ? SEEK_SET : mode == kIBSeekCur ? SEEK_CUR : SEEK_END;
    if (fseeko(mFile, static_cast<off_t>(pos), whence) != 0)
        return kResultFalse;
    if (result != nullptr)
        *result = static_cast<int64>(ftello(mFile));
    return kResultOk;
}

tresult FileStreamWithCloseMethod::tell(int64* pos) {
    if (mFile == nullptr)
        return kResultFalse;
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = static_cast<int64>(ftello(mFile));
    return kResultOk;
}

// A second call does nothing, and after the first the stream's other operations return
// kResultFalse.
void FileStreamWithCloseMethod::close() {
    if (mFile == nullptr)
        return;
    FILE* file = mFile;
    // Cleared before fclose, because the handle is invalid afterwards even if closing fails.
    // Otherwise the destructor would close it a second time when the exception below is thrown.
    mFile = nullptr;
    if (std::fclose(file) != 0)
        throw IOException(String(StringBuilder("Could not close ") + mPath + ": errno = " + String::fromInt(errno)));
}

// ---- the preset file

namespace {

// The arrays have room for a terminator, but only the four letters are written to the file and
// compared.
constexpr char COMPONENT_CHUNK[5] = "Comp";
constexpr char CONTROLLER_CHUNK[5] = "Cont";
constexpr char LIST_CHUNK[5] = "List";
constexpr char HEADER_ID[5] = "VST3";

} // namespace

Vst3PresetFile::Vst3PresetFile(IBStream* stream, FUID const& classId) noexcept : mStream(stream), mClassId(classId) {}

// Succeeds only if the stream both reports success and has taken the full count.
bool Vst3PresetFile::writeBytes(void const* bytes, int32 count) {
    int32 written = 0;
    return mStream->write(const_cast<void*>(bytes), count, &written) == kResultOk && written == count;
}

bool Vst3PresetFile::readBytes(void* bytes, int32 count) {
    // Starts at 0, so a stream that reports success without setting the count fails the comparison
    // for a non-zero request.
    int32 read = 0;
    return mStream->read(bytes, count, &read) == kResultOk && read == count;
}

// Writes 4 + 4 + 32 + 8 = 48 bytes. The last eight are a placeholder at position 40, because the
// list's offset is known only after the states have been stored. The class id must be exactly 32
// characters long or the fields behind it would shift.
bool Vst3PresetFile::writeHeader() {
    std::string const id = mClassId.toString();
    int64 const listOffset = 0;
    return id.size() == 32 && mStream->seek(0, IBStream::kIBSeekSet, nullptr) == kResultOk &&
           writeBytes(HEADER_ID, 4) && writeBytes(&FORMAT_VERSION, 4) && writeBytes(id.data(), 32) &&
           writeBytes(&listOffset, 8);
}

// Lets the plug-in write its state straight into the file and takes the chunk's size from the
// stream's position before and after. The plug-in must therefore leave the stream at the end of
// what it wrote. The component flag must match the part's real type, as the casts are not checked.
bool Vst3PresetFile::storeChunk(char const (&id)[5], IBStream*, bool component, FUnknown* part) {
    Entry entry{};
    std::memcpy(entry.id, id, 4);
    if (mStream->tell(&entry.offset) != kResultOk)
        return false;
    tresult result = component ? static_cast<Vst::IComponent*>(part)->getState(mStream)
                               : static_cast<Vst::IEditController*>(part)->getState(mStream);
    int64 end = 0;
    if (result != kResultOk || mStream->tell(&end) != kResultOk)
        return false;
    // If the component writes 100 bytes behind the 48-byte header, its entry is offset 48, size
    // 100, and the controller's chunk starts at 148.
    entry.size = end - entry.offset;
    mEntries.push_back(entry);
    return true;
}

bool Vst3PresetFile::storeComponentState(Vst::IComponent* component) {
    return component != nullptr && storeChunk(COMPONENT_CHUNK, mStream, true, component);
}

bool Vst3PresetFile::storeControllerState(Vst::IEditController* controller) {
    return controller != nullptr && storeChunk(CONTROLLER_CHUNK, mStream, false, controller);
}

// Appends the list at the current position, then goes back to put its offset into the header. With
// chunks of 100 and 20 bytes the list starts at 168 and takes 8 + 2 * 20 = 48 bytes, so the file
// ends at 216, where the stream is left.
bool Vst3PresetFile::writeChunkList() {
    int64 listOffset = 0;
    if (mStream->tell(&listOffset) != kResultOk || !writeBytes(LIST_CHUNK, 4))
        return false;
    int32 const count = static_cast<int32>(mEntries.size());
    if (!writeBytes(&count, 4))
        return false;
    for (Entry const& entry : mEntries) {
        if (!writeBytes(entry.id, 4) || !writeBytes(&entry.offset, 8) || !writeBytes(&entry.size, 8))
            return false;
    }
    int64 end = 0;
    return mStream->tell(&end) == kResultOk &&
           mStream->seek(LIST_OFFSET_POSITION, IBStream::kIBSeekSet, nullptr) == kResultOk &&
           writeBytes(&listOffset, 8) && mStream->seek(end, IBStream::kIBSeekSet, nullptr) == kResultOk;
}

// Fills the entries from the file. False means that the file is not a preset of this plug-in class
// or is malformed, and the entries may then be incomplete.
bool Vst3PresetFile::readChunkList() {
    mEntries.clear();
    char header[4];
    int32 version = 0;
    // One byte longer than the id and zeroed, so that fromString receives a terminated string.
    char id[33] = {};
    int64 listOffset = 0;
    if (mStream->seek(0, IBStream::kIBSeekSet, nullptr) != kResultOk || !readBytes(header, 4) ||
        std::memcmp(header, HEADER_ID, 4) != 0 || !readBytes(&version, 4) || !readBytes(id, 32) ||
        !readBytes(&listOffset, 8))
        return false;
    FUID fileClass;
    // A preset of another plug-in is refused here, before any state is read.
    if (!fileClass.fromString(id) || !(fileClass == mClassId))
        return false;
    int32 count = 0;
    if (listOffset < HEADER_BYTES || mStream->seek(listOffset, IBStream::kIBSeekSet, nullptr) != kResultOk ||
        !readBytes(header, 4) || std::memcmp(header, LIST_CHUNK, 4) != 0 || !readBytes(&count, 4) || count < 0 ||
        count > 1024)
        return false;
    for (int32 i = 0; i < count; ++i) {
        Entry entry{};
        if (!readBytes(entry.id, 4) || !readBytes(&entry.offset, 8) || !readBytes(&entry.size, 8) ||
            entry.offset < HEADER_BYTES || entry.size < 0 || entry.offset + entry.size > listOffset)
            return false;
        mEntries.push_back(entry);
    }
    return true;
}

// Returns the first entry with this id, or null. The pointer leads into the vector and is valid
// only until the entries change.
Vst3PresetFile::Entry const* Vst3PresetFile::getEntry(char const (&id)[5]) const {
    for (Entry const& entry : mEntries) {
        if (std::memcmp(entry.id, id, 4) == 0)
            return &entry;
    }
    return nullptr;
}

bool Vst3PresetFile::readChunk(Entry const& entry, std::vector<uint8>& bytes) {
    if (entry.size > INT32_MAX || mStream->seek(entry.offset, IBStream::kIBSeekSet, nullptr) != kResultOk)
        return false;
    bytes.assign(static_cast<size_t>(entry.size), 0);
    // An empty chunk counts as read and leaves an empty vector.
    return entry.size == 0 || readBytes(bytes.data(), static_cast<int32>(entry.size));
}

// Applies a preset in a fixed order: the component's state to the component, the same state to the
// controller, then the controller's own state. A failure part of the way leaves the earlier steps
// in effect.
bool Vst3PresetFile::loadPreset(IBStream* stream, FUID const& classId, Vst::IComponent* component,
                                Vst::IEditController* controller) {
    Vst3PresetFile file(stream, classId);
    if (component == nullptr || !file.readChunkList())
        return false;
    Entry const* componentEntry = file.getEntry(COMPONENT_CHUNK);
    std::vector<uint8> componentState;
    // The component's chunk is required and is read in full first, so a file without it fails
    // before the plug-in has been changed.
    if (componentEntry == nullptr || !file.readChunk(*componentEntry, componentState))
        return false;
    // Each call gets a stream of its own, as the previous reader may have moved the position. Only
    // our reference is released afterwards, so a plug-in that took one may keep the stream.
    auto apply = [](std::vector<uint8> const& bytes, auto&& call) {
        auto* memory = new Vst3MemoryStream(bytes);
        tresult result = call(memory);
        memory->release();
        return result == kResultOk;
    };
    if (!apply(componentState, [&](IBStream* s) { return component->setState(s); }))
        return false;
    if (controller == nullptr)
        return true;
    // The controller mirrors the processor's parameters, so it has to learn the component's state
    // before its own state is set.
    if (!apply(componentState, [&](IBStream* s) { return controller->setComponentState(s); }))
        return false;
    Entry const* controllerEntry = file.getEntry(CONTROLLER_CHUNK);
    // The controller's chunk is optional: savePreset stores none for a plug-in without a
    // controller.
    if (controllerEntry == nullptr)
        return true;
    std::vector<uint8> controllerState;
    return file.readChunk(*controllerEntry, controllerState) &&
           apply(controllerState, [&](IBStream* s) { return controller->setState(s); });
}
