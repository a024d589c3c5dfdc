// The buffer reader atom's node: an atom node that gives the ring set of the reader's message 0 back to
// the object-manager thread once its processors have taken their rings (they hold references of their
// own). Built on the object-manager thread; audio thread afterwards, as every atom node.
#pragma once

#include "src/main/model-cpp/component/AbstractAtomNode.h"

namespace mvr::common_atoms {

class BufferReaderAtom;

class BufferReaderAtomNode final : public mvr::core::AbstractAtomNode {
public:
    explicit BufferReaderAtomNode(BufferReaderAtom const* atom);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
};

} // namespace mvr::common_atoms
