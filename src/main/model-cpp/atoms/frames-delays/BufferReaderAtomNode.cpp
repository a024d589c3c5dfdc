#include "src/main/model-cpp/atoms/frames-delays/BufferReaderAtomNode.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferReaderAtom.h"
#include "src/main/model-cpp/atoms/frames-delays/SharedAudioBuffer.h"

namespace mvr::common_atoms {

BufferReaderAtomNode::BufferReaderAtomNode(BufferReaderAtom const* atom) : AbstractAtomNode(atom) {}

void BufferReaderAtomNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    AbstractAtomNode::onMessage(message, arguments);
    // Every processor has taken its ring's reference: the set's go back to be released off this thread.
    if (message == BufferReaderAtom::SET_BUFFER_MESSAGE && arguments != nullptr && arguments->getCount() > 0)
        if (auto* rings = static_cast<SharedAudioBufferSet*>(arguments->getPointer(0)))
            mvr::core::NodeManager::retire(rings);
}

} // namespace mvr::common_atoms
