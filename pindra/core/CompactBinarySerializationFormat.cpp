#include "pindra/core/CompactBinarySerializationFormat.h"

#include "base/core/Assert.h"
#include "base/core/ProcessStart.h"
#include "pindra/core/CompactBinaryObjectInput.h"
#include "pindra/core/CompactBinaryObjectOutput.h"
#include "pindra/core/Model.h"
#include "pindra/core/ReadOptions.h"

namespace pindra::core {

namespace {

class SharedFormat : public CompactBinarySerializationFormat {
public:
    SharedFormat() { allocatedOnStack(); }
};

SharedFormat gWriteOnlyInstance QUENDA_AT_PROCESS_START_AFTER(6, 20);

} // namespace

CompactBinarySerializationFormat* const CompactBinarySerializationFormat::WRITE_ONLY_INSTANCE = &gWriteOnlyInstance;

CompactBinarySerializationFormat::CompactBinarySerializationFormat() = default;

CompactBinarySerializationFormat::CompactBinarySerializationFormat(Model* model, ReadOptions* options)
    : mModel(model), mReadOptions(options) {}

CompactBinarySerializationFormat::~CompactBinarySerializationFormat() = default;

pindra::io::ObjectInput* CompactBinarySerializationFormat::createObjectInput(base::core::InputStream* stream) const {
    if (!mModel)
        QUENDA_ILLEGAL_STATE("A compact-binary format without a model cannot read");
    return new CompactBinaryObjectInput(stream, mModel.get(), mReadOptions.get());
}

pindra::io::ObjectOutput* CompactBinarySerializationFormat::createObjectOutput(base::core::OutputStream* stream) const {
    return new CompactBinaryObjectOutput(stream);
}

} // namespace pindra::core
