// A ring of values of one numeric type in shared memory; "buffer_size" and "buffer_type" are fixed when
// the application sends the object. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/CyclicBufferAnalysisComponentBase.h"

namespace mvr::core {

class CyclicBufferAnalysisComponent : public CyclicBufferAnalysisComponentBase {
public:
    CyclicBufferAnalysisComponent() = default;
    ~CyclicBufferAnalysisComponent() override;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
