#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/FadeComputer.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"

#include <cstdint>

namespace engine {

// Mutes audio (inport 0) by the bool events of inport 1 with a 0.02 s smoothstep fade. Not inverted,
// true means muted; inverted, true means on. While nothing changes and no fade runs, the visible outport
// forwards to the input's source or to the silent port, and nothing is copied. After a block without
// processing the gain jumps to its target. Audio thread once built; setInverted also by message 0.
class MuteProcessor : public Processor {
public:
    static constexpr unsigned int MESSAGE_SET_INVERTED = 0;

    MuteProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    Outport* getOutport(unsigned int index) override { return index == 0 ? &mVisible : nullptr; }
    Inport* getInport(unsigned int index) override;
    unsigned int numInports() const override { return 2; }
    unsigned int numOutports() const override { return 1; }
    void onMessage(unsigned int id, Arguments const* arguments) override;
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;

    void setInverted(bool inverted) { mInverted = inverted; }
    bool isInverted() const { return mInverted; }
    // The gain the value asks for: 1 when it equals the inverted setting, else 0.
    float calculateTarget(bool value) const { return value == mInverted ? 1.0f : 0.0f; }
    bool invertIfNeeded(bool value) const { return value != mInverted; }
    FadeComputer const& getFade() const { return mFade; }

    void processf(Context const* context);

private:
    AudioOutport const* inputSource() const;
    AudioOutport const* silentPort() const;

    AudioInport mInput;
    DiscreteParameterInport mSwitch;
    AudioOutport mOwn;
    ProxyAudioOutport mVisible;
    bool mInverted = false;
    FadeComputer mFade;
    uint64_t mLastBlock = 0;
    bool mHasRun = false;
};

} // namespace engine
