// The node of a modular root module: the one place where a modular device's components run. It keeps
// the components to execute (child type 3, not owned) in the model's order and runs them each block as a
// flat list of process functions, straight or with runs of voice-parallel atoms spread over the engine's
// "audio" pool voice by voice (at most eight such sections per block). It wires the components' inputs
// when the connections change (outport converters where type or oversampling differ, constant ports for
// unconnected inputs), owns the voice mask, and falls asleep when its output stays quiet.
// The converters come from a stock the model makes on the object-manager thread and hands in with
// message 0; entries no longer wanted wait as spares, and the leftovers go back with the stock's block.
//
// Built, initialised and destroyed on the object-manager thread; otherwise audio thread only, except
// processVoice, which pool workers run during a section while everything else is only read.
#pragma once

#include "base/core/Semaphore.h"
#include "base/core/ThreadPool.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/component/GenericModuleNode.h"
#include "src/main/model-cpp/component/SleepState.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class OutportConverter;
} // namespace engine

namespace mvr::core {

class GenericModuleNodeVoiceMask;
class RootGenericModule;

class RootGenericModuleNode : public GenericModuleNode {
public:
    static constexpr size_t RESERVED_FUNCTIONS = 512;
    static constexpr int MAX_SECTIONS_PER_BLOCK = 8;
    static constexpr int MAX_SECTION_THREADS = 128;

    // What a converter converts between: the same shape serves any source of that kind.
    struct ConverterShape {
        int32_t fromOversampling = 0;
        int32_t toOversampling = 0;
        engine::PortType fromType = 0;
        engine::PortType toType = 0;
        bool highQuality = false;
        bool operator==(ConverterShape const&) const = default;
    };

    // One converted output of a component. Entries are linked into their component's list or into the
    // node's spares, so that moving them between the two allocates nothing; a block going back to the
    // object-manager thread takes the converter with it.
    class OutportConverterUser final : public RetiredBlock {
    public:
        OutportConverterUser(engine::OutportConverter* converter, uint32_t outportIndex, uint32_t voice,
                             int32_t oversampling, engine::PortType portType, bool highQuality);
        // A spare: a converter of the shape made around a stand-in source. Object-manager thread.
        OutportConverterUser(ConverterShape const& shape, engine::ProcessorEnvironment const& env);
        ~OutportConverterUser() override;
        OutportConverterUser(OutportConverterUser const&) = delete;
        OutportConverterUser& operator=(OutportConverterUser const&) = delete;

        bool isIdentical(uint32_t outportIndex, uint32_t voice, int32_t oversampling, engine::PortType portType,
                         bool highQuality) const;
        bool getWasUsed() const { return mWasUsed; }
        void setWasUsed(bool used) { mWasUsed = used; }
        uint32_t getOutportIndex() const { return mOutportIndex; }
        engine::OutportConverter* getConverter() const { return mConverter; }
        ConverterShape const& getShape() const { return mShape; }
        void setShape(ConverterShape const& shape) { mShape = shape; }
        // Puts a spare in place for a source output (the keys as for isIdentical); marks it used.
        void reuse(engine::Outport* source, uint32_t outportIndex, uint32_t voice);
        OutportConverterUser* getNext() const { return mNext; }
        void setNext(OutportConverterUser* next) { mNext = next; }
        OutportConverterUser** nextLink() { return &mNext; }

    private:
        engine::OutportConverter* mConverter;
        uint32_t mOutportIndex;
        uint32_t mVoice;
        int32_t mOversampling;
        bool mHighQuality;
        engine::PortType mPortType;
        bool mWasUsed = true;
        ConverterShape mShape;
        OutportConverterUser* mNext = nullptr;
    };

    // A list of entries linked through the entries themselves.
    class ConverterList {
    public:
        void push(OutportConverterUser* user) {
            user->setNext(mFirst);
            mFirst = user;
        }
        // At the end: a component's converters keep the order they were made in.
        void append(OutportConverterUser* user) {
            OutportConverterUser** link = &mFirst;
            while (*link != nullptr)
                link = (*link)->nextLink();
            user->setNext(nullptr);
            *link = user;
        }
        OutportConverterUser* first() const { return mFirst; }
        bool empty() const { return mFirst == nullptr; }
        // Unlinks and answers the first entry pred accepts, or null.
        template <typename Pred>
        OutportConverterUser* take(Pred pred) {
            for (OutportConverterUser** link = &mFirst; *link != nullptr; link = (*link)->nextLink()) {
                if (pred(**link)) {
                    OutportConverterUser* found = *link;
                    *link = found->getNext();
                    found->setNext(nullptr);
                    return found;
                }
            }
            return nullptr;
        }
        template <typename F>
        void forEach(F f) const {
            for (OutportConverterUser* user = mFirst; user != nullptr; user = user->getNext())
                f(*user);
        }
        // Moves every entry onto other.
        void moveAllTo(ConverterList& other) {
            while (OutportConverterUser* user = mFirst) {
                mFirst = user->getNext();
                other.push(user);
            }
        }
        void deleteAll() {
            while (OutportConverterUser* user = mFirst) {
                mFirst = user->getNext();
                delete user;
            }
        }

    private:
        OutportConverterUser* mFirst = nullptr;
    };

    class ComponentAndConnections {
    public:
        explicit ComponentAndConnections(ComponentNode* node) : mNode(node) {}
        void addOutportConverter(OutportConverterUser* user) { mConverters.append(user); }
        engine::OutportConverter* getOutportConverter(uint32_t outportIndex, uint32_t voice, int32_t oversampling,
                                                      engine::PortType portType, bool highQuality);
        ComponentNode* getNode() const { return mNode; }
        // Not owned by this value: the node moves them to its spares before an entry goes, and deletes
        // them when it is destroyed.
        ConverterList& getConverters() { return mConverters; }
        ConverterList const& getConverters() const { return mConverters; }

    private:
        ConverterList mConverters;
        ComponentNode* mNode;
    };

    struct ComponentFunc {
        engine::Processable* object = nullptr;
        engine::ProcessableAndProcessFunc::Function function = nullptr;
    };

    // Spare converters made on the object-manager thread for the connections the model is about to
    // have; they arrive with message 0, and what the next connection update did not need goes back.
    // For a module whose functions outgrow the node's lists it also brings longer lists, into which the
    // node moves its entries; the old lists go back with the block.
    class ConverterStock final : public RetiredBlock {
    public:
        ~ConverterStock() override { converters.deleteAll(); }
        ConverterList converters;
        std::vector<ComponentAndConnections> components;
        std::vector<ComponentFunc> functions;
        std::vector<bool> flags;
    };

    explicit RootGenericModuleNode(RootGenericModule const* module);
    ~RootGenericModuleNode() override;

    // Default true; the device contents node answers its model's flag.
    virtual bool isTrueMono() const { return true; }
    virtual bool shouldAutoSleepBasedOnThreshold() = 0;

    engine::Outport* getOutport(unsigned int index) override;
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    void init() override;
    void afterInit() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    void startProcessing() override;
    void stopProcessing() override;
    void startProcessingVoice(int voice) override;
    void stopProcessingVoice(int voice) override;
    void childProcessableWasInvalidated(engine::Processable* child) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void wakeUp() override;
    void initPolyphony() override;
    // Object-manager thread only (it makes the new mask); on the audio thread the voice count arrives
    // with a mask made by the model (message 0x10000000).
    void setNumVoices(int count) override;
    void setInputHasRelevantData(int input, bool hasData) override;
    void clearBuffers() override;
    bool isOwnerOfChildType(unsigned int childType) override { return childType != 3; }
    NodeChildContainerBase* getChildContainer(unsigned int childType) const override;
    void doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doClearChildNodes(unsigned int childType) override;

    GenericModuleNodeVoiceMask* getVoiceMask() const { return mVoiceMask; }
    void queueUpdateConnections();
    void updateConnections();
    void connect(ComponentNode* source, unsigned int sourcePort, ComponentNode* target, unsigned int targetPort,
                 bool highQuality, double defaultValue);
    engine::Outport* getConvertedChildOutport(ComponentNode* source, unsigned int sourcePort, unsigned int voice,
                                              ComponentNode* target, unsigned int targetPort, bool highQuality);
    // A new outport holding value for an unconnected input of the type, or null.
    static engine::Outport* getUnconnectedDefaultValuePort(engine::PortType type, double value);
    // The same port taken from the node's stock (made at init) and set to value; a new one only when the
    // stock of that kind is used up. Null for a type without a default-value form.
    engine::Outport* takeDefaultValuePort(engine::PortType type, double value);
    // Ports of each kind made at init for unconnected inputs.
    static constexpr size_t DEFAULT_VALUE_PORT_STOCK = 64;
    bool canInportUseUnconnectedDefaultValue(ComponentNode const* component, unsigned int port) const;
    static bool canPortTypeUseUnconnectedDefaultValue(engine::PortType type);
    void prepareComponentFuncs();
    void straightProcess();
    void voiceProcess();
    void processVoice(int index);
    void processf(engine::Context const* context);
    void setSleepState(SleepState state);
    bool hasChildrenWhoPreventsSleeping() const;
    void setDeviceInputHasRelevantData(bool audio, bool notes);
    void checkIfSleepModeShouldBeUpdated();
    ComponentAndConnections* getComponentConnections(ComponentNode const* node);
    void freeOutportConvertersFor(ComponentNode const* node);
    // Spares on hand for the next connection updates, and converters that an update had to make on the
    // audio thread because no spare of their shape was there.
    size_t getNumSpareConverters() const;
    // Any thread (the object-manager thread reports it at its idle tick).
    uint64_t getConverterStockMisses() const { return mConverterStockMisses.load(std::memory_order_relaxed); }
    // Object-manager thread: a stock of count spares of each shape, for message 0, with lists of room for
    // `functions` entries when that is more than the node reserves.
    ConverterStock* makeConverterStock(std::vector<ConverterShape> const& shapes, int count,
                                       size_t functions = 0) const;
    // Object-manager thread: afterInit has wired the components, so a component node made later needs a
    // stock of its own.
    bool hasWiredItself() const { return mWiredItself; }
    // Room in the lists of components and functions (tests).
    size_t getFunctionCapacity() const { return mComponentFuncs.capacity(); }
    void freeUnusedOutportConverters();
    void clearWasOutportConverterUsedState();
    void flushOutputConverters(engine::Context const* context);
    void updateProxyOutputs();

    SleepState getSleepState() const { return mSleepState; }
    int32_t getSleepCountDown() const { return mSleepCountDown; }
    int32_t getSleepTimeout() const { return mSleepTimeout; }
    float getSleepThreshold() const { return mSleepThreshold; }
    int32_t getProcessingStrategy() const { return mProcessingStrategy; }
    std::vector<ComponentFunc> const& getComponentFuncs() const { return mComponentFuncs; }
    std::vector<bool> const& getVoiceParallelFlags() const { return mVoiceParallel; }
    std::vector<ComponentAndConnections> const& getComponentList() const { return mComponents; }
    // Tests and benchmarks: the pool that sections use instead of the engine's.
    void setThreadPoolForTesting(base::core::ThreadPool* pool) { mPoolOverride = pool; }
    // Sections run in the current block so far, and in total.
    uint64_t getSectionsOnPool() const { return mSectionsOnPool; }

private:
    // A section's task; every run, on the audio thread or a worker, counts itself out when it is done
    // with the task, so that the node is never destroyed under a copy still queued on the pool.
    class VoiceTask final
        : public base::core::ThreadPool::ParallelFor<RootGenericModuleNode, &RootGenericModuleNode::processVoice> {
    public:
        VoiceTask(RootGenericModuleNode* owner, base::core::Semaphore* completion)
            : ParallelFor(owner, completion), mNode(owner) {}
        bool run() override;

    private:
        RootGenericModuleNode* mNode;
    };

    void runSection(size_t first, int sectionNumber);
    void autoSleep(engine::Context const* context);
    bool isThresholdEnabled() const;
    // Takes the mask for count voices; the old one goes back to the object-manager thread.
    void adoptVoiceMask(int count, GenericModuleNodeVoiceMask* mask);
    base::core::ThreadPool* pool() const;

    void adoptConverterStock(ConverterStock* stock);
    // Moves the entries into the stock's longer lists and keeps those; the old ones go with the stock.
    void adoptLists(ConverterStock& stock);
    // Entries no longer wanted wait here for a connection update to take them again.
    void spare(ConverterList& list);

    std::vector<ComponentAndConnections> mComponents;
    ConverterList mSpareConverters;
    // The block of the stock last received; it takes the spares left over after the next update back.
    ConverterStock* mPendingStock = nullptr;
    // Written by the audio thread only; read by the idle tick's report.
    std::atomic<uint64_t> mConverterStockMisses{0};
    bool mWiredItself = false;
    SharedNodeChildContainer<ComponentNode> mExecuted;
    ComponentNode* mAudioInputProxy = nullptr;
    ComponentNode* mNoteInputProxy = nullptr;
    ComponentNode* mAudioOutputProxy = nullptr;
    ComponentNode* mNoteOutputProxy = nullptr;
    engine::Outport const* mConnectedAudioInput = nullptr;
    engine::Outport const* mConnectedNoteInput = nullptr;
    engine::ProxyAudioOutport mAudioInputProxyOutport;
    engine::ProxyEventOutport mNoteInputProxyOutport;
    engine::ProxyAudioOutport mAudioOutputProxyOutport;
    engine::ProxyEventOutport mNoteOutputProxyOutport;
    std::vector<ComponentFunc> mComponentFuncs;
    std::vector<bool> mVoiceParallel;
    // The ports in use for unconnected inputs, with their kind (index into mDefaultValueStock).
    struct DefaultValuePort {
        engine::Outport* port;
        int kind;
    };
    static int defaultValueKind(engine::PortType type);
    void returnDefaultValuePorts(std::vector<DefaultValuePort>& ports);
    std::vector<DefaultValuePort> mDefaultValuePorts;
    std::vector<DefaultValuePort> mRetiringDefaultValuePorts;
    // Free ports of the six kinds: audio of 1, 2, 4 and 8 channels, integer and boolean parameters.
    std::array<std::vector<engine::Outport*>, 6> mDefaultValueStock;
    base::core::Semaphore mCompletion{0};
    std::array<VoiceTask*, MAX_SECTIONS_PER_BLOCK> mTasks{};
    bool mConnectionsDirty = false;
    bool mFunctionsDirty = true;
    SleepState mSleepState = SleepState::Sleeping;
    int32_t mSleepCountDown = 0;
    GenericModuleNodeVoiceMask* mVoiceMask = nullptr;
    bool mNoteInputHasRelevantData = false;
    bool mAudioInputHasRelevantData = false;
    int32_t mProcessingStrategy = 0;
    engine::Context const* mCurrentContext = nullptr;
    int32_t mSleepTimeout = 0;
    float mSleepThreshold = 0;
    uint32_t mFirstParallelFunction = 0;
    base::core::ThreadPool* mPoolOverride = nullptr;
    uint64_t mSectionsOnPool = 0;
    // Runs of section tasks handed out and not yet finished (the audio thread's own included).
    std::atomic<int32_t> mOutstandingRuns{0};
};

} // namespace mvr::core
