// The node of a device chain meter: the VU meter and note trigger LED of a chain's input, both built in
// place for the meter's atoms and owned here; the meter is their parent processable. The chain points
// the two inputs at what its devices read and runs the meter after its input delays.
// Built on the object-manager thread; inputs, processing and start/stop on the audio thread.
#pragma once

#include "src/main/model-cpp/component/ComponentNode.h"

#include <memory>

namespace engine {
class AudioOutport;
class Context;
class EventOutport;
} // namespace engine

namespace mvr::core {

class DeviceChainMeter;
class NoteLedAtomNode;
class VuMeterNode;

class alignas(64) DeviceChainMeterNode final : public ComponentNode {
public:
    explicit DeviceChainMeterNode(DeviceChainMeter const* meter);
    ~DeviceChainMeterNode() override;

    void init() override;

    // The VU meter's audio input / the LED's note input; that node chooses its process function again.
    void connectAudioIn(engine::AudioOutport const* outport);
    void connectNoteIn(engine::EventOutport const* outport);
    // Whether the given outport is the one connected.
    bool validateAudioIn(engine::AudioOutport const* outport) const;
    bool validateNoteIn(engine::EventOutport const* outport) const;

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void startProcessing() override;
    // Clears the marks; the VU readout (peaks, hold and the shared record) and the LED's held notes go.
    void stopProcessing() override;

    VuMeterNode* getVuMeter() const { return mVuMeter.get(); }
    NoteLedAtomNode* getNoteLed() const { return mNoteLed.get(); }

    // Audio thread.
    void processf(engine::Context const* context);

private:
    std::unique_ptr<VuMeterNode> mVuMeter;
    std::unique_ptr<NoteLedAtomNode> mNoteLed;
};

} // namespace mvr::core
