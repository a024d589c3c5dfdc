// Device contents for device node tests and benchmarks: a contents node that adds 1 to its stereo audio
// input and sends the notes it receives on, counting its chunks and the input relevance it is told.
#pragma once

#include "src/main/cpp/core/Processable.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/component/ComponentNode.h"

#include <string>
#include <vector>

namespace devicetest {

// The chunk length the contents write.
constexpr unsigned BLOCK = 128;

inline float sampleAt(engine::AudioBuffer const* buffer, unsigned frame, unsigned channel) {
    return buffer->isCompressed() ? buffer->data()[channel] : buffer->data()[frame * buffer->getChannels() + channel];
}

// Contents that add 1 to their audio input and send the notes they receive on.
class AddingContents : public mvr::core::ComponentNode {
public:
    explicit AddingContents(bool resolvable = true) : ComponentNode(nullptr), mResolvable(resolvable) {}

    engine::Outport* getOutport(unsigned int index) override {
        if (index == 0)
            return mResolvable ? static_cast<engine::Outport*>(&mAudio) : &mUnresolved;
        return index == 1 ? &mNotes : nullptr;
    }
    void connectInport(unsigned int index, engine::Outport const* outport) override {
        if (index == 0)
            mAudioIn = static_cast<engine::AudioOutport const*>(outport);
        else if (index == 1)
            mNotesIn = static_cast<engine::EventOutport const*>(outport);
    }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &AddingContents::processf);
    }
    void setInputHasRelevantData(int input, bool hasData) override {
        relevance.push_back(std::to_string(input) + (hasData ? " yes" : " no"));
    }
    void processf(engine::Context const*) {
        ++blocks;
        engine::AudioBuffer const* in = mAudioIn != nullptr ? mAudioIn->getBuffer() : nullptr;
        engine::AudioBuffer* out = mAudio.getBuffer();
        for (unsigned i = 0; i < BLOCK; ++i)
            for (unsigned c = 0; c < 2; ++c)
                out->data()[i * 2 + c] = (in != nullptr ? sampleAt(in, i, c) : 0.0f) + 1.0f;
        out->afterWrite(false);
        auto* notes = mNotes.getEventBuffer();
        notes->clear();
        if (mNotesIn != nullptr)
            notes->copyEvents(mNotesIn->getEventBuffer());
    }

    int blocks = 0;
    std::vector<std::string> relevance;

private:
    bool mResolvable;
    engine::AudioOutport mAudio{BLOCK, 2};
    engine::ProxyAudioOutport mUnresolved{nullptr};
    engine::EventOutport mNotes{12, 64};
    engine::AudioOutport const* mAudioIn = nullptr;
    engine::EventOutport const* mNotesIn = nullptr;
};

} // namespace devicetest
