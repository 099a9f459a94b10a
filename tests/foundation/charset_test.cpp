// Engine literals are compiled to CP932 bytes, not UTF-8 and not plain Shift_JIS.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Hex(const std::string& s) {
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        out += buf;
    }
    return out;
}

TEST(ExecCharset, JapaneseLiteralsAreCp932Bytes) {
    struct Case {
        std::string literal;
        const char* hex;
    } cases[] = {
        {"－", "817C"},       // U+FF0D: CP932 only; plain Shift_JIS has no mapping for it
        {"～", "8160"},       // U+FF5E: CP932 81 60 (plain Shift_JIS maps 81 60 to U+301C)
        {"ソ", "835C"},       // trail byte 0x5C
        {"表", "955C"},
        {"致命的エラー", "927696BD934983478389815B"},
        {"情報", "8FEE95F1"},
        {"ｱ", "B1"},          // half-width katakana is one byte
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(c.literal), c.hex) << c.hex;
}

}  // namespace
