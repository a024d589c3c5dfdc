/*
 * Supplies the converter's processor and keeps existing ones in step with the atom: each setter
 * first passes the domain to the base, then sends its id as a message. A processor made later
 * reads the atom's domains in its constructor instead.
 */
#include "src/main/model-cpp/atoms/math/DomainConverterAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/math/DomainConverterAtomProcessor.h"

namespace mvr::common_atoms {

namespace {

// The message needs an int in every case, so a null domain becomes LINEAR, which is also the
// processor's default.
int32_t idOf(mvr::core::NumericDomain const* domain) {
    return domain != nullptr ? domain->get() : int32_t(mvr::core::NumericDomainEnum::LINEAR);
}

} // namespace

DomainConverterAtom::~DomainConverterAtom() = default;

engine::ProcessorCreator DomainConverterAtom::getProcessorCreator() const {
    return engine::processorCreator<DomainConverterAtomProcessor>();
}

void DomainConverterAtom::doSetSourceDomain(mvr::core::NumericDomain* sourceDomain) {
    DomainConverterAtomBase::doSetSourceDomain(sourceDomain);
    sendMessage(SET_SOURCE_DOMAIN, engine::Arguments::createWithInt(idOf(sourceDomain)));
}

void DomainConverterAtom::doSetDestinationDomain(mvr::core::NumericDomain* destinationDomain) {
    DomainConverterAtomBase::doSetDestinationDomain(destinationDomain);
    sendMessage(SET_DESTINATION_DOMAIN, engine::Arguments::createWithInt(idOf(destinationDomain)));
}

} // namespace mvr::common_atoms
