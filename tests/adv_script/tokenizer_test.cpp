// The tokeniser: token streams of small texts, and the bounds of strings, messages and names.
#include <string>
#include <vector>

#include "adv/script/token_codes.h"
#include "tests/adv_script/engine_fixture.h"

namespace advtest {
namespace {

// One expected token. The text defaults to empty because tokens without text, such as '=' or the
// line end, must report an empty tokenText; value is compared only for numbers.
struct Tok {
    int32_t code;
    std::string text = "";
    double value = 0.0;
};

struct StreamCase {
    const char* what;
    std::string source;
    std::vector<Tok> tokens;
};

using TokenizerTest = EngineTest;

TEST_F(TokenizerTest, TokenStreams) {
    const std::vector<StreamCase> cases = {
        {"statement with a trailing comment",
         "A = 3.25 # note\r\nb_2@x",
         {{tok::kVariable, "A"},
          {'='},
          {tok::kNumber, "", 3.25},
          {tok::kEol},
          {tok::kVariable, "B_2@X"},
          {0}}},
        {"comment lines of both forms",
         "// whole line\r\n# another\r\nX",
         {{tok::kEol}, {tok::kEol}, {tok::kVariable, "X"}, {0}}},
        {"a single slash is a character", "/ /", {{'/'}, {'/'}, {0}}},
        {"numbers: the point after 7 is consumed, 1.2.3 is 1.2 . 3",
         "7. 1.2.3 0012",
         {{tok::kNumber, "", 7},
          {tok::kNumber, "", 1.2},
          {'.'},
          {tok::kNumber, "", 3},
          {tok::kNumber, "", 12},
          {0}}},
        {"strings keep # and blanks, an empty string",
         "\"a # b\\c\" \"\"",
         {{tok::kString, "a # b\\c"}, {tok::kString, ""}, {0}}},
        {"bytes from 0x80 that lead no character are negative single characters",
         "\x80 \xA0\xB1\xDF",
         {{-128}, {-96}, {-79}, {-33}, {0}}},
        {"keywords in any case, labels, the macro call",
         "GoTo if title: x:y @Fade",
         {{4105, "GOTO"},
          {tok::kIf, "IF"},
          {0, "TITLE:"},
          {0, "X:Y"},
          {tok::kMacroCall},
          {tok::kVariable, "FADE"}}},
        {"CR and tab are blanks, line feeds are tokens",
         "A\tB\rC\r\n\nD",
         {{tok::kVariable, "A"},
          {tok::kVariable, "B"},
          {tok::kVariable, "C"},
          {tok::kEol},
          {tok::kEol},
          {tok::kVariable, "D"}}},
        {"a paragraph is one message joined by line feeds; # inside it is text",
         "「あ」\r\n　い # not a comment\r\n\r\nX",
         {{tok::kMessage, "「あ」\n　い # not a comment"}, {tok::kEol}, {tok::kVariable, "X"}}},
        {"an indented message is still a message", "  あ\r\n\r\n", {{tok::kMessage, "あ"}, {tok::kEol}, {0}}},
        {"a statement right under a message is swallowed into it",
         "あ\r\nX = 1\r\n\r\nY",
         {{tok::kMessage, "あ\nX = 1"}, {tok::kEol}, {tok::kVariable, "Y"}}},
        {"paragraphs with lone line feeds",
         "あ\nい\n\nX",
         {{tok::kMessage, "あ\nい"}, {tok::kEol}, {tok::kVariable, "X"}}},
        {"a message that runs to the end of the text", "あ\r\nい", {{tok::kMessage, "あ\nい"}, {0}, {0}}},
        {"a lead byte at the very end is copied alone", "\x82", {{tok::kMessage, "\x82"}, {0}}},
        {"past the end the token stays 0", "", {{0}, {0}, {0}}},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.source);
        for (size_t i = 0; i < c.tokens.size(); ++i) {
            SCOPED_TRACE(i);
            // Load already positions on the first token, so only the later entries need a Scan
            // before they are compared.
            if (i > 0) engine_->Scan();
            // Past the end of the text the token stays 0, so a list may end with several 0
            // entries.
            EXPECT_EQ(engine_->token(), c.tokens[i].code);
            EXPECT_STREQ(engine_->tokenText(), c.tokens[i].text.c_str());
            if (c.tokens[i].code == tok::kNumber) {
                EXPECT_DOUBLE_EQ(engine_->tokenValue(), c.tokens[i].value);
            }
        }
    }
    EXPECT_TRUE(Boxes().empty());
}

// A line is message text exactly when its first byte leads a double-byte character.
TEST_F(TokenizerTest, MessageLinesByLeadByte) {
    // Every byte from 0x80 up is tried as the first byte of a line, each followed by 0x40 and a
    // blank line that ends the paragraph.
    for (int b = 0x80; b <= 0xFF; ++b) {
        SCOPED_TRACE(b);
        const char lead = static_cast<char>(b);
        Load(std::string{lead, '\x40'} + "\r\n\r\n");
        // These are the Shift-JIS lead-byte ranges; any other high byte must come back as a single
        // negative character token.
        const bool isLead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        if (isLead) {
            EXPECT_EQ(engine_->token(), tok::kMessage);
            EXPECT_EQ(engine_->tokenText(), (std::string{lead, '\x40'}));
            EXPECT_EQ(engine_->Scan(), tok::kEol);
        } else {
            EXPECT_EQ(engine_->token(), static_cast<int8_t>(lead));
            EXPECT_LT(engine_->token(), 0);
            EXPECT_EQ(engine_->Scan(), tok::kMacroCall);  // the 0x40 behind it is "@" on its own
        }
    }
}

// EXPECT_EQ rather than a tolerance pins the summation: 3.25 must equal exactly 3 + 2/10 + 5/100.
TEST_F(TokenizerTest, FractionDigitsAddUp) {
    Load("3.25 0.1");
    EXPECT_EQ(engine_->tokenValue(), 3.0 + 2.0 / 10 + 5.0 / 100);
    engine_->Scan();
    EXPECT_EQ(engine_->tokenValue(), 0.1);
}

// textBytes is the length of tokenText; errors is the exact list of bracketed box messages the
// token raises, in order.
struct BoundCase {
    const char* what;
    std::string source;
    int32_t code;
    size_t textBytes;
    std::vector<std::string> errors;
    int32_t nextCode;  // the token after it
};

TEST_F(TokenizerTest, StringAndMessageBounds) {
    // 4096 bytes is the longest string kept whole; one byte more is reported and the string is cut
    // back to 4096.
    const std::string fits(4096, 'x');
    const std::string over(4097, 'x');
    // Both lines are runs of the lead byte 0x82, so every pair is one character. Joined by a line
    // feed, the page is 2100 + 1 + 2100 = 4201 bytes. The second line's characters start at the
    // odd offsets 2101, 2103 and so on, so the character at 4095 would end past 4096, and the page
    // is cut to 4095 bytes.
    const std::string paragraph =
        std::string(2100, '\x82') + "\r\n" + std::string(2100, '\x82') + "\r\n\r\nZ";
    const std::vector<BoundCase> cases = {
        {"a string of 4096 bytes fits", "\"" + fits + "\" Z", tok::kString, 4096, {}, tok::kVariable},
        {"a longer string is reported and cut; reading goes on behind it",
         "\"" + over + "\" Z",
         tok::kString,
         4096,
         {"文字列が長すぎます"},
         tok::kVariable},
        {"a string ends at a line feed, which it consumes",
         "\"abc\r\nZ",
         tok::kString,
         4,
         {"'\"'がありません"},
         tok::kVariable},
        {"a string ends at the end of the text", "\"abc", tok::kString, 3, {"'\"'がありません"}, 0},
        {"a page over 4096 bytes is cut on a whole character and told in a box, not stopped",
         paragraph,
         tok::kMessage,
         4095,
         {},
         tok::kEol},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Boxes are cleared for each case, so each error list holds only what that source raised.
        plat::test::ClearMessageBoxes();
        Load(c.source);
        EXPECT_EQ(engine_->token(), c.code);
        // For the string cut by CR LF this is 4, since "abc" keeps the CR and only the line feed
        // is consumed.
        EXPECT_EQ(std::string(engine_->tokenText()).size(), c.textBytes);
        EXPECT_EQ(ErrorMessages(), c.errors);
        // The next token shows where reading resumed: behind the cut string, after the consumed
        // line feed, or at the end of the text.
        EXPECT_EQ(engine_->Scan(), c.nextCode);
    }
    // The cut page is told once, with the line it starts on (not the line before), however often
    // it is scanned.
    plat::test::ClearMessageBoxes();
    Load("A = 1\r\nB = 2\r\n" + paragraph);
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass rescans from the start of the text up to the page, so the page is tokenised
        // twice yet must give one box.
        engine_->ScanFrom(engine_->TextStart());
        while (engine_->token() != tok::kMessage && !engine_->AtTextEnd()) engine_->Scan();
        EXPECT_EQ(engine_->token(), tok::kMessage);
    }
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("(3行目)\nページが4096バイトを超えています"), std::string::npos) << Boxes()[0];
}

TEST_F(TokenizerTest, OnlyTheFirst126CharactersOfANameCount) {
    const std::string name126(126, 'Q');
    // The 130 lower-case q's fold to upper case and keep only 126 bytes, so they name the same
    // symbol as the 126 Q's.
    Load(std::string(130, 'q') + " " + name126);
    EXPECT_EQ(engine_->tokenText(), name126);
    ScriptSymbol* first = engine_->FindSymbol(name126, CAdvScript::kFind);
    engine_->Scan();
    EXPECT_EQ(engine_->tokenText(), name126);
    EXPECT_EQ(engine_->FindSymbol(name126, CAdvScript::kFind), first);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(TokenizerTest, ScanFromStartsAtAnyPosition) {
    Load("A\r\nB C");
    // Offset 3 is just past "A" and its CR LF, so scanning starts on B.
    engine_->ScanFrom(engine_->TextStart() + 3);
    EXPECT_STREQ(engine_->tokenText(), "B");
    engine_->ScanFrom(engine_->TextStart() + 1000);  // clamped to the end of the text
    EXPECT_EQ(engine_->token(), 0);
}

}  // namespace
}  // namespace advtest
