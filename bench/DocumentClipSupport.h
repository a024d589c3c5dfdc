// What the document benchmarks with playing clips share: a document with a transport whose track group
// has a master track and N main tracks, each playing a stereo WAVE file of its own from beat 0 as a raw
// arrangement audio clip (the document's media manager names the files), through its strip into the
// master's input; the master lists the tracks as its prerequisites, as the application does. The engine
// renders offline, so the stretch tasks run inside each chunk.
#pragma once

#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/MediaManagerBase.h"
#include "model-gen/mavro_core/MediaManagerClass.h"
#include "model-gen/mavro_core/TrackGroupClass.h"
#include "model-gen/mavro_core/TrackPostFaderAudioSourceBase.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/MediaTestSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/WaveSampleFile.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/routing/SelectableAudioSource.h"
#include "src/main/model-cpp/routing/TrackAudioDestination.h"
#include "src/main/model-cpp/track/Track.h"
#include "src/main/model-cpp/track/TrackGroup.h"
#include "src/main/model-cpp/track/TrackMixerModuleNode.h"
#include "src/main/model-cpp/track/TrackNodes.h"
#include "src/main/model-cpp/transport/TransportNode.h"
#include "stretch/test/RenderTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace clipbench {

// Writes a 16-bit stereo WAVE file of `frames` frames at 48 kHz (a different pattern per index).
inline void writeClipFile(std::string const& path, uint64_t frames, int index) {
    engine::Filename const name(path.c_str());
    engine::WaveSampleFile wave;
    engine::SampleDescription d;
    d.bitDepth = engine::SampleDescription::BIT_DEPTH_16;
    d.channels = 2;
    d.sampleRate = 48000;
    wave.setDescription(d);
    wave.open(&name, 0, engine::SampleFile::WRITE);
    std::vector<float> samples(2 * frames);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float((i * 7919 + size_t(index) * 104729) % 2000) / 1000.0f - 1.0f;
    wave.writeInterleavedSamples(samples.data(), unsigned(frames));
    wave.close();
}

// The files of the run, removed at exit.
struct ClipFiles {
    ClipFiles(int count, uint64_t frames) {
        for (int i = 0; i < count; ++i) {
            paths.push_back("/tmp/quenda-clip-bench-" + std::to_string(getpid()) + "-" + std::to_string(i) + ".wav");
            writeClipFile(paths.back(), frames, i);
        }
    }
    ~ClipFiles() {
        for (std::string const& path : paths)
            unlink(path.c_str());
    }
    std::vector<std::string> paths;
};

struct ClipDocument {
    // Track i plays files[i % files.size()] for `beats` quarter notes; `dress`, when given, adds to each
    // main track before the nodes are made.
    ClipDocument(int trackCount, uint32_t chunk, std::vector<std::string> const& files, double beats,
                 std::function<void(mvr::core::Track*)> const& dress = {})
        : device(new rootnodetest::RecordingDevice(2)), engine(device.get(), chunk) {
        using rendertest::newObject;
        modeltest::registeredModel();
        document = rendertest::newDocumentWithTransport();
        group = modeltest::withDefaults<mvr::core::TrackGroup>(mvr::core::TrackGroupClass::getInstance());
        master = rootnodetest::stripTrack();
        modeltest::setOne(group.get(), "master_track", master.get());
        media = newObject<mvr::core::MediaManagerBase>(mvr::core::MediaManagerClass::getInstance(), 40);
        rendertest::initPointer(mvr::core::MavroDocumentClass::getInstance(), "media_manager", document.get(),
                                media.get());
        for (size_t f = 0; f < files.size(); ++f) {
            references.push_back(mediatest::reference(files[f], int32_t(f + 1)));
            media->doAddEngineAudioFileReference(references.back().get(), f);
        }
        auto* masterInput = static_cast<mvr::core::TrackAudioDestination*>(master->getInputSummationPoint());
        for (int i = 0; i < trackCount; ++i) {
            tracks.push_back(rootnodetest::stripTrack());
            mvr::core::Track* track = tracks.back().get();
            if (dress)
                dress(track);
            group->doAddOwnedMainTrack(track, static_cast<unsigned long>(i));
            clips.push_back(rendertest::addArrangementAudioClip(track, int32_t(size_t(i) % files.size() + 1), 0.0, beats,
                                                                3600.0f, 0));
            masterInput->doAddSource(dynamic_cast<mvr::core::SelectableAudioSource*>(track->getPostFaderSource()),
                                     uint64_t(i));
            rendertest::appendItem(master.get(), "prerequisite_tracks", track);
        }
        modeltest::setOne(document.get(), "track_group", group.get());
        root = static_cast<mvr::core::MavroDocumentNode*>(document->createEngineObjectNode());
        engine.setRootNode(root);
        engine.context()->setLen(chunk);
        engine.renderOffline(true);
        groupNode = root->getTrackGroupNode();
        groupNode->getMasterTrack()->getMixer()->getVolumeNode().setCurrentValue(0.8f);
        for (auto const& track : tracks)
            static_cast<mvr::core::TrackNode*>(track->getNode())->getMixer()->getVolumeNode().setCurrentValue(0.5f);
        groupNode->getMasterTrack()->getInputSummationPoint()->configureProcessFunc();
    }
    ~ClipDocument() { engine.renderOffline(false); }

    // The transport starts at beat 0, as a bounce starts it.
    void startTransport() { root->getTransport()->beginRendering(0); }
    // Back to beat 0 at the end of a bounce: stopped, then begun again.
    void restartTransport() {
        root->getTransport()->endRendering(0);
        startTransport();
    }
    void chunk() {
        engine.context()->incrementIteration();
        root->processf(engine.context());
    }
    float masterPeak() const {
        auto const* out = static_cast<engine::AudioOutport*>(groupNode->getOutport(0))->getBuffer();
        float peak = 0.0f;
        uint32_t const floats = out->isCompressed() ? 2u : 2u * engine.getInternalBlockSize();
        for (uint32_t i = 0; i < floats; ++i)
            peak = std::max(peak, std::abs(out->data()[i]));
        return peak;
    }

    base::core::SmartPtr<rootnodetest::RecordingDevice> device;
    rootnodetest::TestEngine engine;
    base::core::SmartPtr<mvr::core::MavroDocument> document;
    base::core::SmartPtr<mvr::core::TrackGroup> group;
    base::core::SmartPtr<mvr::core::Track> master;
    std::vector<base::core::SmartPtr<mvr::core::Track>> tracks;
    base::core::SmartPtr<mvr::core::MediaManagerBase> media;
    std::vector<base::core::SmartPtr<mvr::core::EngineAudioFileReference>> references;
    std::vector<rendertest::ArrangementAudioClip> clips;
    mvr::core::MavroDocumentNode* root = nullptr;
    mvr::core::TrackGroupNode* groupNode = nullptr;
};

} // namespace clipbench
