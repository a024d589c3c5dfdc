// Outport converters join ports of different oversampling levels or channel layouts: a short chain of
// resampling and channel-conversion processors for audio, one event resampler for events. The converter is
// the processable its owner runs; it hands each processor the context of its level. Built off the audio
// thread (a modular root module gets them made in advance and points them at their source); run on the
// audio thread (a shape missing from the stock is still made there, and counted).
#pragma once

#include "src/main/cpp/core/Processable.h"
#include "src/main/cpp/core/ProcessorEnvironment.h"
#include "src/main/cpp/port/PortType.h"

#include <memory>
#include <vector>

namespace engine {

class AudioOutport;
class EventOutport;
class EventResamplerProcessor;
class Processor;

class OutportConverter : public Processable {
public:
    OutportConverter(bool isEventConverter, Outport* source, unsigned int fromOversampling,
                     unsigned int toOversampling);

    void connectInport(unsigned int, Outport const*) override {}
    void onMessage(unsigned int, Arguments const*) override {}

    Outport* getSource() const { return mSource; }
    bool isEventConverter() const { return mIsEventConverter; }
    // Reads source from now on (a port of the kind the converter was made for); allocates nothing, so a
    // converter made in advance can be put in place on the audio thread.
    void setSource(Outport* source);

protected:
    virtual void connectSource(Outport const* source) = 0;

private:
    Outport* mSource;
    bool mIsEventConverter;
};

class AudioOutportConverter : public OutportConverter {
public:
    AudioOutportConverter(AudioOutport* source, unsigned int fromOversampling, unsigned int toOversampling,
                          PortType fromType, PortType toType, ProcessorEnvironment const& env, bool usePolyphase);
    ~AudioOutportConverter() override;

    // The last processor's outport 0 (any other index: null).
    Outport* getOutport(unsigned int index) override;
    Processor* getLastProcessor() const { return mProcessors.back().get(); }
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;

    // Audio thread: each processor with the context of its level.
    void processAudio(Context const* context);

    size_t getNumProcessors() const { return mProcessors.size(); }
    Processor* getProcessor(size_t i) const { return mProcessors[i].get(); }
    int getLevel(size_t i) const { return mLevels[i]; }

protected:
    void connectSource(Outport const* source) override;

private:
    void append(Processor* processor, int level, Outport const* input);

    std::vector<std::unique_ptr<Processor>> mProcessors;
    std::vector<int> mLevels;
};

class EventOutportConverter : public OutportConverter {
public:
    EventOutportConverter(EventOutport* source, unsigned int fromOversampling, unsigned int toOversampling,
                          PortType fromType, PortType toType, ProcessorEnvironment const& env);
    ~EventOutportConverter() override;

    Outport* getOutport(unsigned int index) override;
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;
    EventResamplerProcessor* getResampler() const { return mResampler.get(); }

protected:
    void connectSource(Outport const* source) override;

private:
    std::unique_ptr<EventResamplerProcessor> mResampler;
};

// A port of the type that stands in as the source of a converter made before its source is known
// (float and 64-bit audio, types 0 to 7, and event types); null for any other type.
Outport* getConverterPlaceholderSource(PortType type);

// Null when toType is 30; an audio type on one side and an event type on the other stops the process.
OutportConverter* createOutportConverter(Outport* source, unsigned int fromOversampling, unsigned int toOversampling,
                                         PortType fromType, PortType toType, ProcessorEnvironment const& env,
                                         bool usePolyphase);

} // namespace engine
