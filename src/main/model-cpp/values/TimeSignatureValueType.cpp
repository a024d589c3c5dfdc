#include "src/main/model-cpp/values/TimeSignatureValueType.h"

#include "src/main/cpp/core/TimeSignature.h"

namespace mvr::core {

int TimeSignatureValueType::getTickRate(int value) {
    return engine::TimeSignature(value).getTickRate();
}

int TimeSignatureValueType::getDenominator(int value) {
    return engine::TimeSignature(value).getDenominator();
}

int TimeSignatureValueType::getNumerator(int value) {
    return engine::TimeSignature(value).getNumerator();
}

int TimeSignatureValueType::getSubNumerator1(int value) {
    return engine::TimeSignature(value).getSubNumerator1();
}

int TimeSignatureValueType::getSubNumerator2(int value) {
    return engine::TimeSignature(value).getSubNumerator2();
}

int TimeSignatureValueType::getSubNumerator3(int value) {
    return engine::TimeSignature(value).getSubNumerator3();
}

int TimeSignatureValueType::getSubNumerator4(int value) {
    return engine::TimeSignature(value).getSubNumerator4();
}

} // namespace mvr::core
