// The border from the polyphonic part of a modular device's graph back into the monophonic part: for
// every inport of the processor specification one inport per voice (port-major: port p of voice v is element
// v + p * voices), and shared outports. It processes nothing itself; the voice sum and combiner derive
// from it and add the summing. The voice count is fixed at construction. Built off the audio thread.
#pragma once

#include "src/main/cpp/core/Processor.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class PolyphonicReducerProcessor : public Processor {
public:
    PolyphonicReducerProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env, unsigned numVoices);
    ~PolyphonicReducerProcessor() override;

    // Out of range: std::out_of_range.
    Outport* getOutport(unsigned int index) override;
    void onMessage(unsigned int, Arguments const*) override {}
    bool isPolyphonyReducer() const override { return true; }
    // A programming error: a reducer's inports are reached per voice. Stops the program.
    Inport* getInport(unsigned int index) override;
    unsigned int numInports() const override { return mInportsPerVoice; }
    unsigned int numOutports() const override { return unsigned(mOutports.size()); }

    // Element voice + port * voices; out of range: std::out_of_range.
    virtual Inport* getVoiceInport(unsigned int port, unsigned int voice);
    virtual unsigned int numVoices() const { return mNumVoices; }
    virtual int getLatency() const { return 0; }

private:
    void createPorts(ProcessorSpecification const& spec, ProcessorEnvironment const& env, unsigned numVoices);

    std::vector<std::unique_ptr<Inport>> mInports;
    uint16_t mInportsPerVoice = 0;
    std::vector<std::unique_ptr<Outport>> mOutports;
    uint32_t mNumVoices = 0;
};

} // namespace engine
