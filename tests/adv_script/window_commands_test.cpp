// The commands on the message window and the text: open and close, the face picture kept in the
// game record, the run-time replacement pairs, comment lines, the picture cursor, the menu bars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/save/game_data.h"
#include "core/task/task.h"
#include "tests/adv_script/recording_screens.h"

namespace {

using advrec::RecordedScreens;

// Descriptions of each object the two fixture factories were asked to make, in call order; the
// fixture constructor empties it, so a test sees only its own requests.
std::vector<std::string> g_made;

// A do-nothing task that is also an IAdvMouseCursor; its fixed kind lets Live count how many
// cursors the commands left alive.
struct RecordingCursor : Task, IAdvMouseCursor {
    static constexpr int32_t kKind = 59;
    RecordingCursor() { kind = kKind; }
    void Update() override {}
    void Draw() override {}
};

// A do-nothing task carrying kCommentTextKind, so Live(kCommentTextKind) counts the comment lines
// still alive.
struct RecordingComment : Task {
    RecordingComment() { kind = kCommentTextKind; }
    void Update() override {}
    void Draw() override {}
};

// Counts the live tasks of one kind by walking ForEachTaskOfKind, to check what creation and
// removal commands left behind.
int Live(int32_t kind) {
    int n = 0;
    ForEachTaskOfKind(kind, [&](Task*) { ++n; });
    return n;
}

class WindowCommands : public RecordedScreens {
protected:
    // Replaces the cursor and comment factories with recorders, so a test reads back the file,
    // offset and text a command passed instead of drawing anything.
    WindowCommands() {
        g_made.clear();
        g_AdvScreenFactories.createGraphicMouseCursor = [](const std::string& file, float x, float y) -> Task* {
            // The coordinates are cast to int for the log, so an offset of -4.0 is logged as "-4".
            g_made.push_back("cursor " + file + " " + std::to_string(int(x)) + " " + std::to_string(int(y)));
            return new RecordingCursor;
        };
        g_AdvScreenFactories.createCommentText = [](const std::string& text) -> Task* {
            g_made.push_back("comment " + text);
            return new RecordingComment;
        };
    }
    // Reads all ten replacement places of the game record as "from>to", an empty place giving ">",
    // so a test can compare the whole table at once.
    std::vector<std::string> Pairs() const {
        std::vector<std::string> out;
        for (int i = 0; i < 10; ++i)
            out.push_back(g_GameData->GetReplaceFrom(i) + ">" + g_GameData->GetReplaceTo(i));
        return out;
    }
};

TEST_F(WindowCommands, OpenAndCloseUnderEveryName) {
    // Three spellings each of open and close, alternating; B = 1 shows the script ran past all six
    // within one frame.
    Start("WINDOWOPEN\nA = 1\nWINDOWCLOSE\nOPENWINDOW\nCLOSEWINDOW\nWINDOW_OPEN\nWINDOW_CLOSE\nB = 1\n");
    Run(1);
    EXPECT_EQ(Var("B"), 1.0);
    EXPECT_EQ(text().calls, (std::vector<std::string>{"OpenAndClear", "CloseAndClear", "OpenAndClear", "CloseAndClear",
                                                      "OpenAndClear", "CloseAndClear"}));
    EXPECT_TRUE(ErrorMessages().empty());
}

// Pairs take the first free place; an eleventh is ignored, removing an unknown text changes
// nothing, and texts longer than a field are cut at a character boundary.
TEST_F(WindowCommands, ReplacementPairsFillTheTenPlacesOfTheRecord) {
    std::string script;
    // Eleven pairs, k0>v0 to k10>v10; the first ten fill every place and the eleventh finds none
    // free.
    for (int i = 0; i < 11; ++i) script += "SETREPLACETEXT \"k" + std::to_string(i) + "\", \"v" + std::to_string(i) + "\"\n";
    // Removing k3 frees place 3, which REPLACE_SET then takes as the first free place; removing
    // "none" matches nothing and leaves the table as it is.
    script += "REMOVEREPLACETEXT \"k3\"\nREMOVEREPLACETEXT \"none\"\nREPLACE_SET \"new\", \"N\"\n";
    // Freeing place 0 makes it the first free place, so the long pair below lands there.
    script += "REPLACE_CLEAR \"k0\"\n";
    std::string longText;
    for (int i = 0; i < 40; ++i) longText += "長";
    script += "SETREPLACETEXT \"" + longText + "\", \"x" + longText + "\"\nDONE = 1\n";
    Start(script);
    Run(1);
    // ASSERT stops here if the script did not reach its end, rather than comparing a half-built
    // table.
    ASSERT_EQ(Var("DONE"), 1.0);
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) expected.push_back("k" + std::to_string(i) + ">v" + std::to_string(i));
    expected[3] = "new>N";
    // The from text keeps 62 of its bytes and the to text, led by one byte of "x", keeps 63 in
    // all: each is the longest prefix that ends on a whole character within the limit.
    expected[0] = longText.substr(0, 62) + ">x" + longText.substr(0, 62);  // 63 bytes at most
    EXPECT_EQ(Pairs(), expected);
    EXPECT_TRUE(ErrorMessages().empty());
}

TEST_F(WindowCommands, FaceSetsTheWindowAndTheRecord) {
    Start("FACE \"face\\aki.png\"\nA = 1\n");
    Run(1);
    EXPECT_EQ(text().face, "face\\aki.png");
    // The record's face-name field is read back with a 256-byte limit.
    EXPECT_EQ(g_GameData->GetText(gameblock::kFaceName, 256), "face\\aki.png");
}

// An empty name removes the picture and stores an empty name, so a saved game restores no face.
TEST_F(WindowCommands, EmptyFaceRemovesThePictureAndTheRecordsName) {
    Start("FACE \"face\\aki.png\"\nFACE \"\"\nA = 1\n");
    Run(1);
    EXPECT_EQ(text().face, "");
    EXPECT_EQ(g_GameData->GetText(gameblock::kFaceName, 256), "");
    EXPECT_EQ(Var("A"), 1.0);
}

TEST_F(WindowCommands, CommentLinesAndTheirClearing) {
    // NTEXT 5 is not a string and makes no comment line, so only two requests reach the factory.
    Start("NTEXT \"わーい\"\nNTEXT 5\nNTEXT \"もう一つ\"\nCLEARNTEXT\nB = 1\n");
    Run(1);
    EXPECT_EQ(g_made, (std::vector<std::string>{"comment わーい", "comment もう一つ"}));
    EXPECT_EQ(Var("B"), 1.0);
    // The live count of comment lines is taken only after one more frame following CLEARNTEXT.
    Run(1);
    EXPECT_EQ(Live(kCommentTextKind), 0);
}

TEST_F(WindowCommands, MouseCursorTwiceLeavesOne) {
    Start("MOUSECURSOR_SET \"cur.png\", 4, 6\nMOUSECURSOR_SET \"cur2.png\", 1, 2\nA = 1\n");
    Run(2);
    // The offsets reach the factory negated: 4, 6 becomes -4 -6.
    EXPECT_EQ(g_made, (std::vector<std::string>{"cursor cur.png -4 -6", "cursor cur2.png -1 -2"}));
    // The second cursor made leaves only one cursor alive.
    EXPECT_EQ(Live(RecordingCursor::kKind), 1);
}

TEST_F(WindowCommands, MouseCursorResetRemovesIt) {
    Start("MOUSECURSOR_SET \"cur.png\", 4, 6\nMOUSECURSOR_RESET\nA = 1\n");
    Run(2);
    // MOUSECURSOR_RESET makes no new cursor, so the factory was asked only once.
    EXPECT_EQ(g_made.size(), 1u);
    EXPECT_EQ(Live(RecordingCursor::kKind), 0);
    EXPECT_EQ(Var("A"), 1.0);
}

TEST_F(WindowCommands, MenuBarsSwitchTogether) {
    // WAIT 2 holds ADVMENUON back past the first frame, so the first check sees both bars off and
    // the next two frames turn both on again.
    Start("ADVMENUOFF\nA = 1\nWAIT 2\nADVMENUON\nB = 1\n");
    Run(1);
    EXPECT_FALSE(menu(true).enabled);
    EXPECT_FALSE(menu(false).enabled);
    Run(2);
    EXPECT_EQ(Var("B"), 1.0);
    EXPECT_TRUE(menu(true).enabled);
    EXPECT_TRUE(menu(false).enabled);
}

// Each row is a bad argument: it must raise exactly that one message and stop the script, so AFTER
// stays 0 and no replacement pair reaches the record's first place.
TEST(WindowCommandErrors, ArgumentsThatAreNoStringsOrSeparators) {
    const struct {
        const char* script;
        const char* message;
    } rows[] = {
        {"SETREPLACETEXT 5, \"x\"\n", "置き換え文字列の指定がありません"},
        {"SETREPLACETEXT \"a\" \"x\"\n", "','がありません"},
        {"REMOVEREPLACETEXT 1\n", "置き換え文字列の指定がありません"},
        {"FACE 3\n", "FACE命令にファイル名の指定がありません"},
        {"MOUSECURSOR_SET 1, 2, 3\n", "ファイル名の指定がありません"},
        {"MOUSECURSOR_SET \"c.png\" 2, 3\n", "','がありません"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.script);
        // A fresh session for each row, so no error or variable carries over from the row before.
        advrec::RecordedSession s;
        s.Start(std::string(r.script) + "AFTER = 1\n");
        s.Run(2);
        EXPECT_EQ(s.ErrorMessages(), std::vector<std::string>{r.message});
        EXPECT_EQ(s.Var("AFTER"), 0.0);
        EXPECT_EQ(g_GameData->GetReplaceFrom(0), "");
    }
}

}  // namespace
