/*
 * Joins two ports whose oversampling levels or types differ. createOutportConverter picks the
 * audio or event converter from the port types; the audio constructor then lines up processors so
 * that each reads outport 0 of the one before, while the event converter wraps a single resampler.
 * Later setSource calls re-point only the first processor, so the rest of the chain stays linked.
 * At run time the owner calls what chooseProcessFunc returned, which runs the processors in chain
 * order.
 */
#include "src/main/cpp/port/OutportConverter.h"

#include "base/core/Assert.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/processor/ChannelConverterProcessor.h"
#include "src/main/cpp/processor/DownsamplingProcessor.h"
#include "src/main/cpp/processor/EventResamplerProcessor.h"
#include "src/main/cpp/processor/PolyphaseDownsamplingProcessor.h"
#include "src/main/cpp/processor/PolyphaseUpsamplingProcessor.h"
#include "src/main/cpp/processor/UpsamplingProcessor.h"

namespace engine {

// Only records the source; the derived constructors make the first connection themselves, because
// a virtual connectSource call from here could not reach them yet.
OutportConverter::OutportConverter(bool isEventConverter, Outport* source, unsigned int, unsigned int)
    : mSource(source), mIsEventConverter(isEventConverter) {}

void OutportConverter::setSource(Outport* source) {
    mSource = source;
    connectSource(source);
}

namespace {

template <typename T>
Processor* createConverterProcessor(PortType in, PortType out, int level, ProcessorEnvironment const& env) {
    ProcessorSpecification spec(processorCreator<T>(), portList(in), portList(out), level);
    return spec.createInstance(env);
}

} // namespace

AudioOutportConverter::AudioOutportConverter(AudioOutport* source, unsigned int fromOversampling,
                                             unsigned int toOversampling, PortType fromType, PortType toType,
                                             ProcessorEnvironment const& env, bool usePolyphase)
    : OutportConverter(false, source, fromOversampling, toOversampling) {
    Outport const* previous = source;
    int level = int(fromOversampling);
    int const target = int(toOversampling);
    // Each downsampler is made at the higher level of its step: going from 2 to 0 gives levels 2
    // and 1.
    while (level > target) {
        append(usePolyphase ? createConverterProcessor<PolyphaseDownsamplingProcessor>(fromType, fromType, level, env)
                            : createConverterProcessor<DownsamplingProcessor>(fromType, fromType, level, env),
               level, previous);
        previous = mProcessors.back()->getOutport(0);
        --level;
    }
    // Channel conversion sits between the two loops, of which at most one runs, so it works at the
    // lower of the two levels: 0 both for 2 to 0 and for 0 to 2.
    if (fromType != toType) {
        append(createConverterProcessor<ChannelConverterProcessor>(fromType, toType, level, env), level, previous);
        previous = mProcessors.back()->getOutport(0);
    }
    while (level < target) {
        // Raised first, so that an upsampler also gets the higher level of its step: 0 to 2 gives
        // levels 1 and 2.
        ++level;
        append(usePolyphase ? createConverterProcessor<PolyphaseUpsamplingProcessor>(toType, toType, level, env)
                            : createConverterProcessor<UpsamplingProcessor>(toType, toType, level, env),
               level, previous);
        previous = mProcessors.back()->getOutport(0);
    }
}

AudioOutportConverter::~AudioOutportConverter() = default;

void AudioOutportConverter::append(Processor* processor, int level, Outport const* input) {
    // Takes ownership; mLevels grows in step, so entry i is the level of processor i.
    mProcessors.emplace_back(processor);
    mLevels.push_back(level);
    processor->connectInport(0, input);
    processor->setParentProcessable(this);
}

void AudioOutportConverter::connectSource(Outport const* source) {
    // The chain must hold at least one processor, which needs levels or types that differ.
    mProcessors.front()->connectInport(0, source);
}

Outport* AudioOutportConverter::getOutport(unsigned int index) {
    return index == 0 ? getLastProcessor()->getOutport(0) : nullptr;
}

ProcessableAndProcessFunc AudioOutportConverter::chooseProcessFunc(ProcessableOptions*) {
    // Only a lone channel converter can be at level 0 here; it runs with the caller's context, so
    // its own function is returned without the wrapper.
    if (mProcessors.size() == 1 && mLevels[0] == 0)
        return mProcessors[0]->getProcessFunc();
    return ProcessableAndProcessFunc::of(this, &AudioOutportConverter::processAudio);
}

void AudioOutportConverter::processAudio(Context const* context) {
    for (size_t i = 0; i < mProcessors.size(); ++i) {
        int level = mLevels[i];
        mProcessors[i]->process(level == 0 ? context : context->getOversampledContext(unsigned(level)));
    }
}

EventOutportConverter::EventOutportConverter(EventOutport* source, unsigned int fromOversampling,
                                             unsigned int toOversampling, PortType fromType, PortType toType,
                                             ProcessorEnvironment const& env)
    : OutportConverter(true, source, fromOversampling, toOversampling) {
    (void)fromType;
    // Input and output are both made with toType; fromType plays no part.
    ProcessorSpecification spec(processorCreator<EventResamplerProcessor>(), portList(toType), portList(toType),
                                int(fromOversampling));
    mResampler.reset(static_cast<EventResamplerProcessor*>(spec.createInstance(env)));
    // The ratio is the signed difference of levels: 0 to 2 gives 2, and 2 to 0 gives -2.
    mResampler->setRatio(int(toOversampling) - int(fromOversampling));
    mResampler->connectInport(0, source);
    mResampler->setParentProcessable(this);
}

EventOutportConverter::~EventOutportConverter() = default;

void EventOutportConverter::connectSource(Outport const* source) {
    mResampler->connectInport(0, source);
}

Outport* EventOutportConverter::getOutport(unsigned int index) {
    return index == 0 ? mResampler->getOutport(0) : nullptr;
}

ProcessableAndProcessFunc EventOutportConverter::chooseProcessFunc(ProcessableOptions*) {
    return mResampler->getProcessFunc();
}

Outport* getConverterPlaceholderSource(PortType type) {
    static AudioOutport audio[] = {{8, 1}, {8, 2}, {8, 4}, {8, 8}};
    static Audio64Outport audio64[] = {{8, 1}, {8, 2}, {8, 4}, {8, 8}};
    // Types 0 to 3 index the float ports and 4 to 7 the 64-bit ones, in channel order 1, 2, 4, 8:
    // type 6 gives audio64[2] with 4 channels.
    if (type <= 3)
        return &audio[type];
    if (type <= 7)
        return &audio64[type - 4];
    if (type > 7 && isEventPort(type))
        return EventOutport::getDummyOutport();
    return nullptr;
}

OutportConverter* createOutportConverter(Outport* source, unsigned int fromOversampling, unsigned int toOversampling,
                                         PortType fromType, PortType toType, ProcessorEnvironment const& env,
                                         bool usePolyphase) {
    if (toType == 30)
        return nullptr;
    // Checked before the casts below, which take source to be of the class that fromType implies.
    if (fromType > 7 || toType > 7) {
        if (!isEventPort(fromType) || !isEventPort(toType))
            QUENDA_ILLEGAL_STATE("cant make a audio<->event connection");
        return new EventOutportConverter(static_cast<EventOutport*>(source), fromOversampling, toOversampling, fromType,
                                         toType, env);
    }
    return new AudioOutportConverter(static_cast<AudioOutport*>(source), fromOversampling, toOversampling, fromType,
                                     toType, env, usePolyphase);
}

} // namespace engine
