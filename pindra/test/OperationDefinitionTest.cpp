/*
 * Checks how an operation is described, typed and invoked. Two tests use the track class of the
 * test model: one looks at the definition as a member of its class, the other asks the definition
 * for a holder bound to one track and invokes through that. The last test needs no model: it
 * builds a definition by hand and adds parameters to see the function type follow them.
 */
#include "base/core/BoxedValues.h"
#include "pindra/core/DoubleType.h"
#include "pindra/core/FunctionType.h"
#include "pindra/core/Operation.h"
#include "pindra/core/OperationDefinition.h"
#include "pindra/core/ParameterDefinition.h"
#include "pindra/core/VoidType.h"
#include "pindra/test/TestModelFixture.h"

#include <gtest/gtest.h>

using base::core::Object;
using base::core::SmartPtr;
using base::core::String;
using pindra::core::FunctionType;
using pindra::core::OperationDefinition;

TEST_F(TestModelTest, AnOperationIsAMemberWithOrderedParameters) {
    OperationDefinition* operation = trackClass()->getSetValueFromAutomationPlaybackOperationDefinition();
    EXPECT_EQ(text(operation->getName()), "set_value_from_automation_playback");
    EXPECT_EQ(operation->getId(), 2975);
    EXPECT_EQ(operation->getClassDefinition(), trackClass());
    EXPECT_EQ(operation->getDeclaringClass(), trackClass());
    EXPECT_EQ(operation->getModuleDefinition(), testmodel::TestModelModule::getInstance());
    EXPECT_FALSE(operation->isAbstract());
    EXPECT_TRUE(operation->canBeReduced());
    ASSERT_EQ(operation->getParameterDefinitionCount(), 1u);
    pindra::core::ParameterDefinition* value = operation->getParameterDefinitionAt(0);
    EXPECT_EQ(text(value->getName()), "value");
    EXPECT_EQ(value->getOperationDefinition(), operation);
    EXPECT_EQ(value->getModuleDefinition(), operation->getModuleDefinition());
    EXPECT_EQ(value->getType(), pindra::core::DoubleType::INSTANCE.get());

    // The function type is built for the caller, so a smart pointer has to hold it. The double and
    // void types it refers to are shared instances and can be compared by address.
    SmartPtr<pindra::core::Type> type(operation->getType());
    auto* function = dynamic_cast<FunctionType*>(type.get());
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->getParameterTypeCount(), 1u);
    EXPECT_EQ(function->getParameterTypeAt(0), pindra::core::DoubleType::getInstance());
    EXPECT_EQ(function->getReturnType(), pindra::core::VoidType::getInstance());
    EXPECT_EQ(text(function->asString()), "(double) => void");
    // Each call makes a new type.
    SmartPtr<pindra::core::Type> again(operation->getType());
    // Two types for one operation differ in address, so code that compares function types must use
    // isSameTypeAs and not the pointers.
    EXPECT_NE(again.get(), type.get());
    EXPECT_TRUE(again->isSameTypeAs(type.get()));

    // Found as a member, never as a property.
    EXPECT_EQ(trackClass()->getMemberDefinition(2975), operation);
    EXPECT_EQ(trackClass()->getPropertyDefinition(String("set_value_from_automation_playback")), nullptr);
    // Properties and operations are separate kinds of member, so the pointer is converted to their
    // common base before the two can be compared.
    for (auto* property : trackClass()->getPropertyDefinitions())
        EXPECT_NE(static_cast<pindra::core::MemberDefinition*>(property), operation);
}

TEST_F(TestModelTest, InvokingAnOperationUnboxesTheArgumentsForTheObject) {
    SmartPtr<pindra::core::ModelObject> object = trackClass()->allocate();
        object->afterAllocation();
    auto* track = static_cast<testmodel::Track*>(object.get());
    OperationDefinition* definition = trackClass()->getSetValueFromAutomationPlaybackOperationDefinition();
    SmartPtr<pindra::core::Member> member = definition->getMember(track);
    auto* operation = dynamic_cast<pindra::core::Operation*>(member.get());
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->getDefinition(), definition);
    EXPECT_EQ(operation->getParent(), track);
    EXPECT_EQ(text(operation->getName()), "set_value_from_automation_playback");

    std::vector<SmartPtr<Object>> arguments{SmartPtr<Object>(new base::core::Double(0.75))};
    EXPECT_EQ(operation->invoke(arguments).get(), nullptr);
    EXPECT_EQ(operation->invoke(arguments, nullptr).get(), nullptr);
    // Both forms of invoke, with and without the second argument, must reach the track. The boxed
    // 0.75 was passed twice, so the plain double 0.75 is there twice.
    EXPECT_EQ(track->automationValues, (std::vector<double>{0.75, 0.75}));
    SmartPtr<pindra::core::Type> type(operation->getType());
    EXPECT_EQ(text(type->asString()), "(double) => void");

    // A holder of the same operation on the same object is the same member.
    SmartPtr<pindra::core::Member> second = definition->getMember(track);
    // Holders are compared by what they stand for, the definition and the object, so the test does
    // not depend on whether getMember returns a new holder.
    EXPECT_TRUE(member->isSameAs(second.get()));
}

TEST(OperationDefinition, WithoutParametersTheFunctionTypeHasNone) {
    // A concrete definition with as little as possible: it returns void, belongs to no class, and
    // its invoke does nothing.
    struct Ping : OperationDefinition {
        Ping() : OperationDefinition(String("ping"), 9) {}
        pindra::core::ClassDefinition* getDeclaringClass() const override { return nullptr; }
        bool isAbstract() const override { return false; }
        pindra::core::Type* getReturnType() const override { return pindra::core::VoidType::INSTANCE.get(); }
        SmartPtr<Object> invoke(pindra::core::ModelObject*, std::vector<SmartPtr<Object>> const&) const override {
            return nullptr;
        }
    };
    struct Param : pindra::core::ParameterDefinition {
        explicit Param(char const* name) : ParameterDefinition(String(name)) {}
        pindra::core::Type* getType() const override { return pindra::core::DoubleType::INSTANCE.get(); }
    };
    SmartPtr<Ping> ping(new Ping);
    EXPECT_EQ(ping->getParameterDefinitionCount(), 0u);
    // With a null declaring class there is no module to report, and the answer is null.
    EXPECT_EQ(ping->getModuleDefinition(), nullptr);
    SmartPtr<pindra::core::Type> type(ping->getType());
    EXPECT_EQ(static_cast<FunctionType*>(type.get())->getParameterTypeCount(), 0u);
    EXPECT_EQ(text(type->asString()), "() => void");

    // The test keeps no pointer to the new parameters and reaches them only through ping. Adding
    // also sets the way back from the parameter to its operation, and the order of the calls gives
    // the positions: "a" is 0 and "b" is 1.
    ping->addParameterDefinition(new Param("a"));
    ping->addParameterDefinition(new Param("b"));
    ASSERT_EQ(ping->getParameterDefinitionCount(), 2u);
    EXPECT_EQ(text(ping->getParameterDefinitionAt(0)->getName()), "a");
    EXPECT_EQ(text(ping->getParameterDefinitionAt(1)->getName()), "b");
    EXPECT_EQ(ping->getParameterDefinitionAt(1)->getOperationDefinition(), ping.get());
    // The type is asked for again because the first one was built while ping had no parameters and
    // does not change with it.
    SmartPtr<pindra::core::Type> two(ping->getType());
    EXPECT_EQ(text(two->asString()), "(doubledouble) => void");
}
