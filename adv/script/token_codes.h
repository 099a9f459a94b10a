// Token codes of the scenario language: one signed 32-bit numbering shared by the tokeniser, the
// expression evaluator and the interpreter step.
//
//   0            end of the text, or a name containing ":" (a label; the name is the token text)
//   10           end of a line
//   -128..127    any other single byte, read as a signed 8-bit value ("," 44, "(" 40, ...); a
//                byte from 0x80 up that is no Shift-JIS lead byte gives a negative code
//   109..112     the operators AND, OR, NOT, MOD (entered in the symbol table like keywords)
//   4097         a variable (the code every symbol entry holds until a keyword is entered in it)
//   4098         a number literal (value in the token value)
//   4099         a string literal (text in the token text)
//   4100..4449   keywords (adv/script/keywords.h); 4379 is also the macro call "@"
//   4144         message text (a paragraph of lines starting with a double-byte character)
//   continuation codes that a waiting statement leaves in place of the token (kWait*)
#pragma once

#include <cstdint>

namespace tok {
constexpr int32_t kEnd = 0;
constexpr int32_t kEol = 10;
constexpr int32_t kAnd = 109;
constexpr int32_t kOr = 110;
constexpr int32_t kNot = 111;
constexpr int32_t kMod = 112;
constexpr int32_t kVariable = 4097;
constexpr int32_t kNumber = 4098;
constexpr int32_t kString = 4099;
constexpr int32_t kFirstKeyword = 4100;
constexpr int32_t kLastKeyword = 4449;
constexpr int32_t kMessage = 4144;
constexpr int32_t kMacroCall = 4379;  // "@"

// Keywords the tokeniser and the evaluator name directly.
constexpr int32_t kIf = 4102;
constexpr int32_t kThen = 4103;
constexpr int32_t kLabel = 4104;
constexpr int32_t kInt = 4113;
constexpr int32_t kMacro = 4377;
constexpr int32_t kScene = 4373;
constexpr int32_t kSchedule2 = 4330;  // also the schedule screen's wait

// Continuation codes: a waiting statement leaves one in place of the token; no keyword has one
// (4330 above excepted).
constexpr int32_t kWaitMessage = 4145;
constexpr int32_t kWaitGSelect = 4154;
constexpr int32_t kWaitGBaseSelect = 4156;
constexpr int32_t kWaitSelect = 4160;
constexpr int32_t kWaitMouseClick = 4164;
constexpr int32_t kWaitShop = 4193;
constexpr int32_t kWaitItems = 4195;
constexpr int32_t kWaitCg = 4294;
constexpr int32_t kWaitBg = 4300;
constexpr int32_t kWaitMovie = 4305;
constexpr int32_t kWaitFrames = 4362;
constexpr int32_t kWaitKeyFrames = 4366;
constexpr int32_t kWaitShooting = 4389;

// The last code the interpreter's dispatch table covers; keywords above it do nothing.
constexpr int32_t kLastDispatched = 4443;

// Single characters the evaluator and the statements test.
constexpr int32_t kComma = ',';
constexpr int32_t kEquals = '=';
constexpr int32_t kOpenParen = '(';
constexpr int32_t kCloseParen = ')';
constexpr int32_t kPlus = '+';
constexpr int32_t kMinus = '-';
constexpr int32_t kStar = '*';
constexpr int32_t kSlash = '/';
constexpr int32_t kLess = '<';
constexpr int32_t kGreater = '>';
}  // namespace tok
