// The feedback compressor: a signal compressed by a gain that follows the level after it; one processor per voice.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/FeedbackCompressorAtomBase.h"

namespace mvr::common_atoms {

class FeedbackCompressorAtom : public FeedbackCompressorAtomBase {
public:
    FeedbackCompressorAtom() = default;
    ~FeedbackCompressorAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
