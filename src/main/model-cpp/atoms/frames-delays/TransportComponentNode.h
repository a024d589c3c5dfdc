// The transport component's node: ten outputs that give the transport's state, read D samples late from
// the per-sample histories the transport node keeps in the context.
//   0 playing (bool parameter events)     5 beat-time ticks (float value events, not delayed)
//   1 beat position (quarter notes)       6 shuffled beat position
//   2 beat increment per sample           7 steady beat position
//   3 position in seconds                 8 pre-roll (bool parameter events)
//   4 tempo (beats per minute)            9 bar length (quarter notes)
// Outputs 1, 3, 6, 7 and 9 are 32-bit or, with double precision, 64-bit mono audio; 2 and 4 stay 32-bit.
// Both forms of those five outputs are made with the node and the outports it hands out are proxies that
// point at the form in use, so a change of precision (message 1) neither allocates nor frees and leaves
// the connections in place. D (message 0) is kept within the histories: 0 up to their length less a
// chunk, so a negative or oversized delay never reads a value the history no longer holds.
// Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/component/ComponentNode.h"

#include <cstdint>

namespace mvr::common_atoms {

class TransportComponent;

class TransportComponentNode : public mvr::core::ComponentNode {
public:
    static constexpr unsigned int SET_DELAY_MESSAGE = 0;
    static constexpr unsigned int SET_PRECISION_MESSAGE = 1;
    static constexpr unsigned int OUTPORT_COUNT = 10;
    static constexpr unsigned int EVENT_CAPACITY = 32;
    // The 64-bit outputs hold at least this many frames.
    static constexpr uint32_t DOUBLE_PRECISION_FRAMES = 1024;

    TransportComponentNode(TransportComponent const* component, bool doublePrecision);

    void init() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    unsigned int getNumOutPorts() const override { return OUTPORT_COUNT; }
    engine::PortType getOutPortType(unsigned int index) const override;
    engine::Outport* getOutport(unsigned int port) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    int32_t getAbsoluteDelay() const { return mDelay; }
    bool isDoublePrecision() const { return mDoublePrecision; }
    // The delay the histories allow for a chunk of len frames.
    int32_t effectiveDelay(engine::Context const* context) const;

    template <typename T>
    void processf(engine::Context const* context);

    // The five outputs whose precision can change, by their outport index; -1 for the others.
    static int precisionSlot(unsigned int index);

private:
    void pointPrecisionPorts();

    int32_t mDelay = 0;
    bool mDoublePrecision;
    engine::DiscreteParameterOutport mPlaying;
    engine::AudioOutport mIncrement;
    engine::AudioOutport mTempo;
    engine::EventOutport mTicks;
    engine::DiscreteParameterOutport mPreRoll;
    engine::AudioOutport mFloat[5];
    engine::Audio64Outport mDouble[5];
    engine::ProxyAudioOutport mVisible[5];
};

} // namespace mvr::common_atoms
