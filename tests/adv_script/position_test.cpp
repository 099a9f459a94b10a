// The reading position a save stores (scenario file and line in it) and where a load continues:
// a waiting message paragraph comes back whole from its first line, a position on a file's last
// line belongs to that file, and a stored file this scenario does not have leaves the position.
// In a scenario edited since, the anchors stored beside the position find the place and the
// return points again, or tell which label's lines changed.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/adv_script/engine_fixture.h"

namespace advtest {
namespace {

class Position : public EngineTest {
protected:
    // Scans from the text start until the token is the code (the test fails when it never is).
    void ScanTo(int32_t code, const char* text = nullptr) {
        engine_->ScanFrom(engine_->TextStart());
        for (int i = 0; i < 1000 && engine_->token() != tok::kEnd; ++i) {
            if (engine_->token() == code && (!text || std::string(engine_->tokenText()) == text)) return;
            engine_->Scan();
        }
        FAIL() << "token " << code << " not found";
    }
    std::string StoredFile() const { return g_GameData->GetCurrentScriptFile(); }
    int32_t StoredFileLine() const { return g_GameData->GetInt(gameblock::kFileLine); }
    std::string Path(const std::string& name) const { return g_DataFolder + name; }
    // A new run of the game: a fresh record and engine (the scenario read again defines its labels
    // anew), the record of the last one returned.
    std::unique_ptr<CGameData> NewRun() {
        std::unique_ptr<CGameData> last = std::move(record_);
        record_ = std::make_unique<CGameData>();
        g_GameData = record_.get();
        engine_ = std::make_unique<CAdvScript>();
        return last;
    }
};

TEST_F(Position, AWaitingMessageParagraphIsShownAgainWholeAfterALoad) {
    struct Case {
        const char* what;
        std::string first, second;  // the paragraph is in the second file
        const char* page;
    } cases[] = {
        {"one line", "A = 1\r\n", "B = 1\r\nあいう\r\n\r\nC = 1\r\n", "あいう"},
        {"three lines", "A = 1\r\nB = 2\r\n", "B = 1\r\nあいう\r\nえお\r\nかき\r\n\r\nC = 1\r\n",
         "あいう\nえお\nかき"},
        {"at the end of the text", "A = 1\r\n", "あいう\r\nえお", "あいう\nえお"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(LoadFiles({{"first.txt", c.first}, {"second.txt", c.second}}));
        ScanTo(tok::kMessage);
        engine_->HoldResumePosition();  // as the message statement does
        engine_->StorePosition();
        EXPECT_EQ(StoredFile(), Path("second.txt"));

        ScanTo(tok::kVariable, "A");  // anywhere else
        ASSERT_TRUE(engine_->RestorePosition());
        EXPECT_EQ(engine_->token(), tok::kMessage);
        EXPECT_EQ(std::string(engine_->tokenText()), c.page);
    }
}

// A statement on the last line of a file is stored under that file. A waiting statement (one that
// holds its resume position, as a choice does) stores its line + 1, one past the file's end, and a
// load runs it again; without a held position the load continues at the line before the stored one.
TEST_F(Position, APositionOnTheLastLineOfAFileIsStoredUnderThatFile) {
    struct Case {
        bool held;
        int32_t line;
        int32_t resumeToken;
        const char* resumeText;
    } cases[] = {{true, 4, 4360, "WAIT"}, {false, 3, tok::kVariable, "B"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        ASSERT_TRUE(LoadFiles({{"x.txt", "A = 1\r\nB = 2\r\nWAIT 5\r\n"}, {"y.txt", "C = 3\r\nD = 4\r\n"}}));
        ScanTo(4360, nullptr);  // WAIT on the last line of x.txt
        if (c.held)
            engine_->HoldResumePosition();
        else
            engine_->ClearResumePosition();
        engine_->StorePosition();
        EXPECT_EQ(StoredFile(), Path("x.txt"));
        EXPECT_EQ(StoredFileLine(), c.line);
        EXPECT_EQ(g_GameData->GetInt(gameblock::kScriptLine), c.line);

        ScanTo(tok::kVariable, "D");
        ASSERT_TRUE(engine_->RestorePosition());
        EXPECT_EQ(engine_->token(), c.resumeToken);
        EXPECT_EQ(std::string(engine_->tokenText()), c.resumeText);
    }
}

TEST_F(Position, AStoredFileThisScenarioDoesNotHaveLeavesThePosition) {
    ASSERT_TRUE(LoadFiles({{"x.txt", "A = 1\r\nB = 2\r\nC = 3\r\n"}}));
    for (const std::string& stored : {std::string("data\\x.txt"), Path("X.TXT"), std::string()}) {
        SCOPED_TRACE(stored);
        g_GameData->SetText(gameblock::kScriptFile, 1024, stored);
        g_GameData->SetInt(gameblock::kFileLine, 2);
        ScanTo(tok::kVariable, "C");
        EXPECT_FALSE(engine_->RestorePosition());
        EXPECT_EQ(std::string(engine_->tokenText()), "C");
    }
}

TEST_F(Position, AHostileStoredLineStaysInsideTheText) {
    ASSERT_TRUE(LoadFiles({{"x.txt", "A = 1\r\nB = 2\r\n"}}));
    for (int32_t line : {INT32_MIN, -5, 0, 1, 999999, INT32_MAX}) {
        SCOPED_TRACE(line);
        g_GameData->SetText(gameblock::kScriptFile, 1024, Path("x.txt"));
        g_GameData->SetInt(gameblock::kFileLine, line);
        EXPECT_TRUE(engine_->RestorePosition());
        EXPECT_GE(engine_->ReadPosition(), engine_->TextStart());
        EXPECT_LE(engine_->ReadPosition(), engine_->TextStart() + engine_->TextLength() + 1);
    }
}

// The statement line a resume number continues at, without blanks and line end.
std::string LineAt(const CAdvScript& engine, int32_t resume) {
    const char* at = engine.GetLineStart(resume);
    const char* end = engine.TextStart() + engine.TextLength();
    std::string line(at, size_t(std::find(at, end, '\n') - at));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

std::string Lf(std::string text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// A save taken in a subroutine, inside a loop: the reading place (the WAIT), the GOSUB's return
// point and the FOR's. The scenario is then edited and the saved record's places looked for.
TEST_F(Position, SavedPlacesAreFoundAgainAfterEditsThatDoNotTouchThem) {
    const std::string v1 =
        "A = 1\r\nGOSUB SUB\r\nB = 2\r\nLABEL SUB\r\nFOR I = 1 TO 3\r\nC = 3\r\nWAIT 5\r\nNEXT\r\n"
        "RETURN\r\nLABEL OTHER\r\nD = 4\r\n";
    const auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = v1;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    using Places = CAdvScript::SavedPlaces;
    struct Case {
        const char* what;
        std::string text;
        Places::Outcome outcome;
        const char* label;
    } cases[] = {
        {"unchanged", v1, Places::kFound, ""},
        {"a chapter appended", v1 + "LABEL CHAPTER2\r\nE = 5\r\nRETURN\r\n", Places::kFound, ""},
        {"a comment at the end", v1 + "# the end\r\n", Places::kFound, ""},
        {"comment and blank lines inside the saved label",
         replace("C = 3\r\n", "// x\r\n\r\nC = 3\r\n  # y\r\n"), Places::kFound, ""},
        {"a line of another label edited", replace("D = 4", "D = 44"), Places::kFound, ""},
        {"lines inserted before the saved label", replace("LABEL SUB", "X = 9\r\nY = 9\r\nLABEL SUB"),
         Places::kFound, ""},
        {"a line added after the place in its label", replace("NEXT", "E = 1\r\nNEXT"), Places::kFound, ""},
        {"CR LF made LF", Lf(v1), Places::kFound, ""},
        {"blanks at the ends of lines", replace("C = 3", "\tC = 3  "), Places::kFound, ""},
        {"the labels' order changed",
         replace("LABEL OTHER\r\nD = 4\r\n", "").replace(25, 0, "LABEL OTHER\r\nD = 4\r\n"), Places::kFound,
         ""},
        {"the loop's line edited", replace("TO 3", "TO 4"), Places::kChanged, "SUB"},
        {"a line inserted above the place in its label", replace("C = 3", "C = 2\r\nC = 3"), Places::kChanged,
         "SUB"},
        {"the saved statement edited", replace("WAIT 5", "WAIT 6"), Places::kChanged, "SUB"},
        {"the saved label deleted", replace("LABEL SUB\r\n", ""), Places::kLabelGone, "SUB"},
        {"the saved label renamed", replace("LABEL SUB", "LABEL SUB2"), Places::kLabelGone, "SUB"},
        {"a line edited above the GOSUB", replace("A = 1", "A = 0"), Places::kChanged, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewRun();
        ASSERT_TRUE(LoadFiles({{"main.txt", v1}}));
        engine_->SetStackDepth(0, 1);
        engine_->StackEntry("GS:", 1)->value = 4;  // the line after the GOSUB ("B = 2")
        engine_->SetStackDepth(1, 1);
        engine_->StackEntry("FS:", 1)->value = 6;  // the FOR line
        ScanTo(4360);                              // the WAIT
        engine_->HoldResumePosition();
        engine_->StorePosition();
        ASSERT_EQ(LineAt(*engine_, g_GameData->GetInt(gameblock::kScriptLine)), "WAIT 5");
        const std::unique_ptr<CGameData> saved = NewRun();

        ASSERT_TRUE(LoadFiles({{"main.txt", c.text}}));
        const Places places = engine_->FindSavedPlaces(*saved);
        EXPECT_EQ(places.outcome, c.outcome);
        EXPECT_EQ(places.label, c.label);
        if (places.outcome != Places::kFound) continue;
        EXPECT_EQ(LineAt(*engine_, places.reading), "WAIT 5");
        ASSERT_EQ(places.returns.size(), 2u);
        EXPECT_EQ(places.returns[0].which, 0);
        EXPECT_EQ(LineAt(*engine_, places.returns[0].resume), "B = 2");
        EXPECT_EQ(places.returns[1].which, 1);
        EXPECT_EQ(LineAt(*engine_, places.returns[1].resume), "FOR I = 1 TO 3");

        engine_->TakeSavedPlaces(places);
        EXPECT_EQ(engine_->token(), 4360) << "continues at the WAIT";
        EXPECT_EQ(LineAt(*engine_, TruncateToInt32(engine_->LookUpSymbol("GS:1")->value)), "B = 2");
        EXPECT_EQ(LineAt(*engine_, TruncateToInt32(engine_->LookUpSymbol("FS:1")->value)), "FOR I = 1 TO 3");
    }
}

// What the record cannot find in an edited scenario is refused as before: a slot with no anchors
// (a file name too long to leave the field's tail free, which then keeps the whole name as it
// always did), a return point deeper than the anchors the field holds, and a place or a return
// point whose anchor describes another line than the record's own.
TEST_F(Position, PlacesWithoutTheirAnchorsAreNotFoundInAnEditedScenario) {
    const std::string v1 = "A = 1\r\nLABEL SUB\r\nGOSUB SUB\r\nWAIT 5\r\n";
    const std::string v2 = "# edited\r\n" + v1;
    const std::string longName = std::string(120, 'd') + "/" + std::string(120, 'e') + "/" + "main.txt";
    struct Case {
        const char* what;
        std::string name;
        int depth;
        double changedValue;  // when not 0: the GOSUB entry at depth 1 after the save
        int32_t changedLine;  // when not 0: the record's line after the save
        CAdvScript::SavedPlaces::Outcome outcome;
    } cases[] = {
        {"a short name, three levels", "main.txt", 3, 0, 0, CAdvScript::SavedPlaces::kFound},
        {"a name too long for the anchors", longName, 1, 0, 0, CAdvScript::SavedPlaces::kNoAnchors},
        {"more levels than the anchors hold", "main.txt", 40, 0, 0, CAdvScript::SavedPlaces::kNoAnchors},
        {"a return point changed after the save", "main.txt", 1, 3, 0, CAdvScript::SavedPlaces::kNoAnchors},
        {"the place changed after the save", "main.txt", 1, 0, 3, CAdvScript::SavedPlaces::kNoAnchors},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(LoadFiles({{c.name, v1}}));
        engine_->SetStackDepth(0, c.depth);
        for (int d = 1; d <= c.depth; ++d) engine_->StackEntry("GS:", d)->value = 5;  // the WAIT
        ScanTo(4360);
        engine_->StorePosition();
        EXPECT_EQ(StoredFile(), Path(c.name)) << "the whole name, as before";
        if (c.changedValue != 0) engine_->StackEntry("GS:", 1)->value = c.changedValue;
        if (c.changedLine != 0) g_GameData->SetInt(gameblock::kScriptLine, c.changedLine);
        const std::unique_ptr<CGameData> saved = NewRun();
        ASSERT_TRUE(LoadFiles({{c.name, v2}}));
        EXPECT_EQ(engine_->FindSavedPlaces(*saved).outcome, c.outcome);
        NewRun();
    }
}

}  // namespace
}  // namespace advtest
