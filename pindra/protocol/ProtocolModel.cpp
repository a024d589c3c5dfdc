#include "pindra/protocol/ProtocolModel.h"

#include "model-gen/pindra_protocol/PindraProtocolModule.h"

#include <cstdlib>

namespace pindra::protocol {

namespace {

ProtocolModel* sHeldModel = nullptr;

void releaseHeldModel() {
    ProtocolModel* model = sHeldModel;
    sHeldModel = nullptr;
    model->decrementRefCount();
}

ProtocolModel* createHeldModel() {
    // A throwing constructor leaves nothing behind: the smart pointer destroys the half-built model
    // and the guard lets the next call try again.
    base::core::SmartPtr<ProtocolModel> model(new ProtocolModel);
    PindraProtocolModule::registerModule(model.get());
    model->incrementRefCount();
    sHeldModel = model.get();
    std::atexit(releaseHeldModel);
    return sHeldModel;
}

} // namespace

ProtocolModel* ProtocolModel::getInstance() {
    static ProtocolModel* const instance = createHeldModel();
    return instance;
}

ProtocolModel::ProtocolModel() {
    PindraProtocolModule::registerModule(this);
}

ProtocolModel::~ProtocolModel() = default;

} // namespace pindra::protocol
