// What the bounce tests share: a source object whose node's outport holds one constant stereo frame, a
// document with a transport whose root node an engine renders offline, rendering tasks and audio
// sub-tasks set up as the application sends them, a progress record in real shared memory, and the
// reading of rendered files with sox.
#pragma once

#include "base/core/SharedMemory.h"
#include "model-gen/mavro_core/AudioNoteClipContentTimelineClass.h"
#include "model-gen/mavro_core/AudioNoteClipEventClass.h"
#include "model-gen/mavro_core/AudioRenderingSubTaskClass.h"
#include "model-gen/mavro_core/EnduringEventClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperBase.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/NoteClipContentTimelineClass.h"
#include "model-gen/mavro_core/NoteClipEventTimelineClass.h"
#include "model-gen/mavro_core/RenderingTaskClass.h"
#include "model-gen/mavro_core/SampleBitDepth.h"
#include "model-gen/mavro_core/TemporalEventClass.h"
#include "model-gen/mavro_core/TrackTimelineClass.h"
#include "model-gen/mavro_core/TransportClass.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/TimelineTestSupport.h"
#include "model-gen/pindra_protocol/InvokeOperationRequestBase.h"
#include "pindra/client/CustomBuffer.h"
#include "pindra/core/OneToManyRelationshipDefinition.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/component/EngineObject.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/values/ProtocolValue.h"
#include "stretch/AudioRenderingSubTask.h"
#include "stretch/RenderingTask.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rendertest {

using base::core::SmartPtr;
using base::core::String;

// A node whose outport 0 holds the same stereo frame on every frame of every block.
class ConstantStereoNode : public mvr::core::EngineObjectNode {
public:
    ConstantStereoNode(float left, float right) : EngineObjectNode(nullptr), mOutport(1024, 2) {
        engine::AudioBuffer* buffer = mOutport.getBuffer();
        for (uint32_t f = 0; f < 1024; ++f) {
            buffer->data()[2 * f] = left;
            buffer->data()[2 * f + 1] = right;
        }
        buffer->afterWrite(false);
    }
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }

private:
    engine::AudioOutport mOutport;
};

// The rendered engine object; its node is the test's.
class SourceObject : public mvr::core::EngineObject {
public:
    SourceObject(float left, float right) : mNode(left, right) {
        afterAllocation();
        initId(900);
        assignNodeCreatedInPlace(this, &mNode);
    }

private:
    ConstantStereoNode mNode;
};

template <typename T>
SmartPtr<T> newObject(pindra::core::ClassDefinition* definition, int32_t id) {
    modeltest::registeredModel();
    SmartPtr<pindra::core::ModelObject> object(definition->allocate());
    object->afterAllocation();
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    object->initId(id);
    return SmartPtr<T>(dynamic_cast<T*>(object.get()));
}

inline void initPointer(pindra::core::ClassDefinition* definition, char const* name, pindra::core::ModelObject* owner,
                        pindra::core::ModelObject* target) {
    static_cast<pindra::core::OneToOneRelationshipDefinition*>(definition->getPropertyDefinition(String(name)))
            ->initValue(owner, target);
}

// Appends an item to the one-to-many relationship of that name, as a tree read at login holds it.
inline void appendItem(pindra::core::ModelObject* owner, char const* name, pindra::core::ModelObject* item) {
    auto* list = static_cast<pindra::core::OneToManyRelationshipDefinition*>(
            owner->getDefinition()->getPropertyDefinition(String(name)));
    list->addInitItem(owner, list->getFieldPointer(owner), item);
}

// The objects that hold one arrangement audio clip on a track.
struct ArrangementAudioClip {
    SmartPtr<pindra::core::ModelObject> timeline, clipTimeline, clip, content;
};

// A track's timeline holding one audio clip from `time` for `beats` quarter notes, whose content plays
// media `mediaId` raw from its first frame: the note-on with a stop time of `stopSeconds` and no fade,
// the note-off at the clip's end. The objects get the ids firstId ... firstId + 3.
inline ArrangementAudioClip addArrangementAudioClip(pindra::core::ModelObject* track, int32_t mediaId, double time,
                                                    double beats, float stopSeconds, int32_t firstId) {
    ArrangementAudioClip made;
    made.timeline = newObject<pindra::core::ModelObject>(mvr::core::TrackTimelineClass::getInstance(), firstId);
    made.clipTimeline =
            newObject<pindra::core::ModelObject>(mvr::core::NoteClipEventTimelineClass::getInstance(), firstId + 1);
    made.clip = newObject<pindra::core::ModelObject>(mvr::core::AudioNoteClipEventClass::getInstance(), firstId + 2);
    made.content =
            newObject<pindra::core::ModelObject>(mvr::core::AudioNoteClipContentTimelineClass::getInstance(), firstId + 3);
    modeltest::setOne(track, "timeline", made.timeline.get());
    modeltest::setOne(made.timeline.get(), "clip_timeline", made.clipTimeline.get());
    appendItem(made.clipTimeline.get(), "events", made.clip.get());
    modeltest::setOne(made.clip.get(), "content_timeline", made.content.get());
    mvr::core::TemporalEventClass::getInstance()->getTimeAttributeDefinition()->initValue(made.clip.get(), time);
    mvr::core::EnduringEventClass::getInstance()->getDurationAttributeDefinition()->initValue(made.clip.get(), beats);
    std::vector<unsigned char> events;
    timelinetest::pack(events, {0, 3, 0, 0, 0, 0, timelinetest::floatBits(stopSeconds), 0, mediaId, 0});
    timelinetest::pack(events, {int64_t(beats * 4294967296.0), 4, 0, 0, 0, 0, 0, 0, 0, 0});
    *mvr::core::NoteClipContentTimelineClass::getInstance()->getEnginePlaybackEventsAttributeDefinition()->getFieldPointer(
            made.content.get()) = events;
    return made;
}

// A document with a transport (120 bpm: no tempo atom).
inline SmartPtr<mvr::core::MavroDocument> newDocumentWithTransport() {
    SmartPtr<mvr::core::MavroDocument> document = rootnodetest::newDocument(false);
    auto transport = newObject<pindra::core::ModelObject>(mvr::core::TransportClass::getInstance(), 50);
    initPointer(mvr::core::MavroDocumentClass::getInstance(), "transport", document.get(), transport.get());
    return document;
}

struct TaskSpec {
    double startBeat = 0.0;
    double endBeat = 4.0;
    mvr::core::SampleBitDepth* bitDepth = &mvr::core::SampleBitDepth::INT24_VALUE;
    bool realTime = false;
    bool dither = false;
};

// A task as the application sends it, appended to the document's render queue.
inline SmartPtr<mvr::core::RenderingTask> addTask(mvr::core::MavroDocument* document, TaskSpec const& values,
                                                 int32_t id) {
    modeltest::registeredModel();
    auto* c = mvr::core::RenderingTaskClass::getInstance();
    auto task = newObject<mvr::core::RenderingTask>(c, id);
    c->getStartBeatTimeAttributeDefinition()->initValue(task.get(), values.startBeat);
    c->getEndBeatTimeAttributeDefinition()->initValue(task.get(), values.endBeat);
    c->getBitDepthAttributeDefinition()->initValue(task.get(), values.bitDepth);
    c->getRealTimeAttributeDefinition()->initValue(task.get(), values.realTime);
    c->getDitherAttributeDefinition()->initValue(task.get(), values.dither);
    if (document != nullptr)
        mvr::core::MavroDocumentClass::getInstance()->getQueuedRenderingTasksRelationshipDefinition()->doAddItem(
                document, task.get(), document->getQueuedRenderingTaskCount());
    return task;
}

struct SubTaskSpec {
    std::string file;
    int32_t latency = 0;
    int32_t errorSimulationMode = 0;
    int32_t receiverId = 0;
};

inline SmartPtr<mvr::core::AudioRenderingSubTask> addSubTask(mvr::core::RenderingTask* task, SubTaskSpec const& values,
                                                            mvr::core::EngineObject* source, int32_t id) {
    modeltest::registeredModel();
    auto* c = mvr::core::AudioRenderingSubTaskClass::getInstance();
    auto subTask = newObject<mvr::core::AudioRenderingSubTask>(c, id);
    c->getOutputFileAttributeDefinition()->initValue(subTask.get(), String(values.file.c_str()));
    c->getOutputLatencyAttributeDefinition()->initValue(subTask.get(), values.latency);
    c->getErrorSimulationModeAttributeDefinition()->initValue(subTask.get(), values.errorSimulationMode);
    c->getStreamedDataReceiverIdAttributeDefinition()->initValue(subTask.get(), values.receiverId);
    c->getSourceObjectRelationshipDefinition()->doSetValue(subTask.get(), source);
    if (task != nullptr)
        mvr::core::RenderingTaskClass::getInstance()->getSubTasksRelationshipDefinition()->doAddItem(
                task, subTask.get(), task->getSubTaskCount());
    return subTask;
}

// The progress record of one task in real shared memory (chunk 0, block header at byte 256), released by
// the destructor.
class SharedProgressRecord {
public:
    static constexpr int32_t ID = 256;

    SharedProgressRecord() {
        std::string const name = "quenda-render-test-" + std::to_string(getpid());
        mServer = SmartPtr<base::core::SharedMemory>(
                base::core::SharedMemory::createServer(String((name + "-0").c_str()), 256 * 4));
        // The application's header: a block of 256 bytes.
        uint64_t const header = 256;
        std::memcpy(static_cast<unsigned char*>(mServer->getAddress()) + ID, &header, sizeof header);
        base::core::engineSharedMemoryClient = new base::core::SharedMemoryClient(String(name.c_str()), 256, 4);
    }
    ~SharedProgressRecord() { base::core::engineSharedMemoryClient = nullptr; }

    // Gives the task a shared-memory helper that names the record.
    void attach(mvr::core::RenderingTask* task) {
        mHelper = newObject<mvr::core::EngineSharedMemoryHelperBase>(
                mvr::core::EngineSharedMemoryHelperClass::getInstance(), 60);
        mHelper->doSetSharedMemoryId(ID);
        initPointer(mvr::core::RenderingTaskClass::getInstance(), "engine_shared_memory_helper", task, mHelper.get());
    }
    // As the application sees it, through its own mapping.
    unsigned char* bytes() const { return static_cast<unsigned char*>(mServer->getAddress()) + ID + 8; }
    double progress() const {
        double value;
        std::memcpy(&value, bytes(), sizeof value);
        return value;
    }
    void setProgress(double value) { std::memcpy(bytes(), &value, sizeof value); }
    void setCancel(int32_t flag) { std::memcpy(bytes() + 8, &flag, sizeof flag); }

private:
    SmartPtr<base::core::SharedMemory> mServer;
    SmartPtr<mvr::core::EngineSharedMemoryHelperBase> mHelper;
};

// A directory of its own under /tmp, removed with what it holds.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        char pattern[] = "/tmp/quenda-render-XXXXXX";
        mPath = mkdtemp(pattern);
    }
    ~TemporaryDirectory() { std::system(("rm -rf '" + mPath + "'").c_str()); }
    std::string file(std::string const& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

// Standard output of a command (sox tools), trailing line breaks removed.
inline std::string run(std::string const& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// The samples of a file as sox decodes them, as 32-bit floats.
inline std::vector<float> decodedSamples(std::string const& path) {
    std::string const raw = run("sox '" + path + "' -t raw -e floating-point -b 32 -L - 2>/dev/null");
    std::vector<float> samples(raw.size() / 4);
    std::memcpy(samples.data(), raw.data(), samples.size() * 4);
    return samples;
}

inline std::vector<unsigned char> fileBytes(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The data of the file's first chunk with that id after the header's fixed part; empty when none.
inline std::vector<unsigned char> chunkData(std::vector<unsigned char> const& file, char const* id) {
    size_t position = 12;
    while (position + 8 <= file.size()) {
        uint32_t size;
        std::memcpy(&size, file.data() + position + 4, 4);
        if (std::memcmp(file.data() + position, id, 4) == 0)
            return std::vector<unsigned char>(file.begin() + long(position + 8),
                                              file.begin() + long(std::min(file.size(), position + 8 + size)));
        position += 8 + size + (size & 1);
    }
    return {};
}

// Takes what the client's reduction buffer holds whenever the client flushes: one entry per request, its
// line followed by one indented line per argument of an invocation.
class SentRequests : public pindra::client::CustomBuffer {
public:
    using Request = std::vector<std::string>;
    using CustomBuffer::CustomBuffer;

    void sendChanges() override {
        SmartPtr<pindra::core::ModelObject> all = getClient()->getReductionBuffer()->empty(nullptr);
        auto* composite = dynamic_cast<pindra::protocol::CompositeRequest*>(all.get());
        uint64_t const count = composite ? composite->getRequestCount() : (all ? 1 : 0);
        for (uint64_t i = 0; i < count; ++i) {
            pindra::core::ModelObject* request = composite ? composite->getRequestAt(i) : all.get();
            Request lines;
            documenttest::describe(request, lines);
            if (auto* invocation = dynamic_cast<pindra::protocol::InvokeOperationRequestBase*>(request))
                for (uint64_t a = 0; a < invocation->getArgumentCount(); ++a) {
                    std::vector<std::string> argument;
                    documenttest::describe(invocation->getArgumentAt(a), argument);
                    for (std::string const& line : argument)
                        lines.push_back("  " + line);
                }
            requests.push_back(lines);
        }
    }
    // The requests but the warp markers ("add_warp_marker", 7493).
    std::vector<Request> withoutWarpMarkers() const { return select(false); }
    std::vector<Request> warpMarkers() const { return select(true); }

    std::vector<Request> requests;

private:
    std::vector<Request> select(bool markers) const {
        std::vector<Request> out;
        for (Request const& request : requests)
            if ((request.front().find("operation_id=7493") != std::string::npos) == markers)
                out.push_back(request);
        return out;
    }
};

// The requests of a render as SentRequests lists them: the task's start and end, a sub-task's error
// report, the document's is-processing flag.
inline SentRequests::Request started(int id) {
    return {"invoke_operation_request object_id=" + std::to_string(id) + " operation_id=4342"};
}

inline SentRequests::Request finished(int id, bool success, std::string const& reason) {
    return {"invoke_operation_request object_id=" + std::to_string(id) + " operation_id=4343",
            std::string("  bool_protocol_value value=") + (success ? "true" : "false"),
            "  string_protocol_value value=" + reason};
}

inline SentRequests::Request errorReport(int id, std::string const& message) {
    return {"invoke_operation_request object_id=" + std::to_string(id) + " operation_id=9700",
            "  string_protocol_value value=" + message};
}

inline SentRequests::Request processingQueue(bool value) {
    return {std::string("bool_value_change_request object_id=7 property_id=4122 value=") + (value ? "true" : "false")};
}

inline bool exists(std::string const& path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0;
}

inline std::string soxi(char const* option, std::string const& path) {
    return run(std::string("soxi ") + option + " '" + path + "' 2>/dev/null");
}

// Runs act on the object-manager thread of a client that holds root, and answers everything the client
// would have sent meanwhile.
inline SmartPtr<SentRequests> sentWhile(pindra::core::ModelObject* root, std::function<void()> const& act) {
    pindra::protocol::ProtocolModel::getInstance();
    SmartPtr<documenttest::ReplicaClient> client(new documenttest::ReplicaClient(modeltest::registeredModel()));
    client->install(root);
    SmartPtr<SentRequests> sent(new SentRequests(client.get()));
    client->addCustomBuffer(sent.get());
    client->onManagerThread([&] {
        act();
        sent->sendChanges();
    });
    sent->removeFromClient();
    client->getObjectManager()->stop();
    return sent;
}

} // namespace rendertest
