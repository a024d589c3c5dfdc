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
// line: object-manager thread. processf: audio thread.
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
