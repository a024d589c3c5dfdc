// What one voice of a compiled component took in and gave out, block by block: one record per audio and
// event port, inputs before the component ran, outputs after. While it is recorded only the audio thread
// touches it.
#pragma once

#include "model-gen/vorta_test/ExecutionTestCaseBase.h"

namespace vorta_test {

class ExecutionTestCase : public ExecutionTestCaseBase {
public:
    ExecutionTestCase();
    ~ExecutionTestCase() override;

    // An empty case: name "", no cache entry, num_blocks 1, four empty lists.
    static base::core::SmartPtr<ExecutionTestCase> create();

    // No member is required: nothing to assign.
    void initExecutionTestCase() {}
};

} // namespace vorta_test
