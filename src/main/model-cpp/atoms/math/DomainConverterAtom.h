// Converts a signal from one numeric domain into another (decibels to gain, pitch to hertz, ...); one
// processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/DomainConverterAtomBase.h"

namespace mvr::common_atoms {

class DomainConverterAtom : public DomainConverterAtomBase {
public:
    // Node messages, one int32 each: the domain's id.
    static constexpr unsigned int SET_SOURCE_DOMAIN = 0;
    static constexpr unsigned int SET_DESTINATION_DOMAIN = 1;

    DomainConverterAtom() = default;
    ~DomainConverterAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // Each stores a new value and sends its message in every case (a missing domain sends linear).
    void doSetSourceDomain(mvr::core::NumericDomain* sourceDomain) override;
    void doSetDestinationDomain(mvr::core::NumericDomain* destinationDomain) override;
};

} // namespace mvr::common_atoms
