// The value type of a time signature: decodes the packed 32-bit value (bits 0-2 tick-rate exponent, 3
// dotted, 4-7 denominator exponent, 8-13 / 14-19 / 20-25 / 26-31 sub-numerators 4 / 3 / 2 / 1) for the
// rest of the model. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/TimeSignatureValueTypeBase.h"

namespace mvr::core {

class TimeSignatureValueType : public TimeSignatureValueTypeBase {
public:
    TimeSignatureValueType() = default;
    ~TimeSignatureValueType() override = default;

    // Ticks per whole note: (1 + 0.5 when dotted) * 2^e, truncated.
    static int getTickRate(int value);
    static int getDenominator(int value);
    // The sum of the four sub-numerators.
    static int getNumerator(int value);
    static int getSubNumerator1(int value);
    static int getSubNumerator2(int value);
    static int getSubNumerator3(int value);
    static int getSubNumerator4(int value);
};

} // namespace mvr::core
