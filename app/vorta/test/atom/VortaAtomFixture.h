// What the vorta atom's tests share: cache entries of the clang-made fixtures (gain.c, events.c), and an
// atom with its node in the document model, compiled as the application drives it.
#pragma once

#include "app/vorta/src/main/cpp/VortaProject.h"
#include "app/vorta/test/JitTestSupport.h"
#include "base/core/StandardStreams.h"
#include "model-gen/mavro_common_atoms/VortaAtomClass.h"
#include "model-gen/mavro_core/AudioPortClass.h"
#include "model-gen/mavro_core/ChannelCount.h"
#include "model-gen/mavro_core/VortaEventPortClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/atoms/vorta-tables/VortaAtom.h"
#include "src/main/model-cpp/atoms/vorta-tables/VortaAtomNode.h"
#include "src/main/model-cpp/atoms/vorta-tables/VortaAtomProcessor.h"
#include "src/main/model-cpp/port/Port.h"
#include "src/main/model-cpp/port/SignalPort.h"
#include "src/main/model-cpp/port/VortaEventPort.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace vortaatomtest {

using base::core::SmartPtr;
using mvr::common_atoms::VortaAtom;
using mvr::common_atoms::VortaAtomClass;
using mvr::common_atoms::VortaAtomNode;
using mvr::common_atoms::VortaAtomProcessor;
using mvr::common_atoms::VortaVoiceInterfaces;
using namespace vorta_test_support;

// The gain fixture for 64-frame chunks at `rate`; `variant` makes its IR text (the pool's key) distinct.
inline SmartPtr<vorta_cache::VortaCompilerCacheEntry> gainEntry(std::string const& variant, int32_t rate = 48000) {
    auto entry = vorta_cache::VortaCompilerCacheEntry::create();
    // A semicolon starts a comment in LLVM IR, so the variant changes the text while the compiled
    // code stays the same. Two calls with "a" and "b" thus give two distinct keys for one and the
    // same program. The variant must not contain a line break, or what follows it would be read as
    // IR.
    entry->setLlvmIr(base::core::String((fixtureIr("gain.ll") + "; " + variant + "\n").c_str()));
    entry->setName(base::core::String(variant.c_str()));
    entry->setConstructorSymbol(base::core::String("gain_ctor"));
    entry->setDestructorSymbol(base::core::String("gain_dtor"));
    entry->setSizeofSymbol(base::core::String("gain_sizeof"));
    entry->setProcessSymbol(base::core::String("gain_process"));
    entry->setIsPolyphonic(false);
    // The default equals the rate of the engine in VortaAtoms; any other value gives an entry
    // whose rate differs from the engine's.
    entry->setSampleRate(rate);
    entry->setBlockSize(64);
    // The arguments include the atom's port index, the channel count and, last, the event payload
    // size: here port 0 with 2 channels and no payload. Compare port(1, 0, false, 4) in
    // eventsEntry, which is port 1 with no audio channels and 4 bytes.
    entry->addAudioInput(port(0, 2, false, 0).get());
    entry->addAudioOutput(port(0, 2, false, 0).get());
    return entry;
}

// The event fixture: mono audio on the atom's ports 0, events of 4 payload bytes on its ports 1.
inline SmartPtr<vorta_cache::VortaCompilerCacheEntry> eventsEntry(std::string const& variant) {
    auto entry = vorta_cache::VortaCompilerCacheEntry::create();
    entry->setLlvmIr(base::core::String((fixtureIr("events.ll") + "; " + variant + "\n").c_str()));
    entry->setName(base::core::String(variant.c_str()));
    entry->setConstructorSymbol(base::core::String("ev_ctor"));
    entry->setDestructorSymbol(base::core::String("ev_dtor"));
    entry->setSizeofSymbol(base::core::String("ev_sizeof"));
    entry->setProcessSymbol(base::core::String("ev_process"));
    // gainEntry sets no such symbol; only the event fixture names a function for its value
    // outports.
    entry->setInitValueOutportsSymbol(base::core::String("ev_init_outports"));
    entry->setIsPolyphonic(false);
    entry->setSampleRate(48000);
    entry->setBlockSize(64);
    entry->addAudioInput(port(0, 1, false, 0).get());
    entry->addAudioOutput(port(0, 1, false, 0).get());
    // Index 1 relies on SetUp adding the event port after the audio port on each side.
    entry->addEventInput(port(1, 0, false, 4).get());
    entry->addEventOutput(port(1, 0, false, 4).get());
    return entry;
}

// A stereo audio inport and outport (the gain fixture's), or mono audio and an event port of 4 payload
// bytes on each side (the event fixture's).
enum class AtomPorts { STEREO_AUDIO, MONO_AUDIO_AND_EVENTS };

// A test usually passes an entry to writeEntry, hands the returned path to compile, and then
// reaches the result through vortaNode or voice. The atom and node exist from the end of SetUp
// until TearDown, so pointers taken from them must not be used later.
class VortaAtoms : public componenttest::NodeChangeFixture {
protected:
    // The block size and rate match the entries' defaults and must stay equal to those given to
    // context below.
    engine::test::TestEngine engine{64, 48000};
    SmartPtr<VortaAtom> atom;
    std::unique_ptr<mvr::core::EngineObjectNode> node;
    // Holds a reference to each port in the order added. With events that is audio in, event in,
    // audio out, event out, at 0 to 3; without them, audio in at 0 and audio out at 1.
    std::vector<SmartPtr<pindra::core::ModelObject>> ports;
    engine::test::AudioSource source{64, 2};
    engine::Context context = engine::test::makeContext(64, 48000);
    std::vector<std::string> files;

    // Called from SetUp rather than from a constructor, so a derived fixture's override takes
    // effect.
    virtual AtomPorts atomPorts() const { return AtomPorts::STEREO_AUDIO; }

    void SetUp() override {
        NodeChangeFixture::SetUp();
        // The language's modules join the document model, as at the engine's start-up.
        if (vorta::VortaProject::getModel() == nullptr)
            vorta::VortaProject::init(modeltest::registeredModel());
        prepare();
        atom = modeltest::withDefaults<VortaAtom>(VortaAtomClass::getInstance());
        // Audio comes before events because addPort appends: audio gets index 0 and events index
        // 1, as eventsEntry expects.
        for (bool in : {true, false}) {
            addAudioPort(in);
            if (atomPorts() == AtomPorts::MONO_AUDIO_AND_EVENTS)
                addEventPort(in);
        }
        // The node is created only once the ports are in place, so the hierarchy is built from a
        // complete atom.
        change([&] { node.reset(atom->createEngineObjectNodeHierarchy()); });
    }
    void TearDown() override {
        // The node was created from the atom, so it is released first.
        node.reset();
        idle();
        atom = nullptr;
        for (auto const& file : files)
            std::remove(file.c_str());
        NodeChangeFixture::TearDown();
    }
    // The object must be a mvr::core::Port. The reference kept here outlives the caller's own,
    // which ends when addAudioPort or addEventPort returns.
    void addPort(pindra::core::ModelObject* object, bool in) {
        ports.push_back(SmartPtr<pindra::core::ModelObject>(object));
        auto* p = dynamic_cast<mvr::core::Port*>(object);
        // The current count is the next free index, so the first port on a side gets 0 and the
        // second gets 1.
        uint64_t const index = in ? atom->getInPortCount() : atom->getOutPortCount();
        in ? atom->doAddInPort(p, index) : atom->doAddOutPort(p, index);
    }
    void addAudioPort(bool in) {
        auto audio = componenttest::make<mvr::core::SignalPort>(mvr::core::AudioPortClass::getInstance());
        // In the stereo case the port keeps its default channel count. The qualified call selects
        // the base class's setter directly, without virtual dispatch.
        if (atomPorts() == AtomPorts::MONO_AUDIO_AND_EVENTS)
            audio->mvr::core::SignalPortBase::doSetChannelCount(mvr::core::ChannelCount::MONO);
        addPort(audio.get(), in);
    }
    void addEventPort(bool in) {
        auto events = componenttest::make<mvr::core::VortaEventPort>(mvr::core::VortaEventPortClass::getInstance());
        // Must equal the payload size that eventsEntry declares for its event ports.
        events->mvr::core::VortaEventPortBase::doSetEventDataSize(4);
        addPort(events.get(), in);
    }
    std::string writeEntry(vorta_cache::VortaCompilerCacheEntry const& entry, std::string const& name) {
        std::vector<unsigned char> bytes;
        entry.asByteArray(bytes, pindra::core::WriteOptions::DEFAULT);
        return writeBytes(bytes, name);
    }
    std::string writeBytes(std::vector<unsigned char> const& bytes, std::string const& name) {
        // The process id keeps test processes running in parallel from sharing a file. Within one
        // process, reusing a name overwrites the earlier file.
        std::string path = ::testing::TempDir() + "vorta-atom-" + std::to_string(::getpid()) + "-" + name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<char const*>(bytes.data()), bytes.size());
        files.push_back(path);
        return path;
    }
    VortaAtomNode* vortaNode() { return static_cast<VortaAtomNode*>(node.get()); }
    VortaAtomProcessor* voice(size_t v = 0) {
        return static_cast<VortaAtomProcessor*>(vortaNode()->getProcessors().at(v));
    }
    // The application's two changes in one action; returns what standard error got.
    std::string compile(std::string const& path, std::vector<int32_t>* countsAtTheEnd = nullptr) {
        ::testing::internal::CaptureStderr();
        // The callback is registered before the two setters run and inside the same change, so the
        // count it records belongs to this change.
        change([&] {
            if (countsAtTheEnd)
                manager.runBeforeEndChange(
                    [countsAtTheEnd] { countsAtTheEnd->push_back(VortaAtom::getCompilingAtomsCount()); });
            atom->doSetCompilerCacheEntryPath(base::core::String(path.c_str()));
            atom->doSetReadyForEngine(true);
        });
        // Text still buffered in the error stream has to be written out before the capture ends,
        // or the returned string would lack it.
        base::core::getError()->flush();
        return ::testing::internal::GetCapturedStderr();
    }
};

} // namespace vortaatomtest
