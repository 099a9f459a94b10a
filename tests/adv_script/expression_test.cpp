// The expression evaluator: one table of texts with their values, the errors they report and
// the token left current; arrays; nesting bounds.
#include <cmath>
#include <string>
#include <vector>

#include "adv/script/token_codes.h"
#include "tests/adv_script/engine_fixture.h"

namespace advtest {
namespace {

struct ExprCase {
    const char* text;
    double value;
    const char* error;  // nullptr: none
    int32_t after;      // the token current afterwards
};

constexpr const char* kSyntax = "文法が違います";
constexpr const char* kParen = "')'が足りません";
constexpr const char* kZero = "0で割ろうとしました";

using ExpressionTest = EngineTest;

TEST_F(ExpressionTest, Table) {
    const std::vector<ExprCase> cases = {
        {"3 = 3", 1, nullptr, 0},
        {"3 <> 3", 0, nullptr, 0},
        {"3 < > 3", 0, nullptr, 0},  // two tokens, blanks allowed
        {"2 > = 1", 1, nullptr, 0},
        {"2 >= 2", 1, nullptr, 0},
        {"1 <= 0", 0, nullptr, 0},
        {"2 < 3", 1, nullptr, 0},
        {"1 < 2 < 3", 1, nullptr, '<'},  // one comparison only
        {"5 AND 0", 0, nullptr, 0},
        {"5 OR 0", 1, nullptr, 0},
        {"5", 5, nullptr, 0},  // a lone value keeps its own
        {"NOT 5", 0, nullptr, 0},
        {"NOT 0", 1, nullptr, 0},
        {"NOT NOT 1", 1, kSyntax, tok::kNot},
        {"1 OR 0 AND 0", 0, nullptr, 0},  // AND and OR bind equally, left to right
        {"0 AND 1 OR 1", 1, nullptr, 0},
        {"NOT 1 = 2", 1, nullptr, 0},  // NOT applies to the whole relation
        {"1 = 1 AND NOT 2 = 3", 1, nullptr, 0},
        {"7 / 2", 3.5, nullptr, 0},
        {"7 MOD 2", 1, nullptr, 0},
        {"7.9 MOD 2.9", 1, nullptr, 0},
        {"7 MOD -3", 1, nullptr, 0},
        {"-7 MOD 3", -1, nullptr, 0},
        {"-2147483648 MOD -1", 0, nullptr, 0},  // no trap in the integer division
        {"5 MOD 0", 0, kZero, 0},
        {"5 MOD 0.5", 0, kZero, 0},
        {"INT 3.7 + 1", 4, nullptr, 0},
        {"INT (-2.5)", -2, nullptr, 0},
        {"INT 7.9 / 2", 3.5, nullptr, 0},  // INT takes the primary alone
        {"INT -2.5", -2.5, kSyntax, 0},    // INT of a bad primary (0), then - 2.5
        {"-INT 3.7", 0, kSyntax, tok::kInt},
        {"- (INT 3.7)", -3, nullptr, 0},
        {"-2*3", -6, nullptr, 0},
        {"2*-3", -6, nullptr, 0},
        {"- -3", -3, kSyntax, 0},  // the second sign is a bad primary, then - 3
        {"+4 - +1", 3, nullptr, 0},
        {"2 + 3 * 4 - 6 / 3", 12, nullptr, 0},
        {"(2 + 3) * 4", 20, nullptr, 0},
        {"(1 + 2", 3, kParen, 0},
        {")", 0, kSyntax, ')'},
        {"\"text\"", 0, kSyntax, tok::kString},
        {"GOTO", 0, kSyntax, 4105},
        {"1 +", 1, kSyntax, 0},
        {"2 3", 2, nullptr, tok::kNumber},
        {"3,", 3, nullptr, ','},
        {"4\r\nX", 4, nullptr, tok::kEol},
    };
    for (const ExprCase& c : cases) {
        SCOPED_TRACE(c.text);
        plat::test::ClearMessageBoxes();
        Load(c.text);
        const double v = engine_->EvalExpression();
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(engine_->tokenValue(), c.value);
        EXPECT_EQ(engine_->token(), c.after);
        EXPECT_EQ(ErrorMessages(), c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
    }
}

TEST_F(ExpressionTest, DivisionByZeroIsReportedAndGivesTheDoubleResult) {
    Load("1 / 0");
    EXPECT_EQ(engine_->EvalExpression(), INFINITY);
    Load("0 / 0");
    EXPECT_TRUE(std::isnan(engine_->EvalExpression()));
    EXPECT_EQ(ErrorMessages(), (std::vector<std::string>{kZero, kZero}));
}

TEST_F(ExpressionTest, VariablesAndArrayElements) {
    engine_->SetVariable("A(1,2)", 5);
    engine_->SetVariable("A(-1)", 7);
    engine_->SetVariable("B", 1);
    engine_->SetVariable("C", 0);
    struct {
        const char* text;
        double value;
    } cases[] = {
        {"A(1.9, 2) + A(1,2)", 10},  // indices truncated toward zero
        {"A(-1)", 7},                // a negative index is an element too
        {"A(B, B + 1)", 5},          // indices are expressions
        {"A(B*(1+0), 2) * 2", 10},   // nested parentheses inside indices
        {"b OR c AND c", 0},         // names in any case; (B OR C) AND C
        {"NEWNAME + 1", 1},          // a name never used is 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Load(c.text);
        EXPECT_EQ(engine_->EvalExpression(), c.value);
        EXPECT_EQ(engine_->token(), 0);
    }
    EXPECT_NE(engine_->FindSymbol("NEWNAME", CAdvScript::kFind), nullptr);
    EXPECT_TRUE(Boxes().empty());

    // ParseArrayName leaves the value in the token value and the token after ")" current.
    Load("A(1,2) = 3");
    ScriptSymbol* s = engine_->ParseArrayName();
    EXPECT_STREQ(s->name, "A(1,2)");
    EXPECT_EQ(engine_->tokenValue(), 5);
    EXPECT_EQ(engine_->token(), '=');
    Load("A(1 = 3");
    EXPECT_STREQ(engine_->ParseArrayName()->name, "A(0)");  // 1 = 3 is 0
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>{kParen});
}

TEST_F(ExpressionTest, AnElementNameOver127BytesIsShownAndCut) {
    const std::string name(120, 'Z');
    Load(name + "(12345, 6, 7) + 1");
    EXPECT_EQ(engine_->EvalExpression(), 1);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);  // one box for the element, none for the later parts
    EXPECT_EQ(boxes[0], "名前が長すぎます\n" + name + "(12345,6\n");
    EXPECT_NE(engine_->FindSymbol(name + "(12345,", CAdvScript::kFind), nullptr);
    EXPECT_TRUE(engine_->IsRunFlagSet());  // the box does not stop the script
}

TEST_F(ExpressionTest, NestingIsBounded) {
    auto nested = [](int depth) {
        return std::string(size_t(depth), '(') + "1" + std::string(size_t(depth), ')');
    };
    Load(nested(CAdvScript::kMaxEvalDepth - 1));
    EXPECT_EQ(engine_->EvalExpression(), 1);
    EXPECT_TRUE(Boxes().empty());
    for (int depth : {CAdvScript::kMaxEvalDepth, 100000}) {
        SCOPED_TRACE(depth);
        plat::test::ClearMessageBoxes();
        Load(nested(depth) + " + 2");
        EXPECT_EQ(engine_->EvalExpression(), 0);
        EXPECT_EQ(ErrorMessages(), std::vector<std::string>{kSyntax});
        // The next expression is evaluated normally again.
        Load("2 * 3");
        EXPECT_EQ(engine_->EvalExpression(), 6);
    }
    plat::test::ClearMessageBoxes();
    Load("A(" + nested(200) + ")");
    engine_->EvalExpression();
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>{kSyntax});
}

}  // namespace
}  // namespace advtest
