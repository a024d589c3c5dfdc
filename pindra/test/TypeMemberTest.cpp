/*
 * Checks how types publish their members and how expressions are built from them. A type lists or
 * looks up member definitions, a definition creates an access node over a target expression, and
 * that node can be printed, asked for its type, or passed to a visitor. Converting a literal to a
 * string may yield a finished string literal in place of an access node. The later tests bind an
 * evaluation context to an object, its local variables and an evaluator, and separate failures
 * that throw from those that end the process.
 */
#include "pindra/core/BoolType.h"
#include "pindra/core/ClassType.h"
#include "pindra/core/DoubleType.h"
#include "pindra/core/EvaluationContext.h"
#include "pindra/core/ExpressionEvaluationException.h"
#include "pindra/core/ExpressionVisitor.h"
#include "pindra/core/FloatType.h"
#include "pindra/core/FunctionType.h"
#include "pindra/core/Int32Type.h"
#include "pindra/core/Int64ArrayType.h"
#include "pindra/core/Int64Type.h"
#include "pindra/core/Literal.h"
#include "pindra/core/MemberAccess.h"
#include "pindra/core/MemberDefinition.h"
#include "pindra/core/StringType.h"
#include "pindra/core/TypeMemberDefinition.h"
#include "pindra/core/ValueType.h"
#include "pindra/core/VoidType.h"
#include "pindra/test/TestModelFixture.h"

#include "base/core/Assert.h"
#include "base/core/BoxedValues.h"
#include "pindra/core/ModelObject.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using namespace pindra::core;

namespace {

// Keeps the listing order and any duplicates, since the tests depend on both. The smart pointers
// hold the definitions while their names are copied out, which matters for members made afresh per
// listing.
std::vector<std::string> memberNames(Type const* type) {
    std::vector<SmartPtr<TypeMemberDefinition>> members;
    type->listTypeMemberDefinitions(members);
    std::vector<std::string> names;
    for (SmartPtr<TypeMemberDefinition> const& member : members)
        names.push_back(member->getName().getStdString());
    return names;
}

std::string printed(Expression const* e) {
    return e->asString().getStdString();
}

} // namespace

TEST(TypeMembers, EachTypeListsStringFirstThenItsOwnMembers) {
    using Names = std::vector<std::string>;
    // The built-in types checked here begin with "string". A type without members of its own, such
    // as void or the int64 array, still offers that one.
    EXPECT_EQ(memberNames(VoidType::getInstance()), Names{"string"});
    EXPECT_EQ(memberNames(Int64ArrayType::getInstance()), Names{"string"});
    EXPECT_EQ(memberNames(Int32Type::getInstance()), (Names{"string", "double", "float", "int64"}));
    EXPECT_EQ(memberNames(FloatType::getInstance()), (Names{"string", "double"}));
    EXPECT_EQ(memberNames(DoubleType::getInstance()), (Names{"string", "round_int32"}));
    // A value type offers two members called "value": the attribute that reads it and the
    // operation that sets it.
    EXPECT_EQ(memberNames(ValueType::getStringValueType()), (Names{"string", "value", "value"}));

    // The listing appends to what the vector holds.
    std::vector<SmartPtr<TypeMemberDefinition>> members;
    // Two members, "string" and "double", are added by each call, so calling twice without
    // clearing gives four.
    FloatType::getInstance()->listTypeMemberDefinitions(members);
    FloatType::getInstance()->listTypeMemberDefinitions(members);
    EXPECT_EQ(members.size(), 4u);

    // "value" finds the attribute, listed before the operation.
    ValueType* value = ValueType::getInt32ValueType();
    // Lookup by name stops at the first match, so the setter cannot be obtained this way; code
    // that wants it has to ask for getSetValueMemberDefinition().
    EXPECT_EQ(value->getTypeMemberDefinition(String("value")).get(), value->getGetValueMemberDefinition());
    EXPECT_EQ(value->getGetValueMemberDefinition()->getType(), Int32Type::getInstance());
    EXPECT_EQ(value->getSetValueMemberDefinition()->asString(), String("void value(int32 value)"));
    // The setter's type is a function type composed from its parameter and result. It is held in a
    // smart pointer for as long as it is used, unlike the shared instances compared by address
    // around it.
    SmartPtr<Type> setter(value->getSetValueMemberDefinition()->getType());
    EXPECT_EQ(setter->asString(), String("(int32) => void"));
    EXPECT_EQ(VoidType::getInstance()->getTypeMemberDefinition(String("string"))->getType(), StringType::getInstance());
    // An unknown name gives null, so callers have to check before they use the result.
    EXPECT_EQ(VoidType::getInstance()->getTypeMemberDefinition(String("nosuch")), nullptr);

    // A minimal operation with no behaviour, needed only to add parameters freely and look at the
    // printed signature. Its createMemberAccess is not called here, so null will do.
    struct Operation : BuiltinTypeOperationDefinition {
        using BuiltinTypeOperationDefinition::BuiltinTypeOperationDefinition;
        Expression* createMemberAccess(Expression*) const override { return nullptr; }
    };
    SmartPtr<Operation> operation(new Operation(String("f"), BoolType::getInstance()));
    operation->addParameterDefinition(String("a"), DoubleType::getInstance());
    // A parameter may lack a type; it still counts as a parameter and prints as "null b".
    operation->addParameterDefinition(String("b"), nullptr);
    EXPECT_EQ(operation->getParameterDefinitionCount(), 2u);
    EXPECT_EQ(operation->asString(), String("bool f(double a, null b)"));
}

// A class type takes its members from the class definition, in the same order, and does not put
// "string" in front as the built-in types do.
TEST_F(TestModelTest, AClassTypeListsItsClassMembersAndHasNoStringMember) {
    ClassType* track = static_cast<ClassType*>(trackClass()->getType());
    std::vector<SmartPtr<TypeMemberDefinition>> members;
    track->listTypeMemberDefinitions(members);
    // Has to stop the test on a mismatch, because the loop indexes both lists with the same
    // counter.
    ASSERT_EQ(members.size(), trackClass()->getMemberDefinitions().size());
    for (size_t i = 0; i < members.size(); ++i)
        EXPECT_EQ(members[i]->getName(), trackClass()->getMemberDefinitions()[i]->getName());
    EXPECT_EQ(track->getTypeMemberDefinition(String("string")), nullptr);
    SmartPtr<Expression> literal(new Int32Literal(1));
    // Conversion to the type itself hands back the very node it was given, without building a
    // wrapper. It does not look at the node's own type either: an int32 literal passes through a
    // class type unchanged. Int32 treats the same request as fatal, as the death tests show.
    EXPECT_EQ(track->createTypeConversionExpression(literal.get(), track), literal.get());
}

// Printing gives source text, so a float literal keeps its "f" suffix while an int64 literal has
// none, even for 5000000000, which needs more than 32 bits.
TEST(Expressions, LiteralsAndAccessesPrintTheirSourceForm) {
    struct Case {
        SmartPtr<Expression> e;
        char const* text;
    } const cases[] = {
        {new Int32Literal(-7), "-7"},
        {new Int64Literal(5000000000LL), "5000000000"},
        {new FloatLiteral(1.5f), "1.5f"},
        {new StringLiteral(String("a\"b")), "\"a\"b\""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(printed(c.e.get()), c.text);

    // A numeric literal stands in parentheses before the dot.
    SmartPtr<Expression> floatLiteral(new FloatLiteral(1.5f));
    SmartPtr<TypeMemberDefinition> toString = FloatType::getInstance()->getTypeMemberDefinition(String("string"));
    SmartPtr<TypeMemberDefinition> toDouble = FloatType::getInstance()->getTypeMemberDefinition(String("double"));
    // The definition acts as a factory: the node it makes takes its type from the member, here
    // double, and not from the float target.
    SmartPtr<Expression> widened(toDouble->createMemberAccess(floatLiteral.get()));
    EXPECT_EQ(printed(widened.get()), "(1.5f).double");
    EXPECT_EQ(widened->getType(), DoubleType::getInstance());
    EXPECT_NE(dynamic_cast<FloatToDoubleExpression*>(widened.get()), nullptr);
    // An access on an access is printed bare.
    SmartPtr<Expression> text(DoubleType::getInstance()->getTypeMemberDefinition(String("round_int32"))
                                  ->createMemberAccess(widened.get()));
    EXPECT_EQ(printed(text.get()), "(1.5f).double.round_int32");
    EXPECT_EQ(text->getType(), Int32Type::getInstance());

    // With parenthesize even a literal is wrapped.
    SmartPtr<base::core::StringOutputStream> stream(new base::core::StringOutputStream);
    // The flag asks for parentheses around the whole expression; asString() above printed the same
    // literal as plain "-7".
    cases[0].e->prettyPrint(stream.get(), true);
    EXPECT_EQ(stream->getString(), String("(-7)"));
}

// A literal's text is known when the access is created, so the definition returns a string literal
// at once. Callers therefore cannot assume that createMemberAccess gives back an access node.
TEST(Expressions, ConversionToStringFoldsLiteralsAndBuildsAccessesOtherwise) {
    struct Case {
        Type* type;
        SmartPtr<Expression> literal;
        char const* folded;
    } const cases[] = {
        {Int32Type::getInstance(), new Int32Literal(42), "\"42\""},
        {Int64Type::getInstance(), new Int64Literal(-3), "\"-3\""},
        {FloatType::getInstance(), new FloatLiteral(1.5f), "\"1.5f\""},
    };
    for (Case const& c : cases) {
        SmartPtr<TypeMemberDefinition> member = c.type->getTypeMemberDefinition(String("string"));
        SmartPtr<Expression> folded(member->createMemberAccess(c.literal.get()));
        // The printed form alone would not prove folding, so the node's class is checked first;
        // the streamed text tells which row failed.
        ASSERT_NE(dynamic_cast<StringLiteral*>(folded.get()), nullptr) << c.folded;
        EXPECT_EQ(printed(folded.get()), c.folded);
    }
    // Over a non-literal target (here an access) the conversion is an access node.
    SmartPtr<Expression> literal(new Int32Literal(2));
    // The conversion is built as the access (2).double, which is not a literal even though its
    // target is one, so the string conversion over it cannot be folded.
    SmartPtr<Expression> widened(Int32Type::getInstance()->createTypeConversionExpression(literal.get(), DoubleType::getInstance()));
    SmartPtr<Expression> converted(
        DoubleType::getInstance()->getTypeMemberDefinition(String("string"))->createMemberAccess(widened.get()));
    EXPECT_NE(dynamic_cast<DoubleToStringExpression*>(converted.get()), nullptr);
    EXPECT_EQ(printed(converted.get()), "(2).double.string");
    EXPECT_EQ(converted->getType(), StringType::getInstance());
    // A null target is accepted and also counts as non-literal. It prints as nothing, which leaves
    // just ".string".
    SmartPtr<Expression> boolText(
        BoolType::getInstance()->getTypeMemberDefinition(String("string"))->createMemberAccess(nullptr));
    EXPECT_NE(dynamic_cast<BoolToStringExpression*>(boolText.get()), nullptr);
    EXPECT_EQ(printed(boolText.get()), ".string");

    struct Conversion {
        Type* target;
        char const* text;
    } const conversions[] = {{FloatType::getInstance(), "(2).float"}, {Int64Type::getInstance(), "(2).int64"}};
    for (Conversion const& c : conversions) {
        // The literal is shared by several nodes in this test, so building a conversion over it
        // must not change it.
        SmartPtr<Expression> e(Int32Type::getInstance()->createTypeConversionExpression(literal.get(), c.target));
        EXPECT_EQ(printed(e.get()), c.text);
        EXPECT_EQ(e->getType(), c.target);
    }
}

// Asking for a conversion that a type does not offer is a programming error and ends the process
// instead of throwing. EXPECT_DEATH runs the statement in a child process and matches its error
// output, so the test itself carries on.
TEST(ExpressionsDeathTest, ConversionsATypeDoesNotOfferAreFatal) {
    SmartPtr<Expression> literal(new Int32Literal(2));
    EXPECT_DEATH(Int32Type::getInstance()->createTypeConversionExpression(literal.get(), Int32Type::getInstance()),
                 "Illegal state: Cannot convert from int32 to int32");
    EXPECT_DEATH(StringType::getInstance()->createConvertToStringExpression(literal.get(), nullptr),
                 "Illegal state: pindra::core::StringType should override createConvertToStringExpression");
    EXPECT_DEATH(DoubleType::getInstance()->createTypeConversionExpression(literal.get(), FloatType::getInstance()),
                 "Illegal state: pindra::core::DoubleType needs to override createTypeConversion to convert to float");
    // Created outside the death assertion, so that only check() can be what ends the child. A node
    // built by a conversion already has its type settled and must not be put through checking
    // again.
    SmartPtr<Expression> access(Int32Type::getInstance()->createTypeConversionExpression(literal.get(), DoubleType::getInstance()));
    EXPECT_DEATH(access->check(nullptr), "Illegal state: This path has already been checked or does not need to be checked");
}

namespace {

// Evaluates the nodes these tests build; the system installs no evaluator of its own.
class Recorder : public ExpressionVisitor {
public:
    // Names of the visited node classes, in the order of the visits.
    std::vector<std::string> seen;
// Defines one visit overload per node class. The comma operator records the class name, made from
// the macro argument by #Kind, and then yields null as the result of the evaluation.
#define PINDRA_RECORD(Kind) \
    base::core::Object* visit(Kind const*) override { return seen.push_back(#Kind), nullptr; }
    PINDRA_RECORD(Int32Literal)
    PINDRA_RECORD(Int64Literal)
    PINDRA_RECORD(FloatLiteral)
    PINDRA_RECORD(DoubleLiteral)
    PINDRA_RECORD(StringLiteral)
    PINDRA_RECORD(GetValueExpression)
    PINDRA_RECORD(SetValueExpression)
    PINDRA_RECORD(BoolToStringExpression)
    PINDRA_RECORD(Int32ToStringExpression)
    PINDRA_RECORD(Int64ToStringExpression)
    PINDRA_RECORD(FloatToStringExpression)
    PINDRA_RECORD(DoubleToStringExpression)
    PINDRA_RECORD(Int32ToDoubleExpression)
    PINDRA_RECORD(Int32ToFloatExpression)
    PINDRA_RECORD(Int32ToInt64Expression)
    PINDRA_RECORD(FloatToDoubleExpression)
    PINDRA_RECORD(RoundDoubleToInt32Expression)
#undef PINDRA_RECORD
};

} // namespace

// The nodes are held as plain Expression pointers, so the right visit overload can only be reached
// through each node's own accept. Null targets are enough, because the recorder looks only at the
// kind of node.
TEST(Expressions, AcceptDispatchesToTheVisitOfTheNodesKind) {
    SmartPtr<Recorder> recorder(new Recorder);
    ValueType* value = ValueType::getDoubleValueType();
    std::vector<SmartPtr<Expression>> nodes = {
        new DoubleLiteral(0.5),
        value->getGetValueMemberDefinition()->createMemberAccess(nullptr),
        value->getSetValueMemberDefinition()->createMemberAccess(nullptr),
        Int32Type::getInstance()->getTypeMemberDefinition(String("string"))->createMemberAccess(nullptr),
    };
    for (SmartPtr<Expression> const& node : nodes)
        node->accept(recorder.get());
    EXPECT_EQ(recorder->seen, (std::vector<std::string>{"DoubleLiteral", "GetValueExpression", "SetValueExpression",
                                                        "Int32ToStringExpression"}));
    EXPECT_EQ(nodes[1]->getType(), DoubleType::getInstance());
    // The setter node reports a function type while the getter node above reports the plain
    // double: fetching the setter does not yet call it.
    SmartPtr<Type> setType(nodes[2]->getType());
    EXPECT_EQ(setType->asString(), String("(double) => void"));
}

// Members such as "string" and "round_int32" are made per listing, and relationship value types per
// call: an access node must stay usable after both are gone.
TEST(Expressions, AnAccessNodeOutlivesTheListingAndTheTypeItCameFrom) {
    SmartPtr<Expression> literal(new DoubleLiteral(2.5));
    // The looked-up definition is held only by a temporary and released at the end of this
    // statement, while the node it created is used further down.
    SmartPtr<Expression> rounded(
        DoubleType::getInstance()->getTypeMemberDefinition(String("round_int32"))->createMemberAccess(literal.get()));
    // Declared outside the block so that both nodes outlive the value type created inside it.
    SmartPtr<Expression> get;
    SmartPtr<Expression> set;
    {
        // Drops its reference at the closing brace. A node that kept a bare pointer to this type
        // or to one of its members would dangle when it is asked for its type below.
        SmartPtr<ValueType> value(new ValueType(Int64Type::getInstance()));
        get = value->getTypeMemberDefinition(String("value"))->createMemberAccess(nullptr);
        set = value->getSetValueMemberDefinition()->createMemberAccess(nullptr);
    }
    EXPECT_EQ(printed(rounded.get()), "(2.5).round_int32");
    EXPECT_EQ(get->getType(), Int64Type::getInstance());
    SmartPtr<Type> setType(set->getType());
    EXPECT_EQ(setType->asString(), String("(int64) => void"));
}

namespace {

// Evaluates literals to their boxed values and fails on everything else.
class LiteralEvaluator : public Recorder {
public:
    base::core::Object* visit(Int32Literal const* node) override { return node->getValue(); }
    // Throws an exception that is not an evaluation error, to see how the context treats a foreign
    // one.
    base::core::Object* visit(StringLiteral const*) override {
        throw base::core::IOException(String("disk on fire"));
    }
    // The cast is needed because the exception takes a non-const node. It stores the same node,
    // not a copy, which the test verifies by address.
    base::core::Object* visit(GetValueExpression const* node) override {
        throw ExpressionEvaluationException(const_cast<GetValueExpression*>(node), String("no value"), nullptr);
    }
};

} // namespace

TEST_F(TestModelTest, AnEvaluationContextBindsThisLocalsAndTheEvaluator) {
    SmartPtr<pindra::core::ModelObject> track = testmodel::ClipClass::getInstance()->newInstance();
    SmartPtr<EvaluationContext> context(new EvaluationContext(track.get(), nullptr));
    EXPECT_EQ(context->getThisObject(), track.get());
    // The context derives the static side from the object: its class becomes the class of "this",
    // and the model follows from that class.
    EXPECT_EQ(context->getSemanticContext()->getThisClassDefinition(), testmodel::ClipClass::getInstance());
    EXPECT_EQ(context->getSemanticContext()->getModel(), testmodel::ClipClass::getInstance()->getModel());

    SmartPtr<base::core::Int32> one(new base::core::Int32(1));
    SmartPtr<base::core::Int32> two(new base::core::Int32(2));
    context->addLocalVariable(String("x"), Int32Type::getInstance(), one.get());
    // Declaring "x" again replaces the first binding. The value and the declared type live in two
    // places, the context and its semantic context, and both have to show the second one, or "x"
    // would be checked as one type and evaluated as another.
    context->addLocalVariable(String("x"), DoubleType::getInstance(), two.get());
    EXPECT_EQ(context->getLocalVariable(String("x"))->getValue(), two.get());
    EXPECT_EQ(context->getSemanticContext()->getLocalVariableDeclaration(String("x"))->getType(),
              DoubleType::getInstance());
    EXPECT_EQ(context->getLocalVariable(String("y")), nullptr);
    EXPECT_EQ(context->getSemanticContext()->getLocalVariableDeclaration(String("y")), nullptr);

    SmartPtr<Expression> literal(new Int32Literal(5));
    // A missing evaluator is reported as an ordinary evaluation exception, so callers can catch
    // it.
    EXPECT_THROW(context->evaluate(literal.get()), ExpressionEvaluationException);
    // The temporary smart pointer is gone after this statement, so the context has to hold its own
    // reference for the evaluation on the next line to work.
    context->setEvaluator(SmartPtr<ExpressionVisitor>(new LiteralEvaluator).get());
    EXPECT_EQ(context->evaluate(literal.get())->asString(), String("5"));
    SmartPtr<Expression> get(ValueType::getInt32ValueType()->getGetValueMemberDefinition()->createMemberAccess(nullptr));
    try {
        context->evaluate(get.get());
        // Unlike FAIL, ADD_FAILURE does not return, so the remaining checks still run.
        ADD_FAILURE();
    } catch (ExpressionEvaluationException const& e) {
        // An evaluation exception passes through evaluate() as it is, with the node and message
        // given by the visitor.
        EXPECT_EQ(e.getExpression(), get.get());
        EXPECT_EQ(e.getMessage(), String("no value"));
    }
    SmartPtr<Expression> text(new StringLiteral(String("t")));
    // A foreign exception is turned into a fatal illegal state that carries its message. This has
    // to come before the handler below is pushed, since assertions then throw instead of ending
    // the process.
    EXPECT_DEATH(context->evaluate(text.get()), "Illegal state: disk on fire");

    // Makes a failed assertion throw, so the next call can be checked inside this process. The
    // mode is shared beyond this test and has to be popped again; EXPECT_THROW does not leave the
    // function on failure, so the pop is still reached.
    base::core::pushAssertionFailedHandler(base::core::THROW_EXCEPTION);
    EXPECT_THROW(context->evaluate(String("1 + 1")), base::core::AssertionFailedException);
    base::core::popAssertionInteractionMode();
}
