#include "pindra/core/Literal.h"

#include "pindra/core/DoubleType.h"
#include "pindra/core/ExpressionVisitor.h"
#include "pindra/core/FloatType.h"
#include "pindra/core/Int32Type.h"
#include "pindra/core/Int64Type.h"
#include "pindra/core/StringType.h"

namespace pindra::core {

using base::core::String;

Type* Int32Literal::getType() const { return Int32Type::getInstance(); }
Type* Int64Literal::getType() const { return Int64Type::getInstance(); }
Type* FloatLiteral::getType() const { return FloatType::getInstance(); }
Type* DoubleLiteral::getType() const { return DoubleType::getInstance(); }
Type* StringLiteral::getType() const { return StringType::getInstance(); }

void Int32Literal::prettyPrint(base::core::OutputStream* stream) const { stream->writeString(getValue()->asString()); }
void Int64Literal::prettyPrint(base::core::OutputStream* stream) const { stream->writeString(getValue()->asString()); }
void DoubleLiteral::prettyPrint(base::core::OutputStream* stream) const { stream->writeString(getValue()->asString()); }

void FloatLiteral::prettyPrint(base::core::OutputStream* stream) const {
    stream->writeString(getValue()->asString());
    stream->writeString(String("f"));
}

void StringLiteral::prettyPrint(base::core::OutputStream* stream) const {
    stream->writeString(String("\""));
    stream->writeString(getValue()->asString());
    stream->writeString(String("\""));
}

base::core::Object* Int32Literal::accept(ExpressionVisitor* visitor) const { return visitor->visit(this); }
base::core::Object* Int64Literal::accept(ExpressionVisitor* visitor) const { return visitor->visit(this); }
base::core::Object* FloatLiteral::accept(ExpressionVisitor* visitor) const { return visitor->visit(this); }
base::core::Object* DoubleLiteral::accept(ExpressionVisitor* visitor) const { return visitor->visit(this); }
base::core::Object* StringLiteral::accept(ExpressionVisitor* visitor) const { return visitor->visit(this); }

} // namespace pindra::core
