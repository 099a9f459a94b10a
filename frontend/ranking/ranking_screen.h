// The ranking screen: 18 boards (the local and the online records of normal and EX mode, the
// online ones also by difficulty and by player type), up to 100 rows shown ten at a time with a
// keyboard cursor and mouse hover. Choosing a row loads that record's replay, a stage dialog asks
// which stage of the run to watch, and after a fade to black the stage plays back under a header
// row. Cancel leads back to the title. An online board and a downloaded replay are fetched off
// the game thread: the screen keeps drawing with a loading mark, cancel leaves at once, and a
// refused board or replay says so in one line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/task/task.h"
#include "frontend/ranking/ranking_client.h"
#include "media/figure/sprite_figure.h"
#include "media/sprite.h"
#include "media/surface.h"
#include "media/text/text.h"

namespace tolvimar {

// One board: its picture, the client's mode and the list it shows.
struct RankingBoard {
    enum List { kLocal, kAll, kByKey, kByKeyExact };
    const char* picture;
    bool ex;
    List list;
    const char* key;
};
constexpr int kRankingBoardCount = 18;
extern const RankingBoard kRankingBoards[kRankingBoardCount];

// Switches the client to the board's mode and loads its list (over HTTP for online boards).
void LoadRankingBoard(CRankingClient& client, int board);
// The bar picture of a row: by the player type of field 5, the difficulty text of field 4
// ("EASY", "HARD", other) and whether the row is rank 1.
std::string RankingBarPicture(const CRankingEntry& entry, int rank);
// The machine name as shown: every "Intel(R)", "(TM)" and blank removed.
std::string ShownMachineName(std::string machine);
// The text cut to at most `columns` columns (a single-byte character one, a double-byte one two,
// never split), ".." ending a text that was cut.
std::string ClippedToColumns(const std::string& text, int columns);

// A row of the board.
class CRankingSub : public Task {
public:
    static constexpr int32_t kTaskKind = 35;
    static constexpr float kTaskPriority = 2200.0f;

    CRankingSub(float x, float y, CSurface* bar, CSurface* barOver, CSprite* rankDigits, int rank,
                uint64_t score, CSurface* replay, CSurface* replayOver, const std::string& name,
                const std::string& machine);
    void Update() override;
    void Draw() override;

    // The mouse strictly inside the bar rectangle.
    bool MouseInside() const;

    // The columns of a row, relative to its bar: the rank ends at kRankRight, the score (right
    // aligned) stands between kScoreLeft and kScoreRight, shrunk to fit when it is too wide; the
    // name and machine texts run from kTextLeft and are cut before the replay button.
    static constexpr float kRankRight = 112.0f, kScoreLeft = 130.0f, kScoreRight = 390.0f;
    static constexpr float kTextLeft = 450.0f, kReplayLeft = 810.0f;
    static constexpr int kNameColumns = 44, kMachineColumns = 72;  // at 8 and 5 pixels a column
    // The width the score's digits take.
    float ScoreWidth() const;

    int32_t frame = 0;
    float x, y;
    float vx = 0.0f, vy = 0.0f;
    CSurface* bar;  // shared with the screen
    int32_t width = 0, height = 0;
    CSurface* replay;
    CSurface* replayOver;
    CSurface* barOver;
    uint64_t score;
    CSpriteFigure scoreFigure, rankFigure;
    CText nameText, machineText;
    uint8_t hitTestable = 1;
    uint8_t hovered = 0;
    uint8_t selected = 0;
    uint8_t visible = 1;
    float alpha = 0.0f;
    float highlight = 0.0f;
};

// The header row above a replayed stage; deleted with the stage's tasks.
class CRankingSub2 : public Task {
public:
    static constexpr int32_t kTaskKind = 35;
    static constexpr float kTaskPriority = 2200.0f;
    static constexpr float kX = 64.0f, kY = 24.0f;

    CRankingSub2(int rank, uint64_t score, const std::string& barPicture, const std::string& name);
    void Update() override;
    void Draw() override;

    int32_t frame = 0;
    float x = kX, y = kY;
    float vx = 0.0f, vy = 0.0f;
    CSurface bar;
    CSprite rankDigits;
    uint64_t score;
    CSpriteFigure scoreFigure, rankFigure;
    CText nameText;
    float alpha = 0.0f;
};

class CRanking;

// The screen's one line (the loading mark, a refused board or replay), drawn above the rows so
// that no row covers it.
class CRankingNotice : public Task {
public:
    static constexpr float kTaskPriority = 2300.0f;

    explicit CRankingNotice(CRanking& screen);
    void Update() override {}
    void Draw() override;

    TaskHandle owner;
};

class CRanking : public Task {
public:
    static constexpr int32_t kTaskKind = 35;
    static constexpr float kTaskPriority = 2200.0f;
    static constexpr int kMaxRows = CRankingClient::kMaxEntries;
    static constexpr int kWindowRows = 10;
    static constexpr float kRowStep = 35.0f;
    static constexpr int kStageButtons = 9;

    CRanking();
    ~CRanking() override;
    void Update() override;
    void Draw() override;
    // The loading mark or a refusal's line, if any (CRankingNotice draws it above the rows).
    void DrawNotice();

    // A row for entry `entry` of the client with rank `rank` at (x, y).
    CRankingSub* CreateRow(int rank, int entry, float x, float y);
    std::string GetBarPictureName(int entry, int rank) const;
    void OpenStageDialog();

    // The rows of the client's list at their places; the row count.
    void CreateRows();
    void DeleteRows();
    CRankingSub* Row(int i) const { return rows[static_cast<size_t>(i)].As<CRankingSub>(); }

    int32_t frame = 0;
    std::array<TaskHandle, kMaxRows> rows{};
    CRankingClient client;
    std::array<CSurface, 24> barPictures;
    CSurface barOver, window, replayPicture, replayOver;
    std::array<CSurface, kRankingBoardCount> boardPictures;
    CSprite rankDigits, topBar;
    CSurface arrowLeft, arrowRight;
    float originX = 23.0f, originY = 113.0f;
    uint8_t leaving = 0, done = 0, fadingToReplay = 0, replayRequested = 0;
    TaskHandle stage;
    int32_t selectedEntry = 0;
    int32_t cursor = 0;  // 1-based row number; 0 none
    int32_t rowCount = 0;
    int32_t firstRow = 0;
    float scroll = 0.0f;
    TaskHandle information;
    int32_t board = 0, shownBoard = 0;
    TaskHandle stageDialog;
    // Drawn over the board while its answer or a replay is awaited, and when the server refused
    // the board or a replay could not be loaded.
    CText loadingText, refusedText, replayRefusedText;
    TaskHandle notice;
    uint8_t replayRefused = 0;
    static constexpr float kNoticeX = 330.0f, kNoticeY = 300.0f;

private:
    void StartReplay();
    // Takes a downloaded replay in: the stage dialog opens (true), or the refusal is said.
    bool TakeReplay();
    CSurface* BarPicture(const CRankingEntry& entry, int rank);
};

// Every picture and sprite profile the screen and its stage dialog load (for sample data sets).
std::vector<std::string> RankingScreenFiles();

// Opens a ranking screen (the title's and the stages' way in).
void OpenRankingScreen();

}  // namespace tolvimar
