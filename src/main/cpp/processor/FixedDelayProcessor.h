#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/Delay.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"

#include <cstdint>
#include <memory>

namespace engine {

// Delays one audio stream by a whole number of samples (latency compensation). With no delay it only
// forwards. Once its input is no longer relevant it runs on until the line has flushed (pending counts
// down by the block length), then forwards to the silent port and does not run. setDelay allocates the
// line: object-manager thread. A line made there with createLine can be handed to the audio thread in a
// message and swapped in with setDelay(samples, line), which allocates and frees nothing.
// processf: audio thread.
class FixedDelayProcessor : public FixedPortsProcessor<FixedDelayProcessor> {
public:
    static constexpr unsigned int MESSAGE_SET_DELAY = 0;

    FixedDelayProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    Outport* getOutport(unsigned int index) override { return index == 0 ? &mVisible : nullptr; }
    Inport* getInport(unsigned int index) override { return index == 0 ? &mInput : nullptr; }
    unsigned int numInports() const override { return 1; }
    unsigned int numOutports() const override { return 1; }
    void onMessage(unsigned int id, Arguments const* arguments) override;
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;

    // A new delay starts from an empty line; below 1 the line is freed.
    void setDelay(int samples);
    // An empty line for a delay of `samples` on `channels` channels; none below 1 sample. Object-manager
    // thread.
    static std::unique_ptr<SampleDelay> createLine(int samples, unsigned channels);
    // As setDelay(samples), but takes the new line from `line` (made with createLine for this delay and the
    // processor's channel count) and leaves the line it replaces there for the caller to free off the
    // audio thread. A missing or unfitting line is made here, as setDelay(samples) does.
    void setDelay(int samples, std::unique_ptr<SampleDelay>& line);
    int getDelay() const { return mDelay; }
    int getPending() const { return mPending; }
    void setIsInputRelevant(bool relevant);
    bool hasPendingContentInBuffer() const { return mInputRelevant || mPending > 0; }
    bool hasDelayLine() const { return mLine != nullptr; }

    void processf(Context const* context);

private:
    AudioOutport const* inputSource() const;

    AudioInport mInput;
    ProxyAudioOutport mVisible;
    AudioOutport mOwn;
    int32_t mDelay = 0;
    int32_t mPending = 0;
    std::unique_ptr<SampleDelay> mLine;
    bool mInputRelevant = false;
};

} // namespace engine
