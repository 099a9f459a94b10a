// The scenario text: joined files and their records, line numbers and line starts, the
// read-text bitmap, the pre-scan of labels, macros and scenes, and the error box.
#include <string>
#include <vector>

#include "adv/script/token_codes.h"
#include "core/base/messages.h"
#include "tests/adv_script/engine_fixture.h"
#include "tests/support/adv_harness.h"

namespace advtest {
namespace {

std::string Lines(int count, const char* eol = "\r\n") {
    std::string s;
    for (int i = 1; i <= count; ++i) s += "L" + std::to_string(i) + eol;
    return s;
}

using ScenarioTextTest = EngineTest;

TEST_F(ScenarioTextTest, FileRecordsCountLineFeeds) {
    ASSERT_TRUE(
        LoadFiles({{"a.txt", Lines(3)}, {"b.txt", Lines(5)}, {"c.txt", "X = 1"}, {"d.txt", Lines(1, "\n")}}));
    const auto& r = engine_->FileRecords();
    ASSERT_EQ(r.size(), 4u);
    const int32_t expected[][2] = {{0, 3}, {3, 8}, {8, 8}, {8, 9}};
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].firstLine, expected[i][0]) << i;
        EXPECT_EQ(r[i].endLine, expected[i][1]) << i;
    }
    EXPECT_EQ(r[1].path, g_DataFolder + "b.txt");
    // "X = 1" has no line break: the next file's first line continues it.
    EXPECT_EQ(std::string(engine_->GetLineStart(10)), "X = 1L1\n");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ScenarioTextTest, LineNumbersOfPositions) {
    Load("AAAAAA\r\nBBB\r\nCCC\r\n");
    const char* t = engine_->TextStart();
    struct {
        int offset;
        int32_t line;
    } cases[] = {
        {0, 1},  {4, 1},  {5, 1},  // no more than 4 bytes past the start: line 1
        {7, 1},                    // the line feed of line 1
        {8, 1},  {9, 1},           // first and second byte of line 2 belong to the line before
        {10, 2},                   // third byte of line 2
        {13, 2}, {14, 2}, {15, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(engine_->GetLineNumber(t + c.offset), c.line) << c.offset;
    EXPECT_EQ(engine_->GetLineStart(-5), t);
    EXPECT_EQ(engine_->GetLineStart(2), t);
    EXPECT_EQ(engine_->GetLineStart(3), t + 8);
    EXPECT_EQ(engine_->GetLineStart(5), t + 18);  // after the last line feed: the end
    EXPECT_EQ(engine_->GetLineStart(99), t + 18);
}

TEST_F(ScenarioTextTest, LabelsMacrosAndScenes) {
    std::string text = Lines(9);  // lines 1-9
    text += "LABEL Ten\r\n";      // line 10
    text += "MACRO FADE\r\nSCENE OPENING\r\n";
    text += "「LABEL HIDDEN」\r\n\r\n";  // a label inside a message paragraph is text
    ASSERT_TRUE(LoadFiles({{"main.txt", text}}));
    ScriptSymbol* ten = engine_->FindSymbol("TEN:", CAdvScript::kFind);
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(ten->value, 12);
    EXPECT_EQ(engine_->GetLineStart(12), engine_->TextStart() + text.find("MACRO"));  // line 11
    EXPECT_EQ(engine_->FindSymbol("FADE:", CAdvScript::kFind)->value, 13);
    EXPECT_EQ(engine_->FindScene("OPENING"), 14);
    EXPECT_EQ(engine_->FindScene("opening"), 0);
    EXPECT_NE(engine_->FindSymbol("TEN", CAdvScript::kFind), nullptr);  // every name met is a variable
    EXPECT_TRUE(Boxes().empty());
    // The script starts at the first token again.
    EXPECT_STREQ(engine_->tokenText(), "L1");
    EXPECT_EQ(engine_->FindSymbol("HIDDEN:", CAdvScript::kFind), nullptr);
}

TEST_F(ScenarioTextTest, PreScanAgainRestoresLabelValues) {
    ASSERT_TRUE(LoadFiles({{"main.txt", Lines(4) + "LABEL A\r\n"}}));
    ScriptSymbol* a = engine_->FindSymbol("A:", CAdvScript::kFind);
    a->value = 99;  // as a save made with another text would hold it
    engine_->ScanFrom(engine_->TextStart());
    EXPECT_TRUE(engine_->PreScan(CAdvScript::kFindOrCreate));
    EXPECT_EQ(a->value, 7);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ScenarioTextTest, ALabelDefinedTwiceStopsTheStart) {
    EXPECT_FALSE(LoadFiles({{"main.txt", "LABEL X\r\nMACRO x\r\n"}}));  // one name space, any case
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"そのラベルは既に定義されています"});
    EXPECT_FALSE(engine_->IsRunFlagSet());
}

// A LABEL or MACRO without a name (nothing, a number, a keyword, a stray byte or a lead byte without
// its pair) is told with its place and left out; the labels after it are still found.
TEST_F(ScenarioTextTest, ALabelWithoutANameIsToldAndTheStartGoesOn) {
    struct {
        const char* text;
        const char* told;
    } cases[] = {
        {"LABEL\r\n", "(1行目)\nLABELの後に名前がありません"},
        {"MACRO 12\r\n", "(1行目)\nMACROの後に名前がありません"},
        {"LABEL GOTO\r\n", "(1行目)\nLABELの後に名前がありません"},
        {"A = 1\r\nLABEL \xFF\r\n", "(2行目)\nLABELの後に名前がありません"},
        {"LABEL \x81\r\n\r\n", "(1行目)\nLABELの後に名前がありません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TearDown();
        SetUp();
        EXPECT_TRUE(LoadFiles({{"main.txt", std::string(c.text) + "LABEL LATER\r\n"}}));
        const std::vector<std::string> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(c.told), std::string::npos) << boxes[0];
        EXPECT_NE(engine_->FindSymbol("LATER:", CAdvScript::kFind), nullptr);
        EXPECT_TRUE(engine_->IsRunFlagSet());
    }
}

TEST_F(ScenarioTextTest, AStrayLabelNameIsReportedOnceAndTheScanGoesOn) {
    ASSERT_TRUE(LoadFiles({{"main.txt", "A = 1\r\nOOPS:\r\nAGAIN:\r\nLABEL LATER\r\n"}}));
    EXPECT_NE(engine_->FindSymbol("LATER:", CAdvScript::kFind), nullptr);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("(2行目)"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("「OOPS:」"), std::string::npos) << boxes[0];
    EXPECT_TRUE(engine_->IsRunFlagSet());
}

// A scenario file saved as UTF-8 (text that reads as UTF-8 and not as Shift-JIS, or a byte-order
// mark before ASCII text) is refused: one box names it, and not the Shift-JIS one beside it, with
// the command that converts it, and the start stops.
TEST_F(ScenarioTextTest, AUtf8ScenarioIsRefusedWithTheWayToConvertIt) {
    const struct {
        const char* name;
        std::string bytes;
        const char* command;
    } cases[] = {
        {"UTF-8 text", reinterpret_cast<const char*>(u8"LABEL WIDE\r\n【アオイ】\r\nこんにちは。\r\n\r\n"),
         "\niconv -f UTF-8 -t CP932 "},
        {"a byte-order mark", "\xEF\xBB\xBFLABEL WIDE\r\nQUIT\r\n", "\nsed '1s/^\\xEF\\xBB\\xBF//' "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::test::ClearMessageBoxes();
        EXPECT_FALSE(LoadFiles({{"main.txt", "【アオイ】\r\nこんにちは。\r\n\r\n"}, {"wide.txt", c.bytes}}));
        std::vector<std::string> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("wide.txt\nThe scenario is saved as UTF-8, but scenarios must be Shift-JIS"),
                  std::string::npos)
            << boxes[0];
        EXPECT_NE(boxes[0].find(c.command), std::string::npos) << boxes[0];
        EXPECT_EQ(boxes[0].find("main.txt"), std::string::npos) << boxes[0];
    }
}

TEST_F(ScenarioTextTest, AnUnreadableFileStopsTheStart) {
    engine_->scenarioFiles = {"missing.txt"};
    g_DataFolder = EnginePath(dir_.path() + "/data/");
    EXPECT_FALSE(engine_->LoadScenario());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"スクリプトファイル「missing.txt」の読み込みに失敗しました"});
}

TEST_F(ScenarioTextTest, ClosingTheWindowDuringThePreScanStopsTheStart) {
    plat::test::RequestQuit();
    EXPECT_FALSE(LoadFiles({{"main.txt", "A = 1\r\n"}}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ScenarioTextTest, SceneTableHolds500) {
    for (int i = 0; i < 501; ++i) engine_->AddScene("S" + std::to_string(i), i + 1);
    engine_->AddScene("S0", 777);  // never deduplicated: the first record wins
    EXPECT_EQ(engine_->FindScene("S0"), 1);
    EXPECT_EQ(engine_->FindScene("S499"), 500);
    EXPECT_EQ(engine_->FindScene("S500"), 0);
}

TEST_F(ScenarioTextTest, ReadTextBitmap) {
    EXPECT_EQ(CAdvScript::ReadTextBitmapSize(0), 1250u);
    EXPECT_EQ(CAdvScript::ReadTextBitmapSize(9999), 1250u);
    EXPECT_EQ(CAdvScript::ReadTextBitmapSize(10000), 2500u);
    EXPECT_EQ(CAdvScript::ReadTextBitmapSize(25000), 3750u);
    const std::string text(10000, ' ');
    // A file of the right size is read; any other size leaves the bitmap zero.
    for (size_t size : {size_t(2500), size_t(2499), size_t(2501)}) {
        SCOPED_TRACE(size);
        vgtest::WriteBytes(dir_ / "user/vestrigal.mfl", std::string(size, '\x5A'));
        ASSERT_TRUE(LoadFiles({{"main.txt", text}}));
        ASSERT_EQ(engine_->readTextBitmap.size(), 2500u);
        const uint8_t expected = size == 2500 ? 0x5A : 0;
        EXPECT_EQ(engine_->readTextBitmap.front(), expected);
        EXPECT_EQ(engine_->readTextBitmap.back(), expected);
    }
}

// The error box: the file holding the line, the line as an editor counts it, the line's text up
// to the current character.
TEST_F(ScenarioTextTest, ErrorBoxNamesFileAndLine) {
    const std::string second = Lines(11) + "ABC = 1 + )\r\nNEXT_LINE\r\n";  // the error in line 12
    ASSERT_TRUE(LoadFiles({{"first.txt", Lines(3, "\n")}, {"second.txt", second}}));
    engine_->ScanFrom(engine_->GetLineStart(3 + 12 + 1));
    EXPECT_STREQ(engine_->tokenText(), "ABC");
    engine_->ParseArrayName();
    engine_->Scan();
    engine_->EvalExpression();
    const std::string shown = ShownPath(g_DataFolder + "second.txt");
    // The current character stands behind the ")" that was read as the current token.
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"ERROR : " + shown + "(12行目)\n[文法が違います]\nABC = 1 + ).\n"});

    // Once the line's end was read, the current character is the first of the next line, and
    // the statement shown is the line before.
    plat::test::ClearMessageBoxes();
    engine_->ScanFrom(engine_->GetLineStart(3 + 12 + 1));
    while (engine_->token() != tok::kEol) engine_->Scan();
    engine_->ReportError("X");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"ERROR : " + shown + "(12行目)\n[X]\nABC = 1 + ).\n"});

    // In the first file (lone line feeds), near the text start.
    plat::test::ClearMessageBoxes();
    engine_->ScanFrom(engine_->TextStart());
    engine_->ReportError("Y");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"ERROR : " + ShownPath(g_DataFolder + "first.txt") +
                                                "(1行目)\n[Y]\nL1.\n"});
}

TEST(AdvErrors, AfterAReportTheScriptRunsNoMore) {
    vgtest::AdvHarness h;
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf("X = 1\nY = 2\n")));
    CAdvScript* e = h.engine();
    e->ReportError("first");
    e->ReportError("second");  // each report has its own box
    EXPECT_EQ(h.Boxes().size(), 2u);
    const char* at = e->ReadPosition();
    EXPECT_EQ(h.RunFrames(5), 5);
    EXPECT_EQ(e->ReadPosition(), at);  // nothing ran
    EXPECT_FALSE(e->IsRunFlagSet());
    EXPECT_EQ(h.Boxes().size(), 2u);
}

}  // namespace
}  // namespace advtest
