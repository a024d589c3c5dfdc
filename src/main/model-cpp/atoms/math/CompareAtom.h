// Compares its two inputs lane by lane into a boolean signal; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/CompareAtomBase.h"

namespace mvr::common_atoms {

class CompareAtom : public CompareAtomBase {
public:
    // Node message 0 carries the comparison's id (int32).
    static constexpr unsigned int COMPARISON_MESSAGE = 0;

    CompareAtom() = default;
    ~CompareAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // Stores a different value, then sends its id to every voice, also when it was equal.
    void doSetComparison(Comparison* comparison) override;
};

} // namespace mvr::common_atoms
