// The interpreter step run frame by frame in the headless harness: control flow, waits with
// exact frame numbers, RAND, the statements that end the frame or the script, the read-text
// marking, the runaway guard and the error of each statement.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "platform/plat_test.h"
#include "platform/plat_test_display.h"
#include "platform/sys/test_hooks.h"
#include "tests/support/adv_harness.h"

namespace {

using vgtest::AdvHarness;

// The bracketed message of each error box (Shift-JIS, as the literals here).
std::vector<std::string> ErrorMessages() {
    std::vector<std::string> out;
    for (const auto& box : plat::test::MessageBoxes()) {
        const size_t open = box.text.find("\n[");
        const size_t close = box.text.rfind("]\n");
        if (open != std::string::npos && close != std::string::npos && close > open)
            out.push_back(box.text.substr(open + 2, close - open - 2));
    }
    return out;
}

struct FlowCase {
    const char* what;
    const char* script;
    std::map<std::string, double> expected;
};

TEST(AdvStep, ControlFlowLeavesTheVariables) {
    const FlowCase cases[] = {
        {"for up", "FOR I = 1 TO 3\nN = N + 1\nNEXT I\n", {{"I", 4}, {"N", 3}}},
        {"for down", "FOR I = 3 TO 1 STEP -1\nN = N + 1\nNEXT\n", {{"I", 0}, {"N", 3}}},
        {"for once", "FOR I = 2 TO 2\nN = N + 1\nNEXT I\n", {{"I", 3}, {"N", 1}}},
        {"for down ends below", "FOR I = 5 TO 1 STEP -3\nN = N + 1\nNEXT\n", {{"I", -1}, {"N", 2}}},
        {"limit changed inside", "L = 5\nFOR I = 1 TO L\nN = N + 1\nL = 2\nNEXT\n", {{"I", 3}, {"N", 2}}},
        {"step 2 on an element", "FOR A(1) = 0 TO 6 STEP 2\nN = N + 1\nNEXT A(1)\n", {{"A(1)", 8}, {"N", 4}}},
        {"nested loops", "FOR I = 1 TO 3\nFOR J = 1 TO 2\nN = N + 1\nNEXT J\nNEXT I\n", {{"N", 6}, {"J", 3}}},
        {"gosub inside for",
         "FOR I = 1 TO 2\nGOSUB ADD\nNEXT\nD = 99\nGOTO FIN\nLABEL ADD\nN = N + 10\nRETURN\nLABEL FIN\n",
         {{"N", 20}, {"I", 3}, {"D", 99}}},
        {"text after gosub never runs",
         "GOSUB S X = 5\nY = 1\nGOTO E\nLABEL S\nRETURN\nLABEL E\n",
         {{"X", 0}, {"Y", 1}}},
        {"nested gosub",
         "GOSUB A\nZ = 1\nGOTO E\nLABEL A\nGOSUB B\nN = N + 1\nRETURN\nLABEL B\nN = N + 10\nRETURN\nLABEL "
         "E\n",
         {{"N", 11}, {"Z", 1}}},
        {"if then",
         "IF 0 THEN A = 1\nIF 1 THEN B = 1\nIF 2 > 1 AND NOT 0 THEN C = 1\nD = 1\n",
         {{"A", 0}, {"B", 1}, {"C", 1}, {"D", 1}}},
        {"if then chained", "IF 1 THEN IF 0 THEN A = 1\nIF 1 THEN IF 1 THEN B = 1\n", {{"A", 0}, {"B", 1}}},
        {"if blocks nested",
         "IF 0 {\nA = 1\nIF 1 {\nB = 1\n}\nC = 1\n}\nD = 1\nIF 1 {\nE = 1\nIF 0 {\nF = 1\n}\nG = 1\n}\nH = "
         "1\n",
         {{"A", 0}, {"B", 0}, {"C", 0}, {"D", 1}, {"E", 1}, {"F", 0}, {"G", 1}, {"H", 1}}},
        {"if block on one line", "IF 1 { A = 1 }\nIF 0 { B = 1 }\nC = 1\n", {{"A", 1}, {"B", 0}, {"C", 1}}},
        {"macro call and return",
         "@INC\n@INC\nGOTO E\nMACRO INC\nN = N + 1\nENDMACRO\nLABEL E\nM = 1\n",
         {{"N", 2}, {"M", 1}}},
        {"macro met in the flow is skipped",
         "MACRO INC\nN = N + 1\nENDMACRO\n@INC\nM = 1\n",
         {{"N", 1}, {"M", 1}}},
        {"macro calling a macro",
         "@OUTER\nGOTO E\nMACRO OUTER\n@INNER\nN = N * 10\nENDM\nMACRO INNER\nN = N + 2\nENDMACRO\nLABEL E\n",
         {{"N", 20}}},
        {"no-action keywords step over only themselves",
         "VIBEON\nPRINT 5\nLAYER_DELETE 3, \"x\"\nA = 1\n",
         {{"A", 1}}},
        {"goto skips", "GOTO L\nA = 1\nLABEL L\nB = 1\n", {{"A", 0}, {"B", 1}}},
    };
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.what);
        AdvHarness h;
        ASSERT_TRUE(h.Start(AdvHarness::Crlf(c.script)));
        h.RunFrames(3);
        EXPECT_TRUE(ErrorMessages().empty());
        for (const auto& [name, value] : c.expected) EXPECT_EQ(h.engine()->GetVariable(name), value) << name;
        for (size_t k = 0; k < 3; ++k) EXPECT_EQ(g_GameData->GetInt(gameblock::kStackDepths + 4 * k), 0) << k;
    }
}

// Runs the scenario frame by frame and gives the first frame (from 0) after which B is 1; -1 when
// it never is within the frames.
int FrameWhenBIsSet(AdvHarness& h, int frames) {
    for (int f = 0; f < frames; ++f) {
        h.RunFrames(1);
        if (h.engine()->GetVariable("B") == 1) return f;
    }
    return -1;
}

struct WaitCase {
    const char* script;
    int pressKey;  // key pressed before this frame (-1: none)
    int keyCode;
    int frame;  // the frame in which B = 1 runs
};

TEST(AdvStep, WaitsEndInTheirFrame) {
    const int x = plat::key::X;  // cancel
    const int z = plat::key::Z;  // decide
    const WaitCase cases[] = {
        {"A = 1\nWAIT 0\nB = 1\n", -1, 0, 0},
        {"A = 1\nWAIT 1\nB = 1\n", -1, 0, 0},
        {"A = 1\nWAIT 2\nB = 1\n", -1, 0, 1},
        {"A = 1\nWAIT 6\nB = 1\n", -1, 0, 5},
        {"A = 1\nWAITMS 100\nB = 1\n", -1, 0, 5},
        {"A = 1\nWAITMS 10\nB = 1\n", -1, 0, 0},
        {"A = 1\nWAITMS 29\nB = 1\n", -1, 0, 0},
        {"A = 1\nWAITMS 30\nB = 1\n", -1, 0, 1},
        {"KWAIT 5\nB = 1\n", -1, 0, 4},
        {"KWAITMS 75\nB = 1\n", -1, 0, 4},
        // Input is read at the end of each frame: a key down before frame 3 is seen in frame 4.
        {"KWAIT 500\nB = 1\n", 3, x, 4},
        {"KWAIT 500\nB = 1\n", 3, z, -1},
        // A KWAIT cut short leaves no frames for a BGFAST after it to wait out.
        {"KWAIT 500\nBGFAST\nB = 1\n", 3, x, 4},
        {"KEYWAIT\nB = 1\n", 3, z, 4},
        {"KEYWAIT\nB = 1\n", 3, x, 4},
        {"KEYWAIT\nB = 1\n", -1, 0, -1},
        {"WAITBGM\nB = 1\n", -1, 0, 0},  // no music plays
        {"A = 1\nEND\nB = 1\n", -1, 0, 1},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.script);
        AdvHarness h;
        h.beforeFrame = [&](int frame) {
            if (c.pressKey >= 0) plat::test::SetKey(c.keyCode, frame >= c.pressKey);
        };
        ASSERT_TRUE(h.Start(AdvHarness::Crlf(c.script)));
        EXPECT_EQ(FrameWhenBIsSet(h, 12), c.frame);
        EXPECT_TRUE(ErrorMessages().empty());
    }
}

TEST(AdvStep, FastSkipEndsWaitButNotKeyWait) {
    for (const char* script : {"WAIT 500\nB = 1\n", "KWAIT 500\nB = 1\n"}) {
        SCOPED_TRACE(script);
        AdvHarness h;
        g_GlobalConfig->skipSpeed = 100;
        g_GlobalConfig->skipMode = 1;  // the text is unread: skipping it must be allowed
        ASSERT_TRUE(h.Start(AdvHarness::Crlf(script)));
        h.engine()->skipMode = 1;
        EXPECT_EQ(FrameWhenBIsSet(h, 5), script[0] == 'W' ? 0 : -1);
    }
}

TEST(AdvStep, RandDrawsFromTheApplicationGenerator) {
    AdvHarness h;
    ASSERT_TRUE(h.Start(AdvHarness::Crlf(
        "RAND FIRST, 1, 6\n"
        "FOR I = 1 TO 600\nRAND R, 1, 6\nIF R < 1 OR R > 6 THEN BAD = BAD + 1\nSEEN(R) = 1\nNEXT\n"
        "FOR I = 1 TO 100\nRAND R, 6, 1\nIF R < 1 OR R > 6 THEN BAD = BAD + 1\nNEXT\n"
        "RAND SAME, 5, 5\nRAND NEG, -3, -3\n")));
    h.RunFrames(1);
    EXPECT_TRUE(ErrorMessages().empty());
    // The first draw of the unseeded generator (seed 4357 on first use), taken modulo 6.
    CRand reference;
    EXPECT_EQ(h.engine()->GetVariable("FIRST"), 1 + reference.Next() % 6);
    EXPECT_EQ(h.engine()->GetVariable("BAD"), 0);
    for (int v = 1; v <= 6; ++v)
        EXPECT_EQ(h.engine()->GetVariable("SEEN(" + std::to_string(v) + ")"), 1) << v;
    EXPECT_EQ(h.engine()->GetVariable("SAME"), 5);
    EXPECT_EQ(h.engine()->GetVariable("NEG"), -3);
}

TEST(AdvStep, PlayEndStopsQuitEndsResetRestarts) {
    {
        AdvHarness h;
        ASSERT_TRUE(h.Start(AdvHarness::Crlf("A = 1\nPLAYEND\nB = 1\n")));
        EXPECT_EQ(h.RunFrames(5), 5);
        EXPECT_EQ(h.engine()->GetVariable("A"), 1);
        EXPECT_EQ(h.engine()->GetVariable("B"), 0);
        EXPECT_FALSE(h.engine()->IsRunning());
    }
    {
        AdvHarness h;
        ASSERT_TRUE(h.Start(AdvHarness::Crlf("A = 1\nQUIT\nB = 1\n")));
        EXPECT_EQ(h.RunFrames(5), 1);
        EXPECT_EQ(h.engine()->GetVariable("B"), 0);
    }
    {
        // A restart keeps the variables and zeroes the stack depths; each RESET ends its frame.
        AdvHarness h;
        ASSERT_TRUE(h.Start(AdvHarness::Crlf(
            "A = 0\nLABEL TITLE\nN = N + 1\nGOSUB S\nLABEL S\nIF N < 3 THEN RESET\nM = 1\n")));
        h.RunFrames(1);
        EXPECT_EQ(h.engine()->GetVariable("N"), 1);
        EXPECT_EQ(g_GameData->GetInt(gameblock::kStackDepths), 0);
        h.RunFrames(5);
        EXPECT_EQ(h.engine()->GetVariable("N"), 3);
        EXPECT_EQ(h.engine()->GetVariable("M"), 1);
        EXPECT_EQ(g_GameData->GetInt(gameblock::kStackDepths), 1);  // the last GOSUB S
        EXPECT_TRUE(ErrorMessages().empty());
    }
}

TEST(AdvStep, ReadTextFlagIsClearOnTheFirstRunAndSetOnTheSecond) {
    AdvHarness h;
    // The jump lands on END in text never read (more than 128 bytes past the GOTO); the second
    // time END is reached its own bit is set.
    ASSERT_TRUE(
        h.Start(AdvHarness::Crlf("GOTO FAR\n# " + std::string(200, '-') + "\nLABEL FAR\nEND\nGOTO FAR\n")));
    h.RunFrames(1);
    EXPECT_EQ(h.engine()->alreadyRead, 0);
    h.RunFrames(1);
    EXPECT_EQ(h.engine()->alreadyRead, 1);
    EXPECT_NE(h.engine()->readTextBitmap[0], 0);  // the GOTO
}

TEST(AdvStep, RunawayScriptsGiveTheFrameBack) {
    const char* scripts[] = {
        "LABEL L\nGOTO L\n",                            // a jump to its own line
        "LABEL L\nGOSUB S\nGOTO L\nLABEL S\nRETURN\n",  // a loop through a subroutine
        "IF 0 {\nA = 1\n",                              // a block never closed
        "A = 1\n",                                      // runs off the end
        "FOR I = 1 TO 2\nI = 1\nNEXT\n",                // a loop that never ends
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        AdvHarness h;
        ASSERT_TRUE(h.Start(AdvHarness::Crlf(script)));
        EXPECT_EQ(h.RunFrames(3), 3);
        EXPECT_TRUE(h.engine()->IsRunFlagSet());
    }
    // The guard is told in the log once, with the line, and the script goes on next frame; no
    // box stops the player.
    AdvHarness h;
    ASSERT_TRUE(h.Start(AdvHarness::Crlf("A = 0\nLABEL L\nA = A + 1\nGOTO L\n")));
    testing::internal::CaptureStderr();
    h.RunFrames(1);
    const double afterOne = h.engine()->GetVariable("A");
    EXPECT_GT(afterOne, 0);
    h.RunFrames(2);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_GT(h.engine()->GetVariable("A"), afterOne);
    EXPECT_TRUE(h.Boxes().empty());
    const size_t at = log.find("main.txt(");
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("main.txt(", at + 1), std::string::npos) << log;
}

// A long loop that ends by itself runs over several frames and ends right, without a box.
TEST(AdvStep, ALongLoopThatEndsRunsToItsEndWithoutABox) {
    AdvHarness h;
    ASSERT_TRUE(
        h.Start(AdvHarness::Crlf("FOR I = 1 TO 100000\nGOSUB S\nNEXT\nDONE = 1\nWAIT 1000\n"
                                 "LABEL S\nN = N + 1\nRETURN\n")));
    testing::internal::CaptureStderr();
    h.RunFrames(6);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(h.engine()->GetVariable("DONE"), 1.0);
    EXPECT_EQ(h.engine()->GetVariable("N"), 100000.0);
    EXPECT_TRUE(h.Boxes().empty());
}

struct ErrorCase {
    const char* script;
    const char* message;
};

TEST(AdvStep, StatementErrorsStopTheScript) {
    const ErrorCase cases[] = {
        // A name the engine does not know, not followed by '=', is an unknown statement by name (a
        // misspelt keyword, a page whose first line begins with a half-width letter, or what follows
        // a keyword that does nothing).
        {"A 1\nB = 1\n", "「A」という命令はありません(代入なら'='が要ります)"},
        {"OTOKOGIGOTO L1\nB = 1\n", "「L1」という命令はありません(代入なら'='が要ります)"},
        {"Hello, this is the first page.\nB = 1\n", "「HELLO」という命令はありません(代入なら'='が要ります)"},
        {"A(1) 2\nB = 1\n", "'='がありません"},
        {"IF 1 A = 1\nB = 1\n", "IFの使い方が間違っています"},
        {"GOTO 5\nB = 1\n", "ラベルが見つかりません"},
        {"GOTO NOWHERE\nB = 1\n", "NOWHERE:という、ラベル、もしくは変数が見つかりません"},
        {"RETURN\nB = 1\n", "GOSUBが無いのにリターンしました"},
        {"FOR 1 = 1 TO 2\nB = 1\n", "Missing variable identifier"},
        {"FOR I = 1 2\nB = 1\n", "Missing 'TO'"},
        {"FOR I = 1, 2\nB = 1\n", "Missing 'TO'"},
        {"NEXT\nB = 1\n", "FORが無いのにNEXTがあります"},
        {"FOR I = 1 TO 2\nNEXT J\nB = 1\n", "Mismatch variable"},
        {"MACRO M\nA = 1\n", "MACROに対応するENDMACROが存在しません"},
        {"ENDMACRO\nB = 1\n", "'MACRO'命令が無いのに、'ENDMACRO'だけがあります"},
        {"@ 5\nB = 1\n", "Missing macro idenrifier"},
        {"RAND R 1, 2\nB = 1\n", "','がありません"},
        {"RAND R, 1 2\nB = 1\n", "','がありません"},
        {"BGM 5\nB = 1\n", "BGM命令にファイル名の指定がありません"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.script);
        plat::test::ClearMessageBoxes();
        AdvHarness h;
        ASSERT_TRUE(h.Start(AdvHarness::Crlf(c.script)));
        EXPECT_EQ(h.RunFrames(3), 3);
        // The statement goes on to its end with what it read, so a second box may follow.
        const auto messages = ErrorMessages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0], c.message);
        EXPECT_FALSE(h.engine()->IsRunFlagSet());
        EXPECT_EQ(h.engine()->GetVariable("B"), 0);
    }
}

TEST(AdvStep, ALabelInsideAMacroBodyEndsTheDefinition) {
    AdvHarness h;
    ASSERT_TRUE(h.Start(AdvHarness::Crlf("MACRO M\nINNER:\nENDMACRO\nB = 1\n")));
    h.RunFrames(2);
    const auto messages = ErrorMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "MACROに対応するENDMACROが存在しません");
}

}  // namespace
