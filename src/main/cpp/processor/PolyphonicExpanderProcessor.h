// The border from the monophonic part of a modular device's graph into the polyphonic part: shared
// inports and, for every outport of the processor specification, one outport per voice (port-major: port p of
// voice v is element v + p * voices). It processes nothing itself; derived processors choose their own
// process function. The voice count is fixed at construction. Built off the audio thread.
#pragma once

#include "src/main/cpp/core/Processor.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class AudioOutport;
class EventOutport;

class PolyphonicExpanderProcessor : public Processor {
public:
    PolyphonicExpanderProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env, unsigned numVoices);
    ~PolyphonicExpanderProcessor() override;

    // The outport of voice 0 of the port.
    Outport* getOutport(unsigned int port) override;
    void onMessage(unsigned int, Arguments const*) override {}
    bool isPolyphonyExpander() const override { return true; }
    // Out of range: std::out_of_range.
    Inport* getInport(unsigned int index) override;
    unsigned int numInports() const override { return unsigned(mInports.size()); }
    unsigned int numOutports() const override { return mOutportsPerVoice; }

    // Element voice + port * voices; out of range: std::out_of_range.
    virtual Outport* getVoiceOutport(unsigned int port, unsigned int voice);
    virtual AudioOutport* getVoiceAudioOutport(unsigned int port, unsigned int voice);
    virtual EventOutport* getVoiceEventOutport(unsigned int port, unsigned int voice);
    virtual int getLatency() const { return 0; }
    virtual unsigned int numVoices() const { return mNumVoices; }

private:
    void createPorts(ProcessorSpecification const& spec, ProcessorEnvironment const& env, unsigned numVoices);

    std::vector<std::unique_ptr<Inport>> mInports;
    std::vector<std::unique_ptr<Outport>> mOutports;
    uint16_t mOutportsPerVoice = 0;
    uint32_t mNumVoices = 0;
};

} // namespace engine
