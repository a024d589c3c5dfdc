// What the document benchmarks with playing clips share: a document with a transport whose track group
// has a master track and N main tracks, each playing a stereo WAVE file of its own from beat 0 as a raw
// arrangement audio clip (the document's media manager names the files), through its strip into the
// master's input; the master lists the tracks as its prerequisites, as the application does. The engine
// renders offline, so the stretch tasks run inside each chunk.
#pragma once

#include "model-gen/mavro_core/AudioNoteClipContentTimelineClass.h"
#include "model-gen/mavro_core/AudioNoteClipEventClass.h"
#include "model-gen/mavro_core/EnduringEventClass.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/MediaManagerBase.h"
#include "model-gen/mavro_core/MediaManagerClass.h"
#include "model-gen/mavro_core/NoteClipContentTimelineClass.h"
#include "model-gen/mavro_core/NoteClipEventTimelineClass.h"
#include "model-gen/mavro_core/TemporalEventClass.h"
#include "model-gen/mavro_core/TrackGroupClass.h"
#include "model-gen/mavro_core/TrackPostFaderAudioSourceBase.h"
#include "model-gen/mavro_core/TrackTimelineClass.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/MediaTestSupport.h"
#include "model-gen/test/TimelineTestSupport.h"
#include "pindra/core/OneToManyRelationshipDefinition.h"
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
    // Track i plays files[i % files.size()] for `beats` quarter notes.
    ClipDocument(int trackCount, uint32_t chunk, std::vector<std::string> const& files, double beats)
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
            group->doAddOwnedMainTrack(track, static_cast<unsigned long>(i));
            addClip(track, int32_t(size_t(i) % files.size() + 1), beats);
            masterInput->doAddSource(dynamic_cast<mvr::core::SelectableAudioSource*>(track->getPostFaderSource()),
                                     uint64_t(i));
            append(master.get(), "prerequisite_tracks", track);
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
    std::vector<base::core::SmartPtr<pindra::core::ModelObject>> timelines;
    mvr::core::MavroDocumentNode* root = nullptr;
    mvr::core::TrackGroupNode* groupNode = nullptr;

private:
    static void append(pindra::core::ModelObject* owner, char const* name, pindra::core::ModelObject* item) {
        auto* list = static_cast<pindra::core::OneToManyRelationshipDefinition*>(
            owner->getDefinition()->getPropertyDefinition(base::core::String(name)));
        list->addInitItem(owner, list->getFieldPointer(owner), item);
    }
    // A clip from beat 0 for `beats` quarter notes: a raw note-on of the media, stopping far behind, and
    // its note-off at the clip's end.
    void addClip(mvr::core::Track* track, int32_t mediaId, double beats) {
        using rendertest::newObject;
        auto timeline = newObject<pindra::core::ModelObject>(mvr::core::TrackTimelineClass::getInstance(), 0);
        auto clipTimeline =
            newObject<pindra::core::ModelObject>(mvr::core::NoteClipEventTimelineClass::getInstance(), 0);
        auto clip = newObject<pindra::core::ModelObject>(mvr::core::AudioNoteClipEventClass::getInstance(), 0);
        auto content =
            newObject<pindra::core::ModelObject>(mvr::core::AudioNoteClipContentTimelineClass::getInstance(), 0);
        modeltest::setOne(track, "timeline", timeline.get());
        modeltest::setOne(timeline.get(), "clip_timeline", clipTimeline.get());
        append(clipTimeline.get(), "events", clip.get());
        modeltest::setOne(clip.get(), "content_timeline", content.get());
        mvr::core::TemporalEventClass::getInstance()->getTimeAttributeDefinition()->initValue(clip.get(), 0.0);
        mvr::core::EnduringEventClass::getInstance()->getDurationAttributeDefinition()->initValue(clip.get(), beats);
        std::vector<unsigned char> events;
        timelinetest::pack(events, {0, 3, 0, 0, 0, 0, timelinetest::floatBits(3600.0f), 0, mediaId, 0});
        timelinetest::pack(events, {int64_t(beats * 4294967296.0), 4, 0, 0, 0, 0, 0, 0, 0, 0});
        *mvr::core::NoteClipContentTimelineClass::getInstance()
             ->getEnginePlaybackEventsAttributeDefinition()
             ->getFieldPointer(content.get()) = events;
        for (auto const& object : {timeline, clipTimeline, clip, content})
            timelines.push_back(object);
    }
};

} // namespace clipbench
