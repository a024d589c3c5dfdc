// Four phase-modulated sines mixed through the operator matrix (PhasemodOscillatorBankAtomProcessor).
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/PhasemodOscillatorBankAtomBase.h"

#include <vector>

namespace mvr::common_atoms {

class PhasemodOscillatorBankAtom : public PhasemodOscillatorBankAtomBase {
public:
    // One message per row of the operator matrix: the row (int32), then its four values (floats).
    static constexpr unsigned int MESSAGE_OPERATOR_MATRIX_ROW = 0;
    static constexpr int MATRIX_ROWS = 5;
    static constexpr int MATRIX_COLUMNS = 4;

    PhasemodOscillatorBankAtom() = default;
    ~PhasemodOscillatorBankAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // Stores a different matrix, then sends all five rows also when it was equal. Values the array lacks
    // count as 0 and values past the 20th are ignored, so a short or empty matrix reads nothing beyond it.
    void doSetOperatorMatrix(std::vector<float> const& operatorMatrix) override;
};

} // namespace mvr::common_atoms
