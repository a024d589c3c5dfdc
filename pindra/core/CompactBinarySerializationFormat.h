// The compact-binary encoding of model objects: the form in which every model object travels between
// the application and the engine. It is positional: an object is its class header followed by the
// values of its properties in definition order, without names, ids, lengths or an end marker, so both
// sides must share the model and the property filter. All integers are big-endian.
#pragma once

#include "pindra/io/SerializationFormat.h"

namespace pindra::core {

class Model;
class ReadOptions;

class CompactBinarySerializationFormat : public pindra::io::SerializationFormat {
public:
    // Without a model: makes outputs only. Shared, stateless, usable from any thread; the default
    // format of ModelObject::asByteArray.
    static CompactBinarySerializationFormat* const WRITE_ONLY_INSTANCE;
    static CompactBinarySerializationFormat* getWriteOnlyInstance() { return WRITE_ONLY_INSTANCE; }

    CompactBinarySerializationFormat();
    // Takes a reference on each; inputs read with the options' property filter (NON_TRANSIENT_PROPERTIES
    // when there are none).
    CompactBinarySerializationFormat(Model* model, ReadOptions* options);
    ~CompactBinarySerializationFormat() override;

    // Stops the process for a format without a model.
    pindra::io::ObjectInput* createObjectInput(base::core::InputStream* stream) const override;
    pindra::io::ObjectOutput* createObjectOutput(base::core::OutputStream* stream) const override;

    Model* getModel() const { return mModel.get(); }
    ReadOptions* getReadOptions() const { return mReadOptions.get(); }

private:
    base::core::SmartPtr<Model> mModel;
    base::core::SmartPtr<ReadOptions> mReadOptions;
};

} // namespace pindra::core
