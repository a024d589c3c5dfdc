/*
 * Turns the compiler cache entry file named by the atom into a compiled component and sends copies
 * of it to the atom's node. Becoming ready calls compile, which replaces the processors; once that
 * message is sent, compileNow reads the entry and asks the JIT pool, and checkComponentInterface
 * waits for a running task, compares the component with the engine and the ports, and passes it to
 * setComponentInterface. The component message thus follows the processors it is meant for. A
 * count shared by the atoms tracks running compilations for the document and the client.
 */
#include "src/main/model-cpp/atoms/vorta-tables/VortaAtom.h"

#include "app/vorta/src/main/cpp/VortaProject.h"
#include "base/core/Assert.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "model-gen/mavro_common_atoms/VortaAtomClass.h"
#include "pindra/client/Client.h"
#include "pindra/core/Model.h"
#include "pindra/core/ReadOptions.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/port/PortType.h"
#include "src/main/model-cpp/atoms/vorta-tables/VortaAtomNode.h"
#include "src/main/model-cpp/atoms/vorta-tables/VortaAtomProcessor.h"
#include "src/main/model-cpp/document/MavroDocument.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mvr::common_atoms {

namespace {

void writeError(std::string const& line) {
    base::core::getError()->writeLine(base::core::StringBuilder(line.c_str()));
}

// The file's bytes when it is a regular file of ours that nobody else may write; else the reason.
bool readOwnFile(std::string const& path, std::vector<unsigned char>& bytes, std::string& refusal) {
    // The file is opened first and inspected through its descriptor, so the checks and the read
    // concern the same file even if the path is replaced meanwhile. O_NOFOLLOW makes the open fail
    // when the last path component is a symbolic link.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        refusal = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok)
        refusal = "cannot inspect " + path;
    else if (!S_ISREG(info.st_mode))
        refusal = path + " is not a regular file";
    else if (info.st_uid != ::geteuid())
        refusal = path + " is not owned by the engine's user";
    else if ((info.st_mode & S_IWOTH) != 0)
        refusal = path + " is writable by others";
    else if (uint64_t(info.st_size) > VortaAtom::MAX_ENTRY_FILE_BYTES)
        refusal = path + " is too large for a compiler cache entry";
    ok = ok && refusal.empty();
    if (ok) {
        bytes.resize(size_t(info.st_size));
        size_t done = 0;
        // A read may return fewer bytes than asked for, so the loop goes on until the inspected
        // size is reached; an interrupted read is retried. If the file was 100 bytes when
        // inspected and ends at 60, read returns 0, done stays 60 and the file is refused.
        while (done < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += size_t(n);
        }
        if (done != bytes.size()) {
            refusal = "cannot read " + path;
            ok = false;
        }
    }
    ::close(fd);
    return ok;
}

// The descriptor's ports against the atom's: every index names a port of the right kind.
std::string checkPorts(char const* what, std::vector<int32_t> const& indices, engine::PortList const& ports, bool audio,
                       std::vector<int32_t> const* channels) {
    // The same limit applies to the event port lists, although the constant is named for audio.
    if (indices.size() > VortaAtomProcessor::MAX_AUDIO_PORTS)
        return std::string("too many ") + what;
    for (size_t i = 0; i < indices.size(); ++i) {
        int32_t index = indices[i];
        if (index < 0 || size_t(index) >= ports.size())
            return std::string(what) + " " + std::to_string(i) + " names no port of the atom";
        engine::PortType type = ports[size_t(index)];
        if (audio ? !engine::isAudioPort(type) : !engine::isEventPort(type))
            return std::string(what) + " " + std::to_string(i) + " does not match the atom's port";
        // Channel counts are compared only as far as the descriptor lists them; a port without an
        // entry is checked for its kind alone.
        if (audio && channels && i < channels->size() && unsigned((*channels)[i]) != engine::numChannels(type))
            return std::string(what) + " " + std::to_string(i) + " has another channel count than the atom's port";
    }
    return {};
}

} // namespace

// Changed and read atomically, because it is one count for all atoms rather than one per document.
std::atomic<int32_t> VortaAtom::sCompilingAtoms{0};

VortaAtom::~VortaAtom() = default;

engine::ProcessorCreator VortaAtom::getProcessorCreator() const {
    return engine::processorCreator<VortaAtomProcessor>();
}

mvr::core::EngineObjectNode* VortaAtom::doCreateNode() {
    return new VortaAtomNode(this);
}

// Null when there is no node yet or the node is of another type; checkAgainstEngine relies on
// that.
VortaAtomNode* VortaAtom::vortaNode() const {
    return hasNode() ? dynamic_cast<VortaAtomNode*>(getNode()) : nullptr;
}

// Runs after the new processors were sent, so the component message sent from here comes behind
// them.
void VortaAtom::onReplaceProcessorsMessageSent() {
    checkComponentInterface(compileNow());
}

void VortaAtom::doSetReadyForEngine(bool ready) {
    // The base comes first because compile() asks getReadyForEngine().
    VortaAtomBase::doSetReadyForEngine(ready);
    if (ready)
        compile();
}

void VortaAtom::compile() {
    if (!hasNode())
        return;
    if (!getReadyForEngine()) {
        // An atom that is not ready gets a null component instead of new processors.
        setComponentInterface(nullptr);
        return;
    }
    // Sends the voice count and new processors, then runs onReplaceProcessorsMessageSent. The ports may
    // have changed since the module last wired the atom: the module gets converters for the new ones.
    respecifyAndRewire();
}

// Returns null with an empty reason when no path is set, when the bytes cannot be decoded, or when
// the object is of another class. Only a file that readOwnFile turns down gives a reason, and
// compileNow reports nothing without one.
base::core::SmartPtr<vorta_cache::VortaCompilerCacheEntry> VortaAtom::readCacheEntry(std::string* refusal) const {
    std::string path = getCompilerCacheEntryPath().getStdString();
    std::vector<unsigned char> bytes;
    std::string reason;
    base::core::SmartPtr<vorta_cache::VortaCompilerCacheEntry> entry;
    if (path.empty()) {
        // No file named yet: nothing to compile, nothing to report.
    } else if (readOwnFile(path, bytes, reason)) {
        try {
            // The language's own model knows the cache entry's classes.
            if (pindra::core::Model* model = vorta::VortaProject::getModel()) {
                base::core::SmartPtr<pindra::core::ModelObject> object =
                    model->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
                entry = dynamic_cast<vorta_cache::VortaCompilerCacheEntry*>(object.get());
            }
        } catch (base::core::Exception const&) {
            // Not one compact-binary object: no entry.
        }
    }
    if (refusal)
        *refusal = reason;
    return entry;
}

// Returns a finished interface, a task that may still be running, or an empty result when there is
// nothing to install. It does not wait for the task itself, except through finish() when there is
// no node manager.
vorta::JitPool::SearchResult VortaAtom::compileNow() {
    if (!getReadyForEngine())
        return {};
    std::string refusal;
    base::core::SmartPtr<vorta_cache::VortaCompilerCacheEntry> entry = readCacheEntry(&refusal);
    if (entry == nullptr) {
        if (!refusal.empty()) {
            writeError("Failed to compile vorta atom: " + refusal);
            finishedCompilingOnEngine(false, base::core::String(refusal.c_str()));
        }
        return {};
    }
    vorta::JitPool::SearchResult result = vorta::JitPool::getInstance()->get(*entry);
    if (result.interface != nullptr)
        return result;
    if (result.task != nullptr) {
        int32_t state = result.task->getState();
        // Only a task still under way is counted and announced; one that has already ended is left
        // to the caller's check.
        if (state != vorta::JitTask::COMPILED && state != vorta::JitTask::FAILED) {
            updateCompilingVortaAtomsCount(+1);
            base::core::SmartPtr<VortaAtom> self(this);
            vorta::JitPool::SearchResult pending = result;
            // The captured smart pointer keeps the atom alive until the deferred call has run, and
            // the result is captured as a copy. Each +1 above is matched by the -1 here, whether
            // the check succeeds or not, or the shared count would never return to its earlier
            // value.
            auto finish = [self, pending]() {
                std::string failure;
                bool ok = self->checkComponentInterface(pending, &failure);
                self->updateCompilingVortaAtomsCount(-1, ok, failure);
            };
            // With a node manager the wait is put off to the end of the change; without one it
            // happens right here.
            if (mvr::core::NodeManager* manager = nodeManager())
                manager->runBeforeEndChange(std::move(finish));
            else
                finish();
        }
        return result;
    }
    writeError("Failed to compile vorta atom!");
    return {};
}

// An empty string means that the component fits. Sample rate and block size must match exactly: a
// component compiled for 48000 and 64 is turned down by an engine running 44100 and 64. The
// engine's rate is rounded to a whole number first.
std::string VortaAtom::checkAgainstEngine(vorta::ComponentInterface const& component) const {
    auto const* d = component.getDescriptor();
    VortaAtomNode* node = vortaNode();
    if (d == nullptr || node == nullptr)
        return "no compiled component";
    long rate = std::lround(node->getLocalSampleRate());
    int block = node->getLocalBufferSize();
    if (d->sampleRate != rate || d->blockSize != block)
        return "the component is compiled for a sample rate of " + std::to_string(d->sampleRate) +
               " and a block size of " + std::to_string(d->blockSize) + ", the engine runs " + std::to_string(rate) +
               " and " + std::to_string(block);
    engine::PortList in = getInportList(), out = getOutportList();
    // The four lists are checked before the loop starts, and the first problem in this order is
    // the one reported.
    for (std::string problem :
         {checkPorts("audio input", d->audioInputIndices, in, true, &d->audioInputChannelCounts),
          checkPorts("audio output", d->audioOutputIndices, out, true, &d->audioOutputChannelCounts),
          checkPorts("event input", d->eventInputIndices, in, false, nullptr),
          checkPorts("event output", d->eventOutputIndices, out, false, nullptr)})
        if (!problem.empty())
            return problem;
    return {};
}

// True means that a component was found and, if the atom has a node, sent to it. The failure text
// is filled only for a failed task or a component that does not fit; an empty result gives false
// without a text.
bool VortaAtom::checkComponentInterface(vorta::JitPool::SearchResult const& result, std::string* failure) {
    vorta::ComponentInterface* component = result.interface.get();
    if (component == nullptr && result.task != nullptr && hasNode()) {
        // Blocks the object-manager thread until a JIT worker is done.
        result.task->wait();
        switch (result.task->getState()) {
        case vorta::JitTask::COMPILED:
            component = result.task->getInterface();
            break;
        case vorta::JitTask::FAILED:
            writeError("Failed to compile vorta atom: " + result.task->getErrorText());
            if (failure)
                *failure = result.task->getErrorText();
            return false;
        // After the wait a task is either compiled or failed, so another state is a programming
        // error.
        default:
            QUENDA_FATAL_STATE("Unreachable");
        }
    }
    // Without a node there is no engine to compare with and nowhere to send, so an existing
    // component already counts as success.
    if (component == nullptr || !hasNode())
        return component != nullptr;
    std::string refusal = checkAgainstEngine(*component);
    if (!refusal.empty()) {
        // The atom stays silent: its processors keep no component they cannot run.
        writeError("Failed to compile vorta atom: " + refusal);
        if (failure)
            *failure = refusal;
        return false;
    }
    setComponentInterface(component);
    return true;
}

void VortaAtom::setComponentInterface(vorta::ComponentInterface* component) {
    if (!hasNode() || nodeManager() == nullptr)
        return;
    // A voice count of 8 gives 8 copies, a count of 0 still gives one, and an atom that does not
    // generate a processor per voice gets a single copy.
    size_t voices = shouldGenerateProcessorForEachVoice() ? size_t(std::max(getSentVoiceCount(), 1)) : 1;
    // The copies are made here, on the object-manager thread; the node only swaps them in.
    auto* block = VortaVoiceInterfaces::copiesFor(component, voices);
    sendMessage(INTERFACE_MESSAGE, engine::Arguments::createWithPointer(block));
}

int32_t VortaAtom::getCompilingAtomsCount() {
    return sCompilingAtoms.load();
}

void VortaAtom::updateCompilingVortaAtomsCount(int delta, bool succeeded, std::string const& reason) {
    // fetch_add returns the value from before the change, so delta is added again: going from 2
    // with -1 yields 1. Loading the count separately could pick up another atom's change in
    // between.
    int32_t count = sCompilingAtoms.fetch_add(delta) + delta;
    pindra::core::ModelObject* root = this;
    // The document is the topmost parent. An atom not placed in one still changes the count, but
    // neither document nor client is told.
    while (root->getParent() != nullptr)
        root = root->getParent();
    auto* document = dynamic_cast<mvr::core::MavroDocument*>(root);
    if (document == nullptr)
        return;
    document->updateCompilingVortaAtomsCount(count);
    pindra::client::Client* client = pindra::client::Client::get(this);
    if (client == nullptr)
        return;
    if (delta > 0) {
        startedCompilingOnEngine();
        // The application hears of it now, not with the next composite request.
        client->emptyBufferIntoQueue(nullptr);
    } else if (delta < 0) {
        finishedCompilingOnEngine(succeeded, base::core::String(reason.c_str()));
    }
}

} // namespace mvr::common_atoms
