/*
 * Turns a plain C library's calls into objects and metadata results. onLoad hands hostTable to the
 * library, and the host functions pass its declarations on to the create and link methods, whose
 * object addresses go back as handles. A parse hands over receiverTable in the same way, and those
 * calls end in the current MetadataReceiver, for instance the MetadataSender that writes tagged
 * records. Both directions share one pending exception and find their target through a
 * process-wide pointer, so a CallScope must surround each call into the library. sendLibraryInfo
 * writes the declared file types, with what they reach, to a stream.
 */
#include "app/plugin-host/appd/APPDDynamicLibrary.h"

#include "base/core/Exception.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"

#include <exception>
#include <string>

using base::core::IOException;
using base::core::OutputStream;
using base::core::String;
using base::core::StringBuilder;

namespace plugin_host {

namespace {

// Process-wide: the library whose appd_init runs, the receiver of the parse that runs, and the first
// exception a table call threw during that appd_init or parse.
APPDDynamicLibrary* currentLibrary = nullptr;
APPDDynamicLibrary::MetadataReceiver* currentReceiver = nullptr;
std::exception_ptr pendingException;

// Makes the library or receiver current for one call into the library and rethrows, once the library
// has returned, the first exception its table calls raised.
template <typename Target>
class CallScope {
public:
    // The slot and pendingException are shared, so scopes must not overlap: an inner one would
    // wipe the failure kept for the outer call.
    CallScope(Target*& slot, Target* target) : mSlot(slot) {
        mSlot = target;
        pendingException = nullptr;
    }
    // Also runs when an exception leaves the scope, so a table call made afterwards finds a null
    // target and is ignored.
    ~CallScope() {
        mSlot = nullptr;
        pendingException = nullptr;
    }
    CallScope(CallScope const&) = delete;
    CallScope& operator=(CallScope const&) = delete;

    // Call it after the library has returned and before the scope ends, because the destructor
    // drops a pending exception silently. The local copy keeps the exception alive while the
    // shared pointer is cleared.
    void rethrowPending() {
        std::exception_ptr pending = pendingException;
        pendingException = nullptr;
        mSlot = nullptr;
        if (pending)
            std::rethrow_exception(pending);
    }

private:
    Target*& mSlot;
};

// Runs body for a table call unless there is nothing to call into or an earlier call failed; keeps
// what it throws instead of letting it reach the library's frames.
template <typename Target, typename Body>
void guarded(Target* target, Body&& body) noexcept {
    // The target is null when a table is used outside its own call, for example a host function
    // during a parse. The pending check also protects handles: after a failed create has returned
    // null, later calls with that null handle stop here before it is dereferenced.
    if (!target || pendingException)
        return;
    try {
        body(*target);
    } catch (...) {
        // The exception pointer keeps the original object and type beyond this block, until the C
        // frames are gone and rethrowPending can throw it.
        pendingException = std::current_exception();
    }
}

// A NUL-terminated UTF-8 argument; null is the empty text. Throws TextDecodingException.
String decode(char const* text) {
    // A null vendor therefore passes decoding and is turned down later, by createPluginIdentity,
    // as an empty name.
    return text ? String(text) : String();
}

// For the arguments whose decoding failure rejects the call.
String decodeOrReject(char const* text, char const* argumentName) {
    // Changes the decoding error into an IOException, the type that the create methods throw for a
    // declaration they refuse. Inside guarded it becomes the pending exception and so ends the
    // effect of all later calls in the same scope.
    try {
        return decode(text);
    } catch (base::core::TextDecodingException const& e) {
        String const message(StringBuilder("Invalid UTF-8 string for argument ") + argumentName + ": " +
                             e.getMessage());
        base::core::getError()->writeLine(message);
        throw IOException(message);
    }
}

using IdSet = APPDDynamicLibrary::PluginIdSet;
using FileType = APPDDynamicLibrary::FileType;
using Location = APPDDynamicLibrary::PresetLocation;
using Receiver = APPDDynamicLibrary::MetadataReceiver;

// The text receiver entries that report a bad argument to the receiver and then do nothing else.
template <typename Apply>
void receiveText(char const* text, char const* argumentName, Apply&& apply) {
    // Bad text leaves pendingException empty, so the parse goes on: a bad tag followed by a good
    // creator gives the receiver invalidArgument and then addCreator.
    guarded(currentReceiver, [&](Receiver& receiver) {
        String value;
        try {
            value = decode(text);
        } catch (base::core::TextDecodingException const& e) {
            receiver.invalidArgument(String(argumentName), e.getMessage());
            return;
        }
        // Stays outside the try block, so that a TextDecodingException thrown by the receiver
        // itself goes to guarded and is not reported as a bad argument.
        apply(receiver, value);
    });
}

extern "C" {

// The handle is the address of a set that the library object owns. guarded returns nothing, so the
// result travels through the captured local, which stays null when the call is skipped or fails.
appd_plugin_id_set* hostCreatePluginIdSet(char const* pluginVendor, char const* pluginName) {
    IdSet* created = nullptr;
    guarded(currentLibrary, [&](APPDDynamicLibrary& library) {
        String const vendor = decodeOrReject(pluginVendor, "pluginVendor");
        String const name = decodeOrReject(pluginName, "pluginName");
        created = library.createPluginIdentity(vendor, name);
    });
    return reinterpret_cast<appd_plugin_id_set*>(created);
}

// The handle is cast back unchecked, so it must come from hostCreatePluginIdSet. Decoding comes
// first, so an invalid id adds nothing; a repeated id is added again.
void hostAddPluginId(appd_plugin_id_set* idSet, int32_t pluginFormat, char const* id) {
    guarded(currentLibrary, [&](APPDDynamicLibrary&) {
        String const text = decodeOrReject(id, "id");
        reinterpret_cast<IdSet*>(idSet)->addPluginId(text, pluginFormat);
    });
}

// The last call wins, and 0 counts as a set type because the set keeps a separate flag.
void hostSetDefaultDeviceType(appd_plugin_id_set* idSet, int32_t deviceType) {
    guarded(currentLibrary,
            [&](APPDDynamicLibrary&) { reinterpret_cast<IdSet*>(idSet)->setDefaultDeviceType(deviceType); });
}

// parse and userData are stored as given. parse may be null; userData goes back to the library at
// each parse, so it must stay valid as long as the file type is used. The texts are decoded in
// order, and the first bad one decides the error.
appd_preset_file_type* hostCreatePresetFileType(char const* id, char const* name, char const* extension,
                                                appd_parse_preset_file_metadata parse, void* userData) {
    FileType* created = nullptr;
    guarded(currentLibrary, [&](APPDDynamicLibrary& library) {
        String const idText = decodeOrReject(id, "id");
        String const nameText = decodeOrReject(name, "name");
        String const extensionText = decodeOrReject(extension, "extension");
        created = library.createPresetFileType(idText, nameText, extensionText, parse, userData);
    });
    return reinterpret_cast<appd_preset_file_type*>(created);
}

appd_preset_location* hostCreatePresetLocation(char const* location) {
    Location* created = nullptr;
    guarded(currentLibrary, [&](APPDDynamicLibrary& library) {
        created = library.createPresetLocation(decodeOrReject(location, "location"));
    });
    return reinterpret_cast<appd_preset_location*>(created);
}

void hostAddFileTypeToPresetLocation(appd_preset_location* location, appd_preset_file_type* fileType) {
    guarded(currentLibrary, [&](APPDDynamicLibrary&) {
        APPDDynamicLibrary::link(reinterpret_cast<Location*>(location), reinterpret_cast<FileType*>(fileType));
    });
}

// For example, 0x100 is stored as 0 and 0x7F01 as 1.
void hostSetPresetLocationUserFlag(appd_preset_location* location, int32_t isUserLocation) {
    guarded(currentLibrary, [&](APPDDynamicLibrary&) {
        // A C boolean in a 32-bit slot: only its low byte is the library's value.
        reinterpret_cast<Location*>(location)->setUserPresetsFlag(
            static_cast<uint8_t>(static_cast<uint32_t>(isUserLocation) & 0xFF));
    });
}

// A later call replaces the set. A null handle removes it, and the location is then written
// without a reference.
void hostSetPresetLocationPluginIdSet(appd_preset_location* location, appd_plugin_id_set* idSet) {
    guarded(currentLibrary, [&](APPDDynamicLibrary&) {
        reinterpret_cast<Location*>(location)->setPluginIdSet(reinterpret_cast<IdSet*>(idSet));
    });
}

// A message that cannot be decoded still reaches the receiver as an error, with the decoding
// failure as its text, and the parse goes on.
void receiverReportError(char const* errorMessage) {
    guarded(currentReceiver, [&](Receiver& receiver) {
        String message;
        try {
            message = decode(errorMessage);
        } catch (base::core::TextDecodingException const& e) {
            message = String(StringBuilder("Invalid UTF-8 string for argument error_message: ") + e.getMessage());
            base::core::getError()->writeLine(message);
        }
        receiver.error(message);
    });
}

void receiverMarkAsBank() {
    guarded(currentReceiver, [](Receiver& receiver) { receiver.markAsBank(); });
}

void receiverMarkAsContainer() {
    guarded(currentReceiver, [](Receiver& receiver) { receiver.markAsContainer(); });
}

// Unlike a bad tag, a bad path or load id fails the whole parse: later receiver calls do nothing
// and the caller gets the IOException.
void receiverBeginContainedPreset(char const* path, char const* presetLoadId) {
    guarded(currentReceiver, [&](Receiver& receiver) {
        String const pathText = decodeOrReject(path, "path");
        String const loadId = decodeOrReject(presetLoadId, "presetLoadId");
        receiver.beginContainedPreset(pathText, loadId);
    });
}

// On a 64-bit platform 0x100000002 gives 2, whatever the upper half holds.
void receiverSetDeviceType(intptr_t deviceType) {
    // The slot is pointer-sized; the type is its low 32 bits.
    auto const type = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uintptr_t>(deviceType) & 0xFFFFFFFFu));
    guarded(currentReceiver, [&](Receiver& receiver) { receiver.setDeviceType(type); });
}

void receiverAddTag(char const* tag) {
    receiveText(tag, "tag", [](Receiver& receiver, String const& text) { receiver.addTag(text); });
}

void receiverAddCreator(char const* creator) {
    receiveText(creator, "creator", [](Receiver& receiver, String const& text) { receiver.addCreator(text); });
}

void receiverSetDescription(char const* description) {
    receiveText(description, "description",
                [](Receiver& receiver, String const& text) { receiver.setDescription(text); });
}

void receiverSetPluginIdSet(appd_plugin_id_set* idSet) {
    guarded(currentReceiver, [&](Receiver& receiver) { receiver.setPluginIdSet(reinterpret_cast<IdSet*>(idSet)); });
}

} // extern "C"

// Filled by position, so the order must follow the members of appd_host. The table has static
// storage, and a call made through it after appd_init has returned meets a null library and does
// nothing.
appd_host const hostTable = {
    hostCreatePluginIdSet,         hostAddPluginId,
    hostSetDefaultDeviceType,      hostCreatePresetFileType,
    hostCreatePresetLocation,      hostAddFileTypeToPresetLocation,
    hostSetPresetLocationUserFlag, hostSetPresetLocationPluginIdSet,
};

// The order matters here even more: the entries that take one text share a signature, so swapping
// two of them would still compile.
appd_preset_file_metadata_receiver const receiverTable = {
    receiverReportError,          receiverMarkAsBank,     receiverMarkAsContainer,
    receiverBeginContainedPreset, receiverSetDeviceType,  receiverAddTag,
    receiverAddCreator,           receiverSetDescription, receiverSetPluginIdSet,
};

// The type follows only when the flag is true, and each format comes before its id, the reverse of
// the stored pair. A set without a default type and with one id of format 2 gives vendor, name,
// false, 1, 2, id.
void writeIdSetBody(IdSet const& set, OutputStream* out) {
    out->writeBinaryString(set.getVendor());
    out->writeBinaryString(set.getName());
    out->writeBool(set.hasDefaultDeviceType());
    if (set.hasDefaultDeviceType())
        out->writeInt32(set.getDefaultDeviceType());
    out->writeInt32(static_cast<int32_t>(set.getPluginIds().size()));
    for (auto const& [id, format] : set.getPluginIds()) {
        out->writeInt32(format);
        out->writeBinaryString(id);
    }
}

} // namespace

// Objects are matched by address, not by content. If type A has location L with id set S, they
// take positions 0, 1 and 2; a second type B takes 3, and its link to the same L is written as -1,
// 1.
void APPDDynamicLibrary::APPDObject::writeReference(OutputStream* out, WrittenObjects& written) const {
    for (size_t position = 0; position < written.size(); ++position) {
        if (written[position] == this) {
            out->writeInt32(-1);
            out->writeInt32(static_cast<int32_t>(position));
            return;
        }
    }
    // Recorded before the body, so an object's position precedes those of the objects inside it. A
    // reader must number objects in the same order.
    written.push_back(this);
    out->writeInt32(getKind());
    write(out, written);
}

void APPDDynamicLibrary::PluginIdSet::write(OutputStream* out, WrittenObjects&) const {
    writeIdSetBody(*this, out);
}

void APPDDynamicLibrary::FileType::write(OutputStream* out, WrittenObjects& written) const {
    out->writeBinaryString(mId);
    out->writeBinaryString(mName);
    out->writeInt32(static_cast<int32_t>(mExtensions.size()));
    for (String const& extension : mExtensions)
        out->writeBinaryString(extension);
    // Only the presence of the function is sent, as its address has no use outside this process.
    out->writeBool(mParse != nullptr);
    out->writeInt32(static_cast<int32_t>(mLocations.size()));
    for (PresetLocation const* location : mLocations)
        location->writeReference(out, written);
}

// The linked file types are left out, so nesting runs one way: file type, location, id set.
void APPDDynamicLibrary::PresetLocation::write(OutputStream* out, WrittenObjects& written) const {
    out->writeBinaryString(mPath);
    out->writeByte(mUserPresets);
    out->writeBool(mPluginIdSet != nullptr);
    if (mPluginIdSet)
        mPluginIdSet->writeReference(out, written);
}

void APPDDynamicLibrary::FileType::parse(String const& presetFilePath, MetadataReceiver* receiver) const {
    // A type declared without a parse function has nothing to report.
    if (!mParse)
        return;
    CallScope<MetadataReceiver> scope(currentReceiver, receiver);
    // A named copy, because the pointer given to the library must stay valid during the whole
    // call.
    std::string const path = presetFilePath.getStdString();
    mParse(path.c_str(), &receiverTable, mUserData);
    scope.rethrowPending();
}

// If parse throws, the end record is not written and records already sent stay on the stream, so a
// reader cannot count on tag 3 after a failure.
void APPDDynamicLibrary::FileType::sendPresetMetadata(String const& presetFilePath, OutputStream* out) const {
    MetadataSender sender(presetFilePath, out);
    parse(presetFilePath, &sender);
    sender.end();
}

// When parse throws, end() is not called and the receiver is left with unfinished results.
void APPDDynamicLibrary::FileType::parseMetadata(String const& presetFilePath, MetadataReceiver* receiver) const {
    parse(presetFilePath, receiver);
    receiver->end();
}

// Goes to the error stream and leaves no record, so the reader of the output does not learn of the
// dropped argument.
void APPDDynamicLibrary::MetadataSender::invalidArgument(String const& argumentName, String const& message) {
    base::core::getError()->writeLine(
        String(StringBuilder(mPresetFilePath) + ": Invalid argument " + argumentName + ": " + message));
}

void APPDDynamicLibrary::MetadataSender::error(String const& message) {
    mOut->writeByte(TAG_ERROR);
    mOut->writeBinaryString(message);
}

void APPDDynamicLibrary::MetadataSender::markAsBank() {
    mOut->writeByte(TAG_BANK);
}

void APPDDynamicLibrary::MetadataSender::markAsContainer() {
    mOut->writeByte(TAG_CONTAINER);
}

void APPDDynamicLibrary::MetadataSender::beginContainedPreset(String const& path, String const& loadId) {
    mOut->writeByte(TAG_BEGIN_CONTAINED_PRESET);
    mOut->writeBinaryString(path);
    mOut->writeBinaryString(loadId);
}

void APPDDynamicLibrary::MetadataSender::setDeviceType(int32_t type) {
    mOut->writeByte(TAG_DEVICE_TYPE);
    mOut->writeInt32(type);
}

void APPDDynamicLibrary::MetadataSender::addTag(String const& tag) {
    mOut->writeByte(TAG_TAG);
    mOut->writeBinaryString(tag);
}

void APPDDynamicLibrary::MetadataSender::addCreator(String const& creator) {
    mOut->writeByte(TAG_CREATOR);
    mOut->writeBinaryString(creator);
}

void APPDDynamicLibrary::MetadataSender::setDescription(String const& description) {
    mOut->writeByte(TAG_DESCRIPTION);
    mOut->writeBinaryString(description);
}

void APPDDynamicLibrary::MetadataSender::setPluginIdSet(PluginIdSet* set) {
    mOut->writeByte(TAG_PLUGIN_ID_SET);
    // In place: a record stands alone, it is no part of a declarations message.
    writeIdSetBody(*set, mOut);
}

void APPDDynamicLibrary::MetadataSender::end() {
    mOut->writeByte(TAG_END);
    mOut->flush();
}

void APPDDynamicLibrary::onLoad() {
    // Looked up before the scope opens, so a missing symbol throws while no library is current.
    auto const init = reinterpret_cast<appd_init_function>(loadSymbolAddress(APPD_INIT_SYMBOL));
    CallScope<APPDDynamicLibrary> scope(currentLibrary, this);
    init(&hostTable, APPD_VERSION);
    scope.rethrowPending();
}

// Two sets with the same vendor and name are allowed and stay separate objects.
APPDDynamicLibrary::PluginIdSet* APPDDynamicLibrary::createPluginIdentity(String const& vendor, String const& name) {
    if (vendor.isEmpty())
        throw IOException(String("Plug-in id set vendor name cannot be empty"));
    if (name.isEmpty())
        throw IOException(String("Plug-in id set name cannot be empty"));
    // The vector holds pointers, so the returned address stays valid when the vector grows.
    mIdSets.emplace_back(new PluginIdSet(vendor, name));
    return mIdSets.back().get();
}

APPDDynamicLibrary::FileType* APPDDynamicLibrary::createPresetFileType(String const& id, String const& name,
                                                                       String const& extension,
                                                                       appd_parse_preset_file_metadata parse,
                                                                       void* userData) {
    if (id.isEmpty())
        throw IOException(String("Preset file type id cannot be empty"));
    // The id must be unique because getFileType returns the first match, and a second type with
    // that id could not be found.
    if (getFileType(id))
        throw IOException(String(StringBuilder("Preset file type id ") + id + " already used: The id must be unique"));
    if (extension.isEmpty())
        throw IOException(String("Preset file type extension cannot be empty"));
    mFileTypes.emplace_back(new FileType(id, name, extension, parse, userData));
    return mFileTypes.back().get();
}

// Paths are compared as plain text, so two spellings of one folder count as different locations.
APPDDynamicLibrary::PresetLocation* APPDDynamicLibrary::createPresetLocation(String const& path) {
    if (path.isEmpty())
        throw IOException(String("Preset location path cannot be empty"));
    for (auto const& location : mLocations)
        if (location->getPath() == path)
            throw IOException(String(StringBuilder("Preset location with path ") + path + " already defined"));
    mLocations.emplace_back(new PresetLocation(path));
    return mLocations.back().get();
}

void APPDDynamicLibrary::link(PresetLocation* location, FileType* type) {
    // Checking one side is enough, since both lists are extended together below. Without it, a
    // repeated link would list the location twice in the type's output.
    for (FileType const* linked : location->getFileTypes())
        if (linked == type)
            return;
    location->addFileType(type);
    type->addPresetLocation(location);
}

APPDDynamicLibrary::FileType* APPDDynamicLibrary::getFileType(String const& id) const {
    for (auto const& type : mFileTypes)
        if (type->getId() == id)
            return type.get();
    return nullptr;
}

// Starts an empty list for each message, so positions count from 0 again. A location linked to no
// file type, or an id set that no linked location uses, is not sent.
void APPDDynamicLibrary::sendLibraryInfo(OutputStream* out) const {
    WrittenObjects written;
    out->writeInt32(static_cast<int32_t>(mFileTypes.size()));
    for (auto const& type : mFileTypes)
        type->writeReference(out, written);
}

} // namespace plugin_host
