// The reading position a save stores (scenario file and line in it) and where a load continues:
// a waiting message paragraph comes back whole from its first line, a position on a file's last
// line belongs to that file, and a stored file this scenario does not have leaves the position.
#include <string>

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
};

TEST_F(Position, AWaitingMessageParagraphIsShownAgainWholeAfterALoad) {
    struct Case {
        const char* what;
        std::string first, second;  // the paragraph is in the second file
        const char* page;
    } cases[] = {
        {"one line", "A = 1\r\n", "B = 1\r\nあいう\r\n\r\nC = 1\r\n", "あいう"},
        {"three lines", "A = 1\r\nB = 2\r\n", "B = 1\r\nあいう\r\nえお\r\nかき\r\n\r\nC = 1\r\n", "あいう\nえお\nかき"},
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

}  // namespace
}  // namespace advtest
