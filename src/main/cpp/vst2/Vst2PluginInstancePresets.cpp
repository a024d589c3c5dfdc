// The VST 2 adapter's preset files: .fxp programs and .fxb banks read and written by the host, other
// formats handed to plug-ins through the host's preset extensions, and the ".h2p" text passed as a chunk.
// Main thread of the plug-in host.
#include "src/main/cpp/plugin/PresetFileBytes.h"
#include "src/main/cpp/vst2/Vst2PluginInstance.h"

#include "base/core/Exception.h"
#include "base/core/FileStreams.h"
#include "base/core/InputStream.h"
#include "base/core/OutputStream.h"
#include "base/core/StringBuilder.h"
#include "base/core/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using base::core::IOException;
using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

namespace {

constexpr int32_t fourCC(char const (&text)[5]) {
    // Going through uint8_t keeps a char with its top bit set from spreading ones over the other
    // bytes. The first letter lands in the highest byte, so "CcnK" gives 0x43636E4B and a
    // big-endian write puts the letters in the file in reading order.
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) |
                                static_cast<uint32_t>(static_cast<uint8_t>(text[3])));
}

constexpr int32_t CHUNK_MAGIC = fourCC("CcnK");
constexpr int32_t PROGRAM_PARAMETERS = fourCC("FxCk");
constexpr int32_t PROGRAM_CHUNK = fourCC("FPCh");
constexpr int32_t BANK_PARAMETERS = fourCC("FxBk");
constexpr int32_t BANK_CHUNK = fourCC("FBCh");
constexpr size_t PROGRAM_NAME_BYTES = 28;
constexpr size_t BANK_FUTURE_BYTES = 124;
constexpr size_t MESSAGE_BYTES = 128;

// Turns a field read in the wrong byte order into its real value: 0x01000000 becomes 1.
int32_t swapped(int32_t value) {
    return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(value)));
}

String systemError(int error) {
    return String(std::strerror(error));
}

// Writes into a temporary file beside the path and renames it over the path once it is closed, so that a
// failed save leaves the old file as it was and no temporary behind.
void replaceFile(String const& path, std::vector<uint8_t> const& bytes) {
    // The temporary name extends the target's own path, so both lie in one directory and the
    // rename stays within one file system.
    std::string const native = path.getStdString();
    std::string temporary = native + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0)
        throw IOException(String(StringBuilder("Could not create file ") + path + ": " + systemError(errno)));
    // mkstemp creates the file readable by its owner alone; the mode is widened here because the
    // rename carries it over to the preset.
    fchmod(fd, 0644);
    // The stream below opens the file again by name, so this descriptor is no longer needed.
    close(fd);
    try {
        SmartPtr<base::core::OutputStream> out = base::core::FileOutputStream::create(
            String(temporary.c_str()), false, base::core::TextEncoding::getLatin1(), 1024);
        out->writeBytes(bytes.data(), bytes.size());
        // Closing inside the try block lets an error raised by the close remove the temporary file
        // too, before the rename can put it in place.
        out->close();
    } catch (...) {
        unlink(temporary.c_str());
        throw;
    }
    if (rename(temporary.c_str(), native.c_str()) != 0) {
        // errno is kept first because unlink may overwrite it before the message is built.
        int const error = errno;
        unlink(temporary.c_str());
        throw IOException(String(StringBuilder("Could not replace file ") + path + ": " + systemError(error)));
    }
}

// Puts the ignore-updates mark back as it was, also when an exception passes.
class IgnoringUpdatesScope {
public:
    explicit IgnoringUpdatesScope(PluginInstance& instance)
        : mInstance(instance), mEarlier(instance.isIgnoringUpdatesFromPlugin()) {
        mInstance.startIgnoringUpdatesFromPlugin();
    }
    ~IgnoringUpdatesScope() {
        // The mark is cleared only if it was off when this scope began, so a scope opened inside
        // another leaves the outer one in force.
        if (!mEarlier)
            mInstance.stopIgnoringUpdatesFromPlugin();
    }
    // A copy would run the destructor a second time and could clear the mark while the first scope
    // still needs it.
    IgnoringUpdatesScope(IgnoringUpdatesScope const&) = delete;
    IgnoringUpdatesScope& operator=(IgnoringUpdatesScope const&) = delete;

private:
    PluginInstance& mInstance;
    bool mEarlier;
};

// Big-endian unless the file turned out little-endian.
class PresetWriter {
public:
    // Fields go out big-endian in all cases. The writer refers to the caller's vector, which must
    // outlive it; a bank is built by opening one writer after another on the same vector.
    explicit PresetWriter(std::vector<uint8_t>& bytes) : mOut(new base::core::VectorOutputStream(&bytes)) {}
    void int32(int32_t value) { mOut->writeInt32(value, base::core::BIG); }
    void real(float value) { mOut->writeFloat(value, base::core::BIG); }
    void bytes(void const* data, size_t count) { mOut->writeBytes(static_cast<uint8_t const*>(data), count); }
    void zeros(size_t count) {
        for (size_t i = 0; i < count; ++i)
            mOut->writeByte(0);
    }

private:
    SmartPtr<base::core::VectorOutputStream> mOut;
};

} // namespace

// The whole file in memory, read field by field in the file's byte order; reading past the end raises the
// stream's IOException.
class Vst2PluginInstance::PresetReader {
public:
    // The stream points into mBytes, so the bytes must be declared, and thereby filled, before mIn
    // is made.
    explicit PresetReader(String const& path)
        : mBytes(readPresetFileBytes(path)), mIn(new base::core::VectorInputStream(&mBytes, base::core::BIG)) {}

    // For the leading header fields, which are read before the file's byte order is known.
    int32_t int32BE() { return mIn->readInt32(base::core::BIG); }
    int32_t int32() { return mIn->readInt32(mMode); }
    float real() { return mIn->readFloat(mMode); }
    void read(void* data, size_t count) { mIn->readReqBytes(static_cast<uint8_t*>(data), count); }
    void skip(size_t count) { mIn->skipBytes(count); }
    void setMode(base::core::EndianMode mode) { mMode = mode; }
    base::core::EndianMode getMode() const { return mMode; }

    // A chunk's size, checked before anything is allocated for it.
    int32_t chunkSize() {
        int32_t size = int32();
        // A negative size would turn into a huge count in the cast to size_t below.
        if (size < 0)
            throw IOException(String("Data size is negative"));
        if (mIn->peekBytes(static_cast<size_t>(size)) == nullptr)
            throw IOException(String(StringBuilder("Data size ") + size + " is beyond the end of the file"));
        return size;
    }

private:
    std::vector<uint8_t> mBytes;
    SmartPtr<base::core::VectorInputStream> mIn;
    // Stays big-endian until vstLoadBankOrProgram has looked at the version field; int32 and real
    // pass it along on each read.
    base::core::EndianMode mMode = base::core::BIG;
};

void Vst2PluginInstance::loadPreset(String path) {
    if (path.endsWith(String(".fxp")) || path.endsWith(String(".fxb"))) {
        vstLoadBankOrProgram(path);
    } else {
        uint64_t const feed = path.indexOf(base::core::Char('\n'));
        // Both sides of the line feed must be non-empty. "A.x\nLead" has its feed at 3 and splits
        // into "A.x" and "Lead", while "A.x\n" has length 4, fails 4 < 4 and goes on to the
        // branches below as a plain path.
        if (feed != String::NoIndex && feed > 0 && feed + 1 < path.getLength()) {
            if (!supportsPresetContainerFileLoading())
                throw IOException(String("Preset container file loading not supported"));
            // The two strings are locals so that the pointers in names stay valid through the
            // call.
            std::string const container = path.substring(0, feed).getStdString();
            std::string const name = path.substring(feed + 1).getStdString();
            char const* names[2] = {container.c_str(), name.c_str()};
            loadPresetThroughExtension(PRESET_CONTAINER_FILE_LOADING_INDEX, names);
        } else if (supportsPresetLoading()) {
            std::string const file = path.getStdString();
            loadPresetThroughExtension(PRESET_FILE_LOADING_INDEX, const_cast<char*>(file.c_str()));
        } else if (path.endsWith(String(".h2p"))) {
            loadH2pPreset(path);
        } else {
            throw IOException(String("Preset file type not understood"));
        }
    }
    parameterValuesChanged();
}

// Passes value as the integer argument and a text buffer as the pointer argument. A result of 0
// means failure, and whatever the plug-in put into the buffer becomes the exception's text.
void Vst2PluginInstance::loadPresetThroughExtension(int32_t index, void* value) {
    // Zero-filled, so a plug-in that writes nothing yields an empty message rather than stray
    // bytes.
    char message[MESSAGE_BYTES] = {};
    if (vstDispatch(effVendorSpecific, index, reinterpret_cast<VstIntPtr>(value), message) == 0)
        throw IOException(parseStringDataAsUtf8OrLatin1(message, sizeof message));
}

void Vst2PluginInstance::loadH2pPreset(String const& path) {
    std::vector<uint8_t> text = readPresetFileBytes(path);
    // The length is taken before the terminator is added: strstr and the loop below need the zero,
    // but the size handed to the plug-in leaves it out.
    size_t const length = text.size();
    text.push_back(0);
    // The global scale line names a file of the machine that wrote the preset: blanked, length kept.
    static constexpr char const SCALE[] = "\nGScale=";
    auto* begin = reinterpret_cast<char*>(text.data());
    if (char* found = std::strstr(begin, SCALE)) {
        // Starting one past the match keeps the line feed that opens the line. For "\nGScale=ab\n"
        // nine characters turn into spaces and both line feeds stay, so the following text does
        // not move.
        for (char* c = found + 1; *c != 0 && *c != '\n'; ++c)
            *c = ' ';
    }
    // Index 1 marks the chunk as a single program; index 0 would mean a whole bank.
    vstDispatch(effSetChunk, 1, static_cast<VstIntPtr>(length), text.data());
}

// Reads the four leading fields as big-endian, settles the byte order of the rest from the
// version, and passes the reader on, positioned at the plug-in id. The updates mark stays set
// until the program or bank loader is done.
void Vst2PluginInstance::vstLoadBankOrProgram(String const& path) {
    IgnoringUpdatesScope ignoring(*this);
    PresetReader in(path);
    int32_t const magic = in.int32BE();
    if (magic != CHUNK_MAGIC)
        throw IOException(String(StringBuilder("Invalid format id: ") + magic));
    // The stored byte size is passed over; the loaders go by the counts and the chunk size further
    // on.
    in.int32BE();
    int32_t const fxMagic = in.int32BE();
    int32_t version = in.int32BE();
    // Real versions are small numbers, so a value in the top byte means the file is little-endian.
    // Version 2 stored as 02 00 00 00 reads as 0x02000000 and is swapped back to 2. The unsigned
    // comparison also catches values with the top bit set.
    if (static_cast<uint32_t>(version) >= 0x1000000u) {
        version = swapped(version);
        in.setMode(base::core::LITTLE);
    }
    bool const chunks = vstShouldStoreProgramsAsChunks();
    // The file's kind must match the way the plug-in stores its programs: a chunk file is refused
    // for a plug-in that works by parameters, and the other way round.
    if ((fxMagic == PROGRAM_CHUNK && chunks) || (fxMagic == PROGRAM_PARAMETERS && !chunks))
        vstLoadProgram(in, fxMagic);
    else if ((fxMagic == BANK_CHUNK && chunks) || (fxMagic == BANK_PARAMETERS && !chunks))
        vstLoadBank(in, fxMagic, version);
    else
        throw IOException(String(StringBuilder("Error loading vst2 bank/preset: ") + path));
}

// Expects the reader at the plug-in id. The remaining fields are the plug-in's version, which is
// ignored, the parameter count and the name, followed by a chunk or the values.
void Vst2PluginInstance::vstLoadProgram(PresetReader& in, int32_t) {
    int32_t const fxId = in.int32();
    in.int32();
    int32_t const numParams = in.int32();
    // Opened before the id check, so each way out below, the exception included, has to call
    // vstEndSetProgram.
    vstBeginSetProgram();
    try {
        if (mEffect == nullptr || !areVstPluginIdEquivalent(fxId, mEffect->uniqueID))
            throw IOException(String("Incorrect device id in program"));
        in.skip(PROGRAM_NAME_BYTES);
        if (vstShouldStoreProgramsAsChunks()) {
            int32_t const size = in.chunkSize();
            std::vector<uint8_t> data(static_cast<size_t>(size));
            in.read(data.data(), data.size());
            vstDispatch(effSetChunk, 1, size, data.data());
        } else {
            // The smaller count wins. With 10 values in the file and 8 parameters, the last two
            // stay unread, which is harmless as nothing follows them; with 6 values, parameters 6
            // and 7 keep what they had.
            int32_t const count = std::min(numParams, mEffect->numParams);
            for (int32_t i = 0; i < count; ++i)
                vstSetParameterNormalizedValue(i, in.real());
        }
    } catch (...) {
        vstEndSetProgram();
        throw;
    }
    vstEndSetProgram();
}

void Vst2PluginInstance::vstLoadBank(PresetReader& in, int32_t, int32_t version) {
    int32_t const fxId = in.int32();
    int32_t const fxVersion = in.int32();
    int32_t const numPrograms = in.int32();
    vstBeginSetProgram();
    try {
        if (mEffect == nullptr || !areVstPluginIdEquivalent(fxId, mEffect->uniqueID))
            throw IOException(String("Incorrect unique id"));
        // Read from files of any version to keep the position right, but used only for versions
        // above 1.
        int32_t const currentProgram = in.int32();
        in.skip(BANK_FUTURE_BYTES);
        // The plug-in is asked before any program data is read or applied; -1 is its refusal.
        if (vstBeginLoadBank(fxId, fxVersion, numPrograms) == -1)
            throw IOException(String("Vst-plugin refused to load bank"));
        if (vstShouldStoreProgramsAsChunks()) {
            int32_t const size = in.chunkSize();
            // An empty chunk changes nothing, and the current program is then not switched either.
            if (size > 0) {
                std::vector<uint8_t> data(static_cast<size_t>(size));
                in.read(data.data(), data.size());
                vstDispatch(effSetChunk, 0, size, data.data());
                data.clear();
                if (version > 1)
                    vstSetProgram(currentProgram);
            }
        } else {
            int32_t const count = std::min(numPrograms, mEffect->numPrograms);
            bool const little = in.getMode() == base::core::LITTLE;
            vstBeginSetProgram();
            for (int32_t i = 0; i < count; ++i) {
                vstSetProgram(i);
                int32_t const magic = in.int32();
                in.int32();
                int32_t const fxMagic = in.int32();
                // In a little-endian file the marks may be stored as numbers or as plain letters.
                // The letters "CcnK" read little-endian give 0x4B6E6343, the swapped constant, so
                // both forms are accepted there.
                bool const magicOk = magic == CHUNK_MAGIC || (little && magic == swapped(CHUNK_MAGIC));
                bool const fxMagicOk =
                    fxMagic == PROGRAM_PARAMETERS || (little && fxMagic == swapped(PROGRAM_PARAMETERS));
                if (!magicOk || !fxMagicOk)
                    throw IOException(String(StringBuilder("Incorrect program format id for progam ") + i));
                // Passes over the program's format version, plug-in id and plug-in version, in the
                // order writeProgram puts them.
                for (int k = 0; k < 3; ++k)
                    in.int32();
                int32_t const numParams = in.int32();
                // The extra byte stays zero and ends a name that fills all 28 bytes.
                char name[PROGRAM_NAME_BYTES + 1] = {};
                in.read(name, PROGRAM_NAME_BYTES);
                vstSetProgramName(name);
                // The values are read to the file's own count, even those the plug-in has no
                // parameter for, because the next program starts right after them. With 10 stored
                // and 8 known, values 8 and 9 are read and dropped.
                for (int32_t p = 0; p < numParams; ++p) {
                    float const value = in.real();
                    if (p < mEffect->numParams)
                        vstSetParameterNormalizedValue(p, value);
                }
            }
            // The loop leaves the last loaded program selected; this returns to the one the file
            // names.
            if (version > 1)
                vstSetProgram(currentProgram);
        }
    } catch (...) {
        vstEndSetProgram();
        throw;
    }
    vstEndSetProgram();
}

// A path not ending in .fxp is saved as a bank. Saving a bank can select the programs in turn,
// which happens here under the updates mark.
void Vst2PluginInstance::savePreset(String path) {
    IgnoringUpdatesScope ignoring(*this);
    if (path.endsWith(String(".fxp")))
        vstSaveProgram(path);
    else
        vstSaveBank(path);
}

// Appends one parameter program to bytes. The caller must have checked mEffect and selected the
// program, since the values are read from the current one. A name that is not null must point to
// at least 28 readable bytes; a longer one is cut without a terminator, which vstLoadBank adds
// back.
void Vst2PluginInstance::writeProgram(std::vector<uint8_t>& bytes, int32_t version, char const* name) {
    PresetWriter out(bytes);
    int32_t const numParams = mEffect->numParams;
    out.int32(CHUNK_MAGIC);
    out.int32(52 + 4 * numParams);
    out.int32(PROGRAM_PARAMETERS);
    out.int32(version);
    out.int32(mEffect->uniqueID);
    out.int32(mEffect->version);
    out.int32(numParams);
    if (name != nullptr)
        out.bytes(name, PROGRAM_NAME_BYTES);
    else
        out.zeros(PROGRAM_NAME_BYTES);
    for (int32_t i = 0; i < numParams; ++i)
        out.real(vstGetParameterNormalizedValue(i));
}

// The file is built wholly in memory, so an exception from the plug-in's data leaves the file on
// disk untouched.
void Vst2PluginInstance::vstSaveProgram(String const& path) {
    if (mEffect == nullptr)
        throw IOException(String("The plug-in is not loaded"));
    std::vector<uint8_t> bytes;
    if (vstShouldStoreProgramsAsChunks()) {
        void* data = nullptr;
        // The plug-in sets data to its own buffer and returns the size. The bytes are copied below
        // and the buffer is not freed here.
        VstIntPtr const size = vstDispatch(effGetChunk, 1, 0, &data);
        if (size == 0)
            throw IOException(String("The plug-in returned a data size of 0"));
        if (data == nullptr)
            throw IOException(String("The plug-in returned null data"));
        // The upper limit keeps 52 + size within an int32.
        if (size < 0 || size > INT32_MAX - 52)
            throw IOException(String("Data size is negative"));
        PresetWriter out(bytes);
        out.int32(CHUNK_MAGIC);
        // The 52 counts what follows the size field ahead of the data: five int32 fields (20), the
        // name (28) and the chunk's own size (4). A chunk of 100 bytes gives 152.
        out.int32(static_cast<int32_t>(52 + size));
        out.int32(PROGRAM_CHUNK);
        out.int32(1);
        out.int32(mEffect->uniqueID);
        out.int32(mEffect->version);
        out.int32(mEffect->numParams);
        out.zeros(PROGRAM_NAME_BYTES);
        out.int32(static_cast<int32_t>(size));
        out.bytes(data, static_cast<size_t>(size));
    } else {
        writeProgram(bytes, 1, nullptr);
    }
    replaceFile(path, bytes);
}

void Vst2PluginInstance::vstSaveBank(String const& path) {
    if (mEffect == nullptr)
        throw IOException(String("The plug-in is not loaded"));
    std::vector<uint8_t> bytes;
    int32_t const numPrograms = mEffect->numPrograms;
    int32_t const numParams = mEffect->numParams;
    if (vstShouldStoreProgramsAsChunks()) {
        void* data = nullptr;
        VstIntPtr const size = vstDispatch(effGetChunk, 0, 0, &data);
        PresetWriter out(bytes);
        out.int32(CHUNK_MAGIC);
        // Here the part before the data is six int32 fields (24), the reserved bytes (124) and the
        // chunk's size (4), together 152.
        out.int32(static_cast<int32_t>(152 + size));
        out.int32(BANK_CHUNK);
        // Version 2 is what makes vstLoadBank go back to the current program stored below.
        out.int32(2);
        out.int32(mEffect->uniqueID);
        out.int32(mEffect->version);
        out.int32(numPrograms);
        out.int32(vstGetProgram());
        out.zeros(BANK_FUTURE_BYTES);
        out.int32(static_cast<int32_t>(size));
        if (size > 0 && data != nullptr)
            out.bytes(data, static_cast<size_t>(size));
    } else {
        // Noted before the loop below selects other programs, both for the header and for the way
        // back.
        int const current = vstGetProgram();
        bool const several = numPrograms > 1;
        if (several)
            vstBeginSetProgram();
        {
            PresetWriter out(bytes);
            out.int32(CHUNK_MAGIC);
            out.int32(152 + numPrograms * (52 + 4 * numParams));
            out.int32(BANK_PARAMETERS);
            out.int32(2);
            out.int32(mEffect->uniqueID);
            out.int32(mEffect->version);
            out.int32(numPrograms);
            out.int32(current);
            out.zeros(BANK_FUTURE_BYTES);
        }
        for (int32_t i = 0; i < numPrograms; ++i) {
            // Values are read from the selected program, so each one must be selected before
            // writeProgram; a lone program needs no switch.
            if (numPrograms != 1)
                vstSetProgram(i);
            char name[256];
            vstGetProgramName(i, name, sizeof name);
            writeProgram(bytes, 2, name);
        }
        // The programs are put back before the file is written, so that a failed write leaves the plug-in
        // as it was too.
        if (several) {
            vstSetProgram(current);
            vstEndSetProgram();
        }
    }
    replaceFile(path, bytes);
}
