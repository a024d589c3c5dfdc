// The audio side of one plug-in instance: the channel pointers, event arrays, automation and transport
// record through which an engine audio thread hands a block to the plug-in. The data lives in the calling
// thread's slot of the shared plug-in audio memory (PluginAudioThreadContextManager), so that a plug-in
// host process sees the same bytes; the context only points into the slot it is bound to.
//
// Threads: constructed on the thread that runs the plug-in's requests. Every call an audio thread makes
// into the context or through it into the plug-in is bracketed by beginCallsFromAudioThread(k) and
// endCallsFromAudioThread(); binding to slot k reassigns pointers only when k differs from the last
// binding, and nothing here allocates after construction. A context is used by one audio thread at a
// time. Input channels from 4 and output channels from 128 on do not fit the slot: they get private
// buffers of the context, which another process never sees.
#pragma once

#include "base/core/Object.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the shared audio memory is little-endian");

// One event record of the slot, 29 bytes, no padding. Only the fields of its kind are written.
struct __attribute__((packed)) PluginHostEvent {
    enum Kind : uint16_t {
        MIDI = 0,
        SYSEX = 1,
        NOTE_ON = 2,
        NOTE_OFF = 3,
        NOTE_EXPRESSION = 4,
    };
    enum ExpressionType : uint8_t {
        VOLUME = 0,
        PAN = 1,
        TUNING = 2,
        TIMBRE = 3,
        PRESSURE = 4,
    };
    static constexpr int MAX_SYSEX_BYTES = 15;

    struct __attribute__((packed)) Note {
        int16_t channel;
        int16_t key;
        // Velocity for note on and off, the value for an expression.
        float value;
        uint8_t expressionType;
    };

    uint16_t kind;
    uint16_t sampleOffset;
    // Quarter notes; input events only.
    double songPosition;
    union __attribute__((packed)) {
        uint8_t midi[3];
        uint8_t sysex[MAX_SYSEX_BYTES];
        Note note;
    } data;
    uint8_t unused;
    uint8_t sysexSize;
};
static_assert(sizeof(PluginHostEvent) == PluginAudioThreadContext::EVENT_SIZE);
static_assert(offsetof(PluginHostEvent, songPosition) == 4 && offsetof(PluginHostEvent, data) == 12);
static_assert(offsetof(PluginHostEvent, data.note.key) == 14 && offsetof(PluginHostEvent, data.note.value) == 16);
static_assert(offsetof(PluginHostEvent, data.note.expressionType) == 20 && offsetof(PluginHostEvent, sysexSize) == 28);

struct __attribute__((packed)) PluginAutomationEvent {
    static constexpr uint16_t SAMPLE_OFFSET_MASK = 0x7fff;
    // Set when the value must not reach the plug-in's editor.
    static constexpr uint16_t NOT_FOR_EDITOR = 0x8000;

    float value;
    uint16_t parameterIndex;
    uint16_t sampleOffsetAndFlags;
};
static_assert(sizeof(PluginAutomationEvent) == PluginAudioThreadContext::AUTOMATION_EVENT_SIZE);

// A record of the slot copied out in one read. Any process that maps the block can write the record while
// it is being read: what a reader checks of the copy stays as checked, which a field read again from the
// slot would not.
template <typename Record>
Record copyFromSlot(Record const& record) noexcept {
    Record copy;
    std::memcpy(&copy, &record, sizeof copy);
    // The copy is the one read: the compiler may not go back to the slot for a field of it.
    asm volatile("" : : "r"(&copy) : "memory");
    return copy;
}

struct __attribute__((packed)) PluginTransportInfo {
    enum Flags : int32_t {
        PLAYING = 1 << 0,
        TRANSPORT_FLAG_2 = 1 << 2,
        TRANSPORT_FLAG_4 = 1 << 3,
        LOOP_ACTIVE = 1 << 4,
        RECORDING = 1 << 5,
        WRITING_ARRANGER_AUTOMATION = 1 << 6,
    };

    double sampleRate;
    double tempo;
    double songPositionInQuarterNotes;
    double songPositionInSeconds;
    double systemTimeInNanoseconds;
    double barStartInQuarterNotes;
    double loopStartInQuarterNotes;
    double loopEndInQuarterNotes;
    int32_t inputLatency;
    int32_t outputLatency;
    int64_t songPositionInSamples;
    int32_t flags;
    uint16_t timeSignatureNumerator;
    uint16_t timeSignatureDenominator;
    int16_t tickRate;
    int16_t unused90;
    int16_t recordingStartSample;
    int16_t recordingStopSample;
    uint8_t unused[4];
};
static_assert(sizeof(PluginTransportInfo) == PluginAudioThreadContext::TRANSPORT_SIZE);
static_assert(offsetof(PluginTransportInfo, inputLatency) == 64 &&
              offsetof(PluginTransportInfo, songPositionInSamples) == 72);
static_assert(offsetof(PluginTransportInfo, flags) == 80 && offsetof(PluginTransportInfo, tickRate) == 88);
static_assert(offsetof(PluginTransportInfo, recordingStartSample) == 92);

class PluginAudioContext;
class PluginInstance;
class PluginIOState;

// The adapter's own view of the buffers (its per-bus tables), kept in step with the context's channel
// pointers. Installs itself as its context's native context on construction.
class PluginNativeAudioContext : public base::core::Object {
public:
    PluginNativeAudioContext(PluginIOState* ioState, PluginAudioContext* audioContext);
    // Audio thread, after every rebinding of the context.
    virtual void updateChannelBuffers() = 0;

    PluginIOState* getIOState() const noexcept { return mIOState; }
    PluginAudioContext* getAudioContext() const noexcept { return mAudioContext; }

private:
    // Not owned: the IO state holds the audio context, which holds this.
    PluginIOState* mIOState;
    PluginAudioContext* mAudioContext;
};

class PluginAudioContext : public base::core::Object {
public:
    static constexpr int MAX_INPUT_EVENTS = PluginAudioThreadContext::MAX_EVENTS;
    static constexpr int MAX_AUTOMATION_EVENTS = PluginAudioThreadContext::MAX_AUTOMATION_EVENTS;

    // The IO state gives the channel counts and whether the instance has a note output.
    PluginAudioContext(int blockSize, PluginIOState const* ioState);
    ~PluginAudioContext() override;

    // Audio thread: k is the engine audio thread's slot.
    virtual void beginCallsFromAudioThread(int threadIndex);
    virtual void endCallsFromAudioThread();
    virtual void doStartProcessing() = 0;
    virtual int doProcessAudio(unsigned frames, bool reset, bool realtime) = 0;
    virtual void doStopProcessing() = 0;
    // Audio thread: true once a call found the instance's host gone (a context in a host process; the
    // calls return instead of throwing there). The calls then do nothing.
    virtual bool hasFailed() const noexcept { return false; }

    // Audio thread, while bound. Null when the array is full (or, for output, when there is none).
    PluginHostEvent* addInputEvent() noexcept;
    void clearInputEvents() noexcept;
    void clearOutputEvents() noexcept {
        if (mNumOutputEvents != nullptr)
            *mNumOutputEvents = 0;
    }
    void clearAutomationEvents() noexcept {
        if (mNumAutomationEvents != nullptr)
            *mNumAutomationEvents = 0;
    }
    PluginHostEvent* addOutputEvent() noexcept;
    PluginAutomationEvent* addAutomationInputEvent() noexcept;
    PluginAutomationEvent* getLastAutomationInputEvent() noexcept;
    void silenceAudioOutBuffers() noexcept;

    // The counts live in the slot, where any process that maps the block can write anything: each is read
    // once and bounded by its array's capacity (a negative count is 0), so that no reader goes past it.
    int getNumInputEvents() const noexcept { return boundedCount(mNumInputEvents, MAX_INPUT_EVENTS); }
    PluginHostEvent* getInputEvents() const noexcept { return mInputEvents; }
    int getNumOutputEvents() const noexcept { return boundedCount(mNumOutputEvents, mMaxOutputEvents); }
    PluginHostEvent* getOutputEvents() const noexcept { return mOutputEvents; }
    int getNumAutomationEvents() const noexcept { return boundedCount(mNumAutomationEvents, MAX_AUTOMATION_EVENTS); }
    PluginAutomationEvent* getAutomationEvents() const noexcept { return mAutomationEvents; }
    PluginTransportInfo* getTransportInfo() const noexcept { return mTransport; }
    int getMaxOutputEvents() const noexcept { return mMaxOutputEvents; }

    int getBlockSize() const noexcept { return mBlockSize; }
    // min(block size, 1,024) rounded up to a multiple of 4: what a slot channel holds.
    int getBufferLength() const noexcept { return mBufferLength; }
    int getNumInputChannels() const noexcept { return static_cast<int>(mInputs.size()); }
    int getNumOutputChannels() const noexcept { return static_cast<int>(mOutputs.size()); }
    float** getInputChannels() noexcept { return mInputs.data(); }
    float** getOutputChannels() noexcept { return mOutputs.data(); }
    int getCurrentThreadIndex() const noexcept { return mCurrentThreadIndex; }
    int getBoundThreadIndex() const noexcept { return mBoundThreadIndex; }

    PluginNativeAudioContext* getNativeAudioContext() const noexcept { return mNativeContext.get(); }
    void setNativeAudioContext(PluginNativeAudioContext* context) { mNativeContext = context; }

private:
    void bind(int threadIndex) noexcept;
    // One read of a count word of the slot (another process may be writing it); 0 without a slot.
    static int32_t readCount(int32_t const* count) noexcept {
        return count != nullptr ? __atomic_load_n(count, __ATOMIC_RELAXED) : 0;
    }
    static int boundedCount(int32_t const* count, int capacity) noexcept {
        int32_t const value = readCount(count);
        return value < 0 ? 0 : value > capacity ? capacity : value;
    }
    // The next record of an array of that capacity, its count raised by one; null when the count is not
    // below the capacity (or is negative).
    template <typename Record>
    static Record* addRecord(int32_t* count, Record* records, int capacity) noexcept {
        int32_t const used = readCount(count);
        if (count == nullptr || used < 0 || used >= capacity)
            return nullptr;
        __atomic_store_n(count, used + 1, __ATOMIC_RELAXED);
        return &records[used];
    }

    int mBlockSize;
    int mBufferLength;
    std::vector<float*> mInputs;
    std::vector<float*> mOutputs;
    // Input channels 4 and up, then output channels 128 and up, buffer length each.
    std::unique_ptr<float[]> mPrivateBuffers;
    int mMaxOutputEvents;
    int32_t* mNumInputEvents = nullptr;
    PluginHostEvent* mInputEvents = nullptr;
    int32_t* mNumOutputEvents = nullptr;
    PluginHostEvent* mOutputEvents = nullptr;
    int32_t* mNumAutomationEvents = nullptr;
    PluginAutomationEvent* mAutomationEvents = nullptr;
    PluginTransportInfo* mTransport = nullptr;
    int mCurrentThreadIndex = -1;
    int mBoundThreadIndex = -1;
    base::core::SmartPtr<PluginNativeAudioContext> mNativeContext;
};

// The in-process context: calls its instance directly, recording the calling thread as the instance's
// audio thread for the duration of each call.
class LocalPluginAudioContext : public PluginAudioContext {
public:
    LocalPluginAudioContext(PluginInstance* instance, int blockSize, PluginIOState const* ioState);

    void doStartProcessing() override;
    int doProcessAudio(unsigned frames, bool reset, bool realtime) override;
    void doStopProcessing() override;

    PluginInstance* getInstance() const noexcept { return mInstance; }

private:
    // Not owned: the instance holds its IO state, which holds this context.
    PluginInstance* mInstance;
};
