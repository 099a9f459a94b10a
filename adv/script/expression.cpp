// The expression evaluator: recursive descent over doubles, reading tokens straight from the
// text. Every level starts at the current token and stops at the first token that does not
// belong to it. Errors are reported and the expression finishes with the values it has.
//
//   expression := [NOT] relation { (AND | OR) [NOT] relation }   AND and OR bind equally
//   relation   := sum [ ("=" | "<>" | "<" | "<=" | ">" | ">=") sum ]
//   sum        := term { ("+" | "-") term }
//   term       := unary { ("*" | "/" | MOD) unary }
//   unary      := ("+" | "-" | INT) primary | primary
//   primary    := number | variable [ "(" index list ")" ] | "(" expression ")"
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "adv/script/adv_script.h"
#include "core/base/messages.h"
#include "core/save/global_flag.h"

namespace {

constexpr const char* kSyntax = "文法が違います";
constexpr const char* kMissingParen = "')'が足りません";
constexpr const char* kDivideByZero = "0で割ろうとしました";

}  // namespace

int32_t TruncateToInt32(double v) {
    // Outside the range (and NaN) the result is INT32_MIN, as the x86 conversion gives it.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

double CAdvScript::EvalExpression() {
    if (evalAbandoned_) return 0.0;
    if (evalDepth_ >= kMaxEvalDepth) {
        // Nesting this deep is no scenario: one report, then every open level gives up at once.
        ReportError(kSyntax);
        evalAbandoned_ = true;
        return 0.0;
    }
    ++evalDepth_;
    auto operand = [this] {
        if (token_ != tok::kNot) return EvalRelation();
        Scan();
        return EvalRelation() == 0.0 ? 1.0 : 0.0;
    };
    double value = operand();
    while (!evalAbandoned_ && (token_ == tok::kAnd || token_ == tok::kOr)) {
        const bool isAnd = token_ == tok::kAnd;
        Scan();
        const double right = operand();
        if (isAnd)
            value = (value != 0.0 && right != 0.0) ? 1.0 : 0.0;
        else
            value = (value != 0.0 || right != 0.0) ? 1.0 : 0.0;
    }
    if (--evalDepth_ == 0) evalAbandoned_ = false;
    tokenValue_ = value;
    return value;
}

double CAdvScript::EvalRelation() {
    const double left = EvalSum();
    if (evalAbandoned_) return 0.0;
    enum { kEq, kNe, kLt, kLe, kGt, kGe } op;
    if (token_ == tok::kEquals) {
        op = kEq;
        Scan();
    } else if (token_ == tok::kGreater) {
        Scan();
        op = kGt;
        if (token_ == tok::kEquals) {
            op = kGe;
            Scan();
        }
    } else if (token_ == tok::kLess) {
        Scan();
        op = kLt;
        if (token_ == tok::kGreater) {
            op = kNe;
            Scan();
        } else if (token_ == tok::kEquals) {
            op = kLe;
            Scan();
        }
    } else {
        return left;
    }
    const double right = EvalSum();
    switch (op) {
        case kEq:
            return left == right ? 1.0 : 0.0;
        case kNe:
            return left != right ? 1.0 : 0.0;
        case kLt:
            return left < right ? 1.0 : 0.0;
        case kLe:
            return left <= right ? 1.0 : 0.0;
        case kGt:
            return left > right ? 1.0 : 0.0;
        case kGe:
            return left >= right ? 1.0 : 0.0;
    }
    return 0.0;
}

double CAdvScript::EvalSum() {
    double value = EvalTerm();
    while (!evalAbandoned_ && (token_ == tok::kPlus || token_ == tok::kMinus)) {
        const bool add = token_ == tok::kPlus;
        Scan();
        const double right = EvalTerm();
        value = add ? value + right : value - right;
    }
    return value;
}

double CAdvScript::EvalTerm() {
    double value = EvalUnary();
    while (!evalAbandoned_ && (token_ == tok::kStar || token_ == tok::kSlash || token_ == tok::kMod)) {
        const int32_t op = token_;
        Scan();
        const double right = EvalUnary();
        if (op == tok::kStar) {
            value *= right;
        } else if (op == tok::kSlash) {
            if (right == 0.0) ReportError(kDivideByZero);
            value /= right;
        } else {
            const int32_t a = TruncateToInt32(value);
            const int32_t b = TruncateToInt32(right);
            if (b == 0) {
                ReportError(kDivideByZero);
                value = 0.0;
            } else {
                // -2147483648 MOD -1 would trap in the integer division; its remainder is 0.
                value = b == -1 ? 0.0 : static_cast<double>(a % b);
            }
        }
    }
    return value;
}

double CAdvScript::EvalUnary() {
    switch (token_) {
        case tok::kPlus:
            Scan();
            return EvalPrimary();
        case tok::kMinus:
            Scan();
            return -EvalPrimary();
        case tok::kInt:
            Scan();
            return std::trunc(EvalPrimary());
        default:
            return EvalPrimary();
    }
}

double CAdvScript::EvalPrimary() {
    if (evalAbandoned_) return 0.0;
    switch (token_) {
        case tok::kVariable:
            return ParseArrayName()->value;
        case tok::kNumber: {
            const double v = tokenValue_;
            Scan();
            return v;
        }
        case tok::kOpenParen: {
            Scan();
            const double v = EvalExpression();
            if (evalAbandoned_) return 0.0;
            if (token_ != tok::kCloseParen) ReportError(kMissingParen);
            Scan();
            return v;
        }
        default:
            ReportError(kSyntax);
            return 0.0;
    }
}

ScriptSymbol* CAdvScript::ParseArrayName() {
    std::string name(tokenText_.data());
    Scan();
    if (token_ != tok::kOpenParen) {
        ScriptSymbol* s = FindSymbol(name, kFindOrCreate);
        tokenValue_ = s->value;
        return s;
    }
    // The element name: the name, then the indices truncated to integers in decimal. A part that
    // would take the name past 127 bytes is shown in a box and left out; the script goes on.
    // After the first such box further parts are dropped without one.
    bool tooLong = false;
    auto append = [&name, &tooLong](const std::string& part) {
        if (tooLong) return;
        if (name.size() + part.size() > ScriptSymbol::kNameSize - 1) {
            ShowFatalError("名前が長すぎます\n%s%s\n", name.c_str(), part.c_str());
            tooLong = true;
            return;
        }
        name += part;
    };
    // GLOBAL(n) is a global flag, kept in the system save, only for n of 0 .. 255: any other
    // element would be a variable of the story alone, which no stage and no later run sees.
    const bool globalFlag = name == "GLOBAL";
    int32_t indices = 0, flag = 0;
    append("(");
    for (;;) {
        Scan();
        const double index = EvalExpression();
        flag = TruncateToInt32(index);
        ++indices;
        append(std::to_string(flag));
        if (evalAbandoned_ || token_ != tok::kComma) break;
        append(",");
    }
    if (!evalAbandoned_ && token_ != tok::kCloseParen) ReportError(kMissingParen);
    append(")");
    if (globalFlag && !evalAbandoned_ && runFlag_ &&
        (indices != 1 || flag < 0 || flag >= int32_t(globalflag::kGlobalCount))) {
        const std::string message = name + " is no global flag: they are GLOBAL(0) to GLOBAL(" +
                                    std::to_string(globalflag::kGlobalCount - 1) + ")";
        ReportError(message.c_str());
    }
    ScriptSymbol* s = FindSymbol(name, kFindOrCreate);
    tokenValue_ = s->value;
    if (!evalAbandoned_) Scan();
    return s;
}
