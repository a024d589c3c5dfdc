#include "app/vorta/src/main/cpp/model/ExecutionTestCase.h"

#include "model-gen/vorta_test/ExecutionTestCaseClass.h"

namespace vorta_test {

ExecutionTestCase::ExecutionTestCase() = default;

ExecutionTestCase::~ExecutionTestCase() = default;

base::core::SmartPtr<ExecutionTestCase> ExecutionTestCase::create() {
    base::core::SmartPtr<pindra::core::ModelObject> made = ExecutionTestCaseClass::getInstance()->newInstance();
    return base::core::SmartPtr<ExecutionTestCase>(static_cast<ExecutionTestCase*>(made.get()));
}

} // namespace vorta_test
