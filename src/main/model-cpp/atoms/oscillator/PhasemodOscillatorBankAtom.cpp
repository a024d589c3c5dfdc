/*
 * Creates the processors of the oscillator bank and passes the operator matrix on to them. The
 * base class keeps the whole matrix first, then each row travels as a message of its own.
 */
#include "src/main/model-cpp/atoms/oscillator/PhasemodOscillatorBankAtom.h"

#include "src/main/model-cpp/atoms/oscillator/PhaseModulationProcessors.h"

#include "src/main/cpp/core/Arguments.h"

namespace mvr::common_atoms {

PhasemodOscillatorBankAtom::~PhasemodOscillatorBankAtom() = default;

engine::ProcessorCreator PhasemodOscillatorBankAtom::getProcessorCreator() const {
    return engine::processorCreator<PhasemodOscillatorBankAtomProcessor>();
}

void PhasemodOscillatorBankAtom::doSetOperatorMatrix(std::vector<float> const& operatorMatrix) {
    PhasemodOscillatorBankAtomBase::doSetOperatorMatrix(operatorMatrix);
    for (int row = 0; row < MATRIX_ROWS; ++row) {
        auto* arguments = new engine::Arguments();
        arguments->addInt(row);
        for (int column = 0; column < MATRIX_COLUMNS; ++column) {
            // The array is row-major: row 2, column 1 reads element 9, which counts as 0 if only
            // nine values came.
            size_t index = size_t(row * MATRIX_COLUMNS + column);
            arguments->addFloat(index < operatorMatrix.size() ? operatorMatrix[index] : 0.0f);
        }
        sendMessage(MESSAGE_OPERATOR_MATRIX_ROW, arguments);
    }
}

} // namespace mvr::common_atoms
