#pragma once

#include "model-gen/mavro_core/EngineRecordedFileNameProviderBase.h"

namespace mvr::core {

// One of the document's namers of recorded audio files: a base name and the number of the last file.
class EngineRecordedFileNameProvider : public EngineRecordedFileNameProviderBase {
public:
    EngineRecordedFileNameProvider() = default;
    ~EngineRecordedFileNameProvider() override = default;

protected:
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
