/*
 * Shows the ranking screen: one of 18 boards (local or net, normal or EX, all or filtered by
 * difficulty or player type) as rows the player scrolls with up and down, switches with left and
 * right, and picks to watch a replay. The board comes from a background CRankingClient. Update
 * polls it each frame and builds CRankingSub rows once it arrives, and meanwhile skips all choices
 * while CRankingNotice shows a blinking LOADING text. Picking a row loads its replay and opens a
 * stage dialog. Once that dialog closes, Update fades to black and StartReplay sets the player
 * type, difficulty and mode, leaves a CRankingSub2 of the chosen row, starts the stage and deletes
 * the screen. Cancel instead fades out to the title.
 */
#include "frontend/ranking/ranking_screen.h"

#include <algorithm>
#include <cstdint>

#include "core/app/cmain.h"
#include "core/input/input.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "core/util/fastmath.h"
#include "core/util/sjis.h"
#include "core/util/text.h"
#include "frontend/common/screen_helpers.h"
#include "media/sound/sound_objects.h"
#include "platform/plat.h"
#include "shooting/graphic_dialog.h"
#include "shooting/hud/banners.h"
#include "shooting/scenery/backgrounds.h"
#include "shooting/stage.h"
#include "shooting/stage_seams.h"
#include "shooting/world.h"

namespace tolvimar {

namespace {

constexpr float kFadeSpeed = 0.02f;
constexpr int32_t kInformationKind = 34;
// Multiplies the scroll offset each frame, so a one-row jump of kRowStep shrinks to about 16% of
// its size after 10 frames (0.833333^10 ≈ 0.16).
constexpr float kScrollDecay = 0.833333f;

// Indexed by RankingPlayerType (0 to 3) to build the bar picture names.
constexpr const char* kTypeStems[4] = {"tolv", "pelz", "qsra", "dark"};
constexpr const char* kBarOverPicture = "System\\Ranking\\bar_over.png";
constexpr const char* kWindowPicture = "System\\Ranking\\window.png";
constexpr const char* kReplayPicture = "System\\Ranking\\replay.png";
constexpr const char* kReplayOverPicture = "System\\Ranking\\replay_over.png";
constexpr const char* kRankDigits = "System\\Ranking\\rank_no\\rank_no.ssf";
constexpr const char* kTopBar = "System\\Ranking\\bar\\bar.ssf";
constexpr const char* kArrowLeft = "system\\ranking\\SELECT_CUR_LEFT.PNG";
constexpr const char* kArrowRight = "system\\ranking\\SELECT_CUR_RIGHT.PNG";
constexpr const char* kInformationPicture = "System\\Ranking\\menu_01.png";
constexpr const char* kDialogPicture = "System\\Ranking\\DIALOG_R_MAIN.PNG";
constexpr const char* kDialogButtonFolder = "System\\Ranking\\Dialog\\";

struct StageButton {
    const char* name;
    int x, y;
};
// Button i is stage i+1. Its name picks the dialog pictures, and x and y place it in the dialog.
constexpr StageButton kStageButtonTable[CRanking::kStageButtons] = {
    {"ST01", 80, 190},  {"ST02", 180, 190}, {"ST03", 280, 190}, {"ST04", 80, 250},  {"ST05", 180, 250},
    {"ST06", 280, 250}, {"ST07", 80, 310},  {"STEX", 180, 310}, {"STHL", 280, 310},
};

// The variant of the bar table: 0 other, 1 "EASY", 2 "HARD", plus 3 for rank 1.
int BarVariant(const CRankingEntry& entry, int rank) {
    const std::string& difficulty = entry.Field(4);
    const int v = difficulty == "EASY" ? 1 : difficulty == "HARD" ? 2 : 0;
    return v + (rank == 1 ? 3 : 0);
}

// Type 1 with variant 5 gives "System\\Ranking\\bar_pelz_no1_hard.png". Type*6+variant is also the
// index into CRanking::barPictures.
std::string BarPictureName(int type, int variant) {
    static constexpr const char* kSuffix[6] = {"", "_easy", "_hard", "_no1", "_no1_easy", "_no1_hard"};
    return std::string("System\\Ranking\\bar_") + kTypeStems[type] + kSuffix[variant] + ".png";
}

// A figure that shows its number at once.
void ShowNumber(CSpriteFigure& figure, CSprite* digits, uint64_t value, float scale, float firstScale) {
    figure.sprite = digits;
    figure.digitWidth = 16;
    figure.scale = scale;
    figure.firstDigitScaled = firstScale != scale;
    figure.firstDigitScale = firstScale;
    // The figure's value is clamped to INT64_MAX to fit SetValue's signed type. The text keeps the
    // full unsigned decimal, and ScoreWidth counts its digits.
    figure.SetValue(static_cast<int64_t>(std::min<uint64_t>(value, INT64_MAX)));
    figure.text = std::to_string(value);
    figure.remainder = 0.0f;
}

void SetUpText(CText& text, int size, bool edge, const std::string& value) {
    text.SetFontSize(size);
    text.edge = edge ? 1 : 0;
    text.edgeColor = 0;
    text.ApplyFont();
    text.SetText(value);
}

// The comparisons are strict, so a mouse exactly on an edge counts as outside.
bool MouseStrictlyInside(float x, float y, int width, int height) {
    if (!g_Main) return false;
    const float mx = static_cast<float>(g_Main->input.mouseX), my = static_cast<float>(g_Main->input.mouseY);
    return x < mx && mx < x + width && y < my && my < y + height;
}

}  // namespace

// The index is the board number, and Update cycles through all 18. Boards 0 and 1 are the local
// lists; Update's `board <= 1` test relies on this order.
const RankingBoard kRankingBoards[kRankingBoardCount] = {
    {"System\\Ranking\\select_ex_local_all.png", true, RankingBoard::kLocal, ""},
    {"System\\Ranking\\select_local_all.png", false, RankingBoard::kLocal, ""},
    {"System\\Ranking\\select_ex_net_all.png", true, RankingBoard::kAll, ""},
    {"System\\Ranking\\select_ex_net_easy.png", true, RankingBoard::kByKeyExact, "EASY"},
    {"System\\Ranking\\select_ex_net_normal.png", true, RankingBoard::kByKeyExact, "NORMAL"},
    {"System\\Ranking\\select_ex_net_hard.png", true, RankingBoard::kByKeyExact, "HARD"},
    {"System\\Ranking\\select_ex_net_tolv.png", true, RankingBoard::kByKey, "TOLVIMAR"},
    {"System\\Ranking\\select_ex_net_pelz.png", true, RankingBoard::kByKey, "PELZORIN"},
    {"System\\Ranking\\select_ex_net_qsra.png", true, RankingBoard::kByKey, "QUESSRA"},
    {"System\\Ranking\\select_ex_net_dark.png", true, RankingBoard::kByKey, "DARKTOLVIMAR"},
    {"System\\Ranking\\select_net_all.png", false, RankingBoard::kAll, ""},
    {"System\\Ranking\\select_net_easy.png", false, RankingBoard::kByKeyExact, "EASY"},
    {"System\\Ranking\\select_net_normal.png", false, RankingBoard::kByKeyExact, "NORMAL"},
    {"System\\Ranking\\select_net_hard.png", false, RankingBoard::kByKeyExact, "HARD"},
    {"System\\Ranking\\select_net_tolv.png", false, RankingBoard::kByKey, "TOLVIMAR"},
    {"System\\Ranking\\select_net_pelz.png", false, RankingBoard::kByKey, "PELZORIN"},
    {"System\\Ranking\\select_net_qsra.png", false, RankingBoard::kByKey, "QUESSRA"},
    {"System\\Ranking\\select_net_dark.png", false, RankingBoard::kByKey, "DARKTOLVIMAR"},
};

void LoadRankingBoard(CRankingClient& client, int board) {
    // An out-of-range board number is ignored.
    if (board < 0 || board >= kRankingBoardCount) return;
    const RankingBoard& b = kRankingBoards[board];
    // The mode is set first because the client's URLs and LoadLocal's filter both depend on it.
    b.ex ? client.SetExMode() : client.SetNormalMode();
    switch (b.list) {
        case RankingBoard::kLocal:
            client.LoadLocal();
            break;
        case RankingBoard::kAll:
            client.RequestAll();
            break;
        case RankingBoard::kByKey:
            client.RequestByKey(b.key);
            break;
        case RankingBoard::kByKeyExact:
            client.RequestByKeyExact(b.key);
            break;
    }
}

std::string RankingBarPicture(const CRankingEntry& entry, int rank) {
    return BarPictureName(RankingPlayerType(entry.Field(5)), BarVariant(entry, rank));
}

// Removes the substrings "Intel(R)" and "(TM)" and the spaces from the machine text before
// ClippedToColumns shortens it for its column.
std::string ShownMachineName(std::string machine) {
    ReplaceString(machine, "Intel(R)", "", true);
    ReplaceString(machine, "(TM)", "", true);
    ReplaceString(machine, " ", "", true);
    return machine;
}

std::string ClippedToColumns(const std::string& text, int columns) {
    // The bytes that fit in `limit` columns, whole characters only.
    auto fitting = [&text](int limit) {
        size_t at = 0;
        for (int used = 0; at < text.size();) {
            const size_t width = SjisCharLen(text, at);
            if (used + static_cast<int>(width) > limit) break;
            used += static_cast<int>(width);
            at += width;
        }
        return at;
    };
    if (fitting(columns) >= text.size()) return text;
    // Room is kept for "..". With 10 columns and a 12-byte single-byte text, 8 bytes are kept and
    // ".." added. With fewer than 2 columns only ".." remains.
    return text.substr(0, fitting(std::max(columns - 2, 0))) + "..";
}

// ---- rows ----

CRankingSub::CRankingSub(float px, float py, CSurface* barPicture, CSurface* barHighlight,
                         CSprite* rankDigits, int rank, uint64_t value, CSurface* replayPicture,
                         CSurface* replayHighlight, const std::string& name, const std::string& machine)
    : x(px),
      y(py),
      bar(barPicture),
      replay(replayPicture),
      replayOver(replayHighlight),
      barOver(barHighlight),
      score(value) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    // The hit box takes the bar picture's size only when the picture loaded; otherwise width and
    // height keep their defaults.
    if (bar && bar->loaded) {
        width = bar->width;
        height = bar->height;
    }
    const bool first = rank == 1;
    // Rank 1 is drawn at scale 1.5 with a first digit at 2.0. Other ranks are drawn at 1.0 with a
    // first digit at 1.3.
    ShowNumber(scoreFigure, WorldSpriteOrNull(WorldSprite::kScoreDigits), score, first ? 1.5f : 1.0f,
               first ? 2.0f : 1.3f);
    ShowNumber(rankFigure, rankDigits, static_cast<uint64_t>(rank), first ? 1.5f : 1.0f, first ? 1.5f : 1.0f);
    // The widest score (20 digits) shrinks into its column instead of running into the rank's.
    const float fit = (kScoreRight - kScoreLeft) / ScoreWidth();
    // A 20-digit score at scale 1.0 with its first digit at 1.3 is 16*(19+1.3) = 324.8 wide. Both
    // scales shrink by the column width divided by that.
    if (fit < 1.0f) {
        scoreFigure.scale *= fit;
        scoreFigure.firstDigitScale *= fit;
    }
    SetUpText(nameText, 16, true, ClippedToColumns(name, kNameColumns));
    SetUpText(machineText, 10, true, ClippedToColumns(ShownMachineName(machine), kMachineColumns));
}

// digitWidth times (the remaining digits at scale plus the first digit at its own scale).
float CRankingSub::ScoreWidth() const {
    const float digits = static_cast<float>(scoreFigure.text.size());
    const float first = scoreFigure.firstDigitScaled ? scoreFigure.firstDigitScale : scoreFigure.scale;
    return static_cast<float>(scoreFigure.digitWidth) * (scoreFigure.scale * (digits - 1.0f) + first);
}

bool CRankingSub::MouseInside() const {
    return MouseStrictlyInside(x, y, width, height);
}

void CRankingSub::Update() {
    ++frame;
    // Hit-tested by mouse only when hitTestable is set; a row chosen with the keyboard (selected)
    // counts as hovered too.
    hovered = ((hitTestable && MouseInside()) || selected) ? 1 : 0;
    // Fades in by 0.05 a frame, reaching full after 20 frames.
    if (alpha < 1.0f) alpha += 0.05f;
    x += vx;
    y += vy;
}

void CRankingSub::Draw() {
    if (!visible) return;
    const float a = std::clamp(alpha, 0.0f, 1.0f);
    if (bar && bar->loaded) bar->Draw(x, y, a, 0);
    machineText.Draw(x + kTextLeft, y + 18.0f, a);
    nameText.Draw(x + kTextLeft, y + 2.0f, a);
    // The highlight is held at full while hovered or selected and falls 0.05 a frame afterwards,
    // so the over picture fades out over 20 frames.
    if (hovered || selected) highlight = 1.0f;
    if (barOver && barOver->loaded) barOver->Draw(x, y - 5.0f, std::clamp(highlight, 0.0f, 1.0f), 0);
    if (highlight > 0.0f) highlight -= 0.05f;
    scoreFigure.Draw(static_cast<int>(x + kScoreRight), static_cast<int>(y + 16.0f));
    rankFigure.Draw(static_cast<int>(x + kRankRight), static_cast<int>(y + 14.0f));
    if (replay && replay->loaded) replay->Draw(x + kReplayLeft, y, a, 0);
    // The replay highlight's alpha pulses with the row's frame count while it is hovered or
    // selected.
    if ((hovered || selected) && replayOver && replayOver->loaded)
        replayOver->Draw(x + kReplayLeft, y, (FastSin(0.1f * static_cast<float>(frame)) + 1.0f) * 0.5f, 0);
}

// Kept on screen during the replay after CRanking is deleted. It therefore loads its own bar and
// rank digits, while CRankingSub points at the screen's pictures.
CRankingSub2::CRankingSub2(int rank, uint64_t value, const std::string& barPicture, const std::string& name)
    : score(value) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    bar.Load(false, false, true, barPicture);
    rankDigits.Load(true, false, false, false, kRankDigits);
    const bool first = rank == 1;
    ShowNumber(scoreFigure, WorldSpriteOrNull(WorldSprite::kScoreDigits), score, first ? 1.5f : 1.0f,
               first ? 2.0f : 1.3f);
    ShowNumber(rankFigure, &rankDigits, static_cast<uint64_t>(rank), first ? 1.5f : 1.0f,
               first ? 1.5f : 1.0f);
    SetUpText(nameText, 16, false, name);
}

void CRankingSub2::Update() {
    ++frame;
    if (alpha < 1.0f) alpha += 0.05f;
    x += vx;
    y += vy;
}

void CRankingSub2::Draw() {
    const float a = std::clamp(alpha, 0.0f, 1.0f);
    if (bar.loaded) bar.Draw(x, y, a, 0);
    nameText.Draw(x + 450.0f, y + 6.0f, a);
    scoreFigure.Draw(static_cast<int>(x + 390.0f), static_cast<int>(y + 16.0f));
    rankFigure.Draw(static_cast<int>(x + 112.0f), static_cast<int>(y + 14.0f));
}

// ---- the screen ----

CRankingNotice::CRankingNotice(CRanking& screen) : owner(screen.Handle()) {
    // Shares the screen's kind, so KillOthersOfKind(kTaskKind) in Update and StartReplay removes
    // it as well.
    kind = CRanking::kTaskKind;
    SetPriority(kTaskPriority);
}

void CRankingNotice::Draw() {
    // Draws only while the owner handle still resolves to a CRanking.
    if (auto* screen = owner.As<CRanking>()) screen->DrawNotice();
}

CRanking::CRanking() {
    SetLoading(true);
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    // Loads all 24 bars (4 types × 6 variants) at index type*6+variant, the index BarPicture
    // reads.
    for (int type = 0; type < 4; ++type)
        for (int v = 0; v < 6; ++v)
            barPictures[static_cast<size_t>(type * 6 + v)].Load(false, false, true, BarPictureName(type, v));
    barOver.Load(false, false, true, kBarOverPicture);
    window.Load(false, false, true, kWindowPicture);
    rankDigits.Load(true, false, false, false, kRankDigits);
    topBar.Load(true, false, false, false, kTopBar);
    replayPicture.Load(false, false, true, kReplayPicture);
    replayOver.Load(false, false, true, kReplayOverPicture);
    for (int b = 0; b < kRankingBoardCount; ++b)
        boardPictures[static_cast<size_t>(b)].Load(false, false, true, kRankingBoards[b].picture);
    if (auto* panel = new CInformation(kInformationPicture, 535.0f)) information = panel->Handle();

    // The screen opens on board 0, the EX-mode local records: its list is loaded in EX mode.
    client.SetBackground(true);
    // In the front-end's language (its screens are English).
    SetUpText(loadingText, 20, true, "LOADING...");
    SetUpText(refusedText, 20, true, "The ranking server could not be read.");
    SetUpText(replayRefusedText, 20, true, "This replay could not be loaded.");
    if (auto* notice = new CRankingNotice(*this)) this->notice = notice->Handle();
    // Board 0 is a local list, which LoadLocal reads at once, so CreateRows finds the rows already
    // there.
    LoadRankingBoard(client, 0);
    CreateRows();
    if (g_Main) {
        // Starts at -1, the value Update waits for after FadeToBlack, and fades toward 0.
        g_Main->fadeValue = -1.0f;
        g_Main->fadeTarget = 0.0f;
        g_Main->fadeSpeed = kFadeSpeed;
    }
    if (CSoundObjects* s = MainSounds()) s->bgm.Play("bgm\\menu2.ogg", true, 0);
    new CMenuBack();
    arrowLeft.Load(false, false, true, kArrowLeft);
    arrowRight.Load(false, false, true, kArrowRight);
    // The replay streams of an earlier choice are freed.
    if (g_Main) g_Main->input.ResetReplays();
    SetLoading(false);
}

CRanking::~CRanking() {
    // The notice and the information band are separate tasks the screen created, so they go with
    // it.
    delete notice.Get();
    KillTasksOfKind(kInformationKind);
    KillTasksOfKind(CMenuBack::kTaskKind);
}

CSurface* CRanking::BarPicture(const CRankingEntry& entry, int rank) {
    // The same type*6+variant index the constructor loaded the bars into.
    return &barPictures[static_cast<size_t>(RankingPlayerType(entry.Field(5)) * 6 + BarVariant(entry, rank))];
}

std::string CRanking::GetBarPictureName(int entry, int rank) const {
    return RankingBarPicture(client.Entry(entry), rank);
}

CRankingSub* CRanking::CreateRow(int rank, int entry, float x, float y) {
    const CRankingEntry& e = client.Entry(entry);
    // Field 7 is shown as the name and field 8 as the machine.
    return new CRankingSub(x, y, BarPicture(e, rank), &barOver, &rankDigits, rank, e.score, &replayPicture,
                           &replayOver, e.Field(7), e.Field(8));
}

void CRanking::CreateRows() {
    // Builds one row per entry, at rank i+1, spaced kRowStep apart from the window's origin.
    rowCount = client.Count();
    for (int i = 0; i < rowCount; ++i) {
        CRankingSub* row =
            CreateRow(i + 1, i, originX + 55.0f, originY + 43.0f + kRowStep * static_cast<float>(i));
        rows[static_cast<size_t>(i)] = row ? row->Handle() : TaskHandle();
        // Only the first window of rows is shown before the first update places them.
        if (row && i >= kWindowRows) row->visible = 0;
    }
}

void CRanking::DeleteRows() {
    for (TaskHandle& h : rows) {
        // Every slot up to kMaxRows is cleared, so a shorter board leaves no old rows behind.
        delete h.Get();
        h = TaskHandle();
    }
}

void CRanking::OpenStageDialog() {
    PlayWorldSound(WorldSound::kClick);
    auto* dialog = new CGraphicDialog(kDialogPicture, 330.0f, 50.0f);
    if (!dialog) return;
    stageDialog = dialog->Handle();
    const int furthest = g_GlobalFlag ? g_GlobalFlag->GetFurthestStage() : 1;
    for (int i = 0; i < kStageButtons; ++i) {
        const int stage = i + 1;
        // Stage 1 always gets a button. The loop ends at the first stage beyond the furthest stage
        // reached; with furthest 3, only ST01 to ST03 appear.
        if (stage >= 2 && furthest < stage) break;
        const StageButton& b = kStageButtonTable[i];
        const std::string stem = std::string(kDialogButtonFolder) + b.name;
        // A button is enabled only when the loaded replay has runs for that stage; replays[stage]
        // is indexed by stage number.
        const bool recorded = g_Main && g_Main->input.replays[stage].RunCount() > 0;
        if (recorded) {
            dialog->AddButton(stem + ".PNG", stem + "_01.PNG", b.x, b.y, true);
        } else {
            dialog->AddButton(stem + "_00.PNG", stem + "_00.PNG", b.x, b.y, false);
        }
    }
    dialog->CenterButtons();
}

void CRanking::Update() {
    ++frame;
    if (!g_Main) return;
    CMain& m = *g_Main;
    CInput& in = m.input;

    // While the dialog is open only cancel is read. Cancel closes the dialog and drops the replay
    // request, so no fade starts.
    if (m.dialogOpen) {
        if (in.IsPushedCancel()) {
            if (auto* dialog = stageDialog.As<CGraphicDialog>()) dialog->Close();
            replayRequested = 0;
            stageDialog = TaskHandle();
        }
        return;
    }
    // The dialog has closed with a replay chosen, so the fade to black starts once.
    if (replayRequested && !fadingToReplay && !done) {
        fadingToReplay = 1;
        m.FadeToBlack(kFadeSpeed);
    }
    if (fadingToReplay) {
        // -1 is where FadeToBlack ends, so the replay starts only on a fully black screen.
        if (m.fadeValue == -1.0f) StartReplay();
        return;
    }
    if (done) return;

    if (!leaving && in.IsPushedCancel()) {
        PlayWorldSound(WorldSound::kCancel);
        leaving = 1;
        // Cancel stops the board or download still awaited, so nothing arrives after the screen is
        // gone.
        client.Cancel();  // a board still awaited is dropped
        m.FadeToBlack(kFadeSpeed);
    }
    if (leaving && m.fadeValue == -1.0f) {
        // Kills the other tasks of this kind, the notice among them, before the title is created
        // and the screen deletes itself.
        KillOthersOfKind(kTaskKind);
        if (g_StageSeams.createTitle) g_StageSeams.createTitle(true);
        delete this;
        return;
    }

    if (in.IsPushedLeft()) {
        // Left from board 0 wraps to board 17, and right from 17 wraps to 0.
        board = board - 1 < 0 ? kRankingBoardCount - 1 : board - 1;
    } else if (in.IsPushedRight()) {
        board = board + 1 >= kRankingBoardCount ? 0 : board + 1;
    }
    if (board != shownBoard) {
        shownBoard = board;
        cursor = 0;
        firstRow = 0;
        scroll = 0.0f;
        PlayWorldSound(WorldSound::kOver);
        DeleteRows();
        replayRefused = 0;
        LoadRankingBoard(client, board);
        // A local board is already loaded here, so its rows are built at once. A net board waits
        // for Poll below.
        if (!client.Loading()) CreateRows();
    }
    if (client.BoardLoading() && client.Poll()) CreateRows();
    if (client.ReplayLoading() && TakeReplay()) return;  // the stage dialog opened
    if (client.Loading()) return;                        // nothing to choose meanwhile

    // Takes the first row that is under the mouse or selected by the cursor.
    if (in.IsPushedDecide() || in.IsPushedP()) {
        for (int i = 0; i < kMaxRows; ++i) {
            CRankingSub* row = Row(i);
            if (!row) continue;
            if (!((row->visible && row->hitTestable && row->MouseInside()) || row->selected)) continue;
            selectedEntry = i;
            if (g_StageSeams.createClickBurst)
                g_StageSeams.createClickBurst(row->x, row->y, static_cast<float>(row->width),
                                              static_cast<float>(row->height));
            replayRefused = 0;
            // Boards 0 and 1 are local, so their replays are read from the user folder.
            if (board <= 1) {
                // A local replay is a file of bounded size: read at once.
                if (client.PlayLocalReplay(i)) {
                    OpenStageDialog();
                    replayRequested = 1;
                } else {
                    replayRefused = 1;
                }
            } else if (!client.RequestNetReplay(i)) {
                replayRefused = 1;
            } else {
                // In the background this usually finds the download still under way; later frames
                // take it in at the ReplayLoading check.
                TakeReplay();  // downloaded off the game thread: taken in by a later frame
            }
            break;
        }
    }

    // Mouse movement on both axes at once clears the keyboard cursor.
    if (in.mouseMoveX != 0 && in.mouseMoveY != 0) cursor = 0;

    // Rows firstRow to end-1 form the visible window. The others are hidden so they neither draw
    // nor take clicks.
    const int end = std::min(rowCount, firstRow + kWindowRows);
    if (rowCount > 0) {
        for (int i = 0; i < kMaxRows; ++i)
            if (CRankingSub* row = Row(i)) row->visible = 0;
        for (int i = firstRow; i < end; ++i) {
            CRankingSub* row = Row(i);
            if (!row) continue;
            row->visible = 1;
            row->x = originX + 55.0f;
            // The decaying scroll offset slides the rows from their old place into the new one.
            row->y = originY + 43.0f + kRowStep * static_cast<float>(i - firstRow) + scroll;
        }
    }

    // Acts only when the input word changes, so holding a direction moves one step.
    if (in.inputWord != in.prevInputWord) {
        if (in.inputWord & inputbit::kDown) {
            // cursor is 1-based and 0 means no row. Moving down advances the cursor to end, then
            // shifts the window by one row while rows remain.
            if (cursor < end) {
                ++cursor;
            } else if (end < rowCount) {
                ++firstRow;
                scroll = kRowStep;
            }
        } else if (in.inputWord & inputbit::kUp) {
            // Moving up stops the cursor at firstRow+1 and then shifts the window up. The cursor
            // is moved as well so it stays on the row it pointed at.
            if (cursor > firstRow + 1) {
                --cursor;
            } else if (firstRow > 0) {
                if (cursor == firstRow + 1) --cursor;
                --firstRow;
                scroll = -kRowStep;
            }
        }
    }

    for (int i = 0; i < kMaxRows; ++i)
        if (CRankingSub* row = Row(i)) row->selected = 0;
    // cursor 1 selects row 0.
    if (cursor >= 1)
        if (CRankingSub* row = Row(cursor - 1)) row->selected = 1;

    scroll *= kScrollDecay;
}

bool CRanking::TakeReplay() {
    // Returns true only when the replay loaded and the dialog opened. Loading or no replay returns
    // false, and Update then waits on client.Loading().
    switch (client.PollReplay()) {
        case CRankingClient::ReplayPoll::kLoaded:
            OpenStageDialog();
            replayRequested = 1;
            return true;
        case CRankingClient::ReplayPoll::kRefused:
            replayRefused = 1;
            return false;
        default:
            return false;
    }
}

void CRanking::StartReplay() {
    CMain& m = *g_Main;
    DeleteRows();
    delete information.Get();
    information = TaskHandle();
    KillTasksOfKind(CMenuBack::kTaskKind);
    done = 1;
    fadingToReplay = 0;

    const int choice = m.dialogResult;
    // Dialog results 0 to 8 give stages 1 to 9; any other result gives stage 1.
    const int stageNumber = (choice >= 0 && choice < kStageButtons) ? choice + 1 : 1;
    const CRankingEntry& e = client.Entry(selectedEntry);
    SetWorldPlayerType(RankingPlayerType(e.Field(5)));
    if (g_GameData) {
        // An unknown field-4 text leaves the EASY defaults (2 and 0.8) in place.
        int32_t difficulty = 2;
        float speed = 0.8f;
        RankingDifficulty(e.Field(4), difficulty, speed);
        g_GameData->SetDifficulty(difficulty);
        g_GameData->speedFactor = speed;
        // The record's field 10 decides EX mode.
        g_GameData->SetExMode(e.Field(10) == "EXMODE" ? 1 : 0);
    }
    KillOthersOfKind(kTaskKind);
    // The row is created before `delete this`, with its own pictures, so it outlives the screen.
    new CRankingSub2(selectedEntry + 1, e.score, GetBarPictureName(selectedEntry, selectedEntry + 1),
                     e.Field(7));
    if (auto* s = new CStage(stageNumber, true)) stage = s->Handle();
    delete this;
}

void CRanking::Draw() {
    if (done) return;
    topBar.DrawAt(frame, 0.0f, 8.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    CSurface& picture = boardPictures[static_cast<size_t>(shownBoard)];
    if (picture.loaded) picture.Draw(242.0f, 65.0f, 1.0f, 0);
    if (window.loaded) window.Draw(originX, originY, 1.0f, 0);
    // A 32-frame cycle: at mod 0 the arrows have alpha 1 and scale 64/48. At mod 31 they have
    // alpha 1/32 and scale 33/48, and each has drifted 31 pixels outward.
    const int mod = frame % 32;
    const float alpha = static_cast<float>(32 - mod) / 32.0f;
    const float scale = static_cast<float>(64 - mod) / 48.0f;
    if (arrowLeft.loaded)
        arrowLeft.DrawScaled(250.0f - static_cast<float>(mod), 88.0f, scale, scale, alpha, true);
    if (arrowRight.loaded)
        arrowRight.DrawScaled(770.0f + static_cast<float>(mod), 88.0f, scale, scale, alpha, true);
}

void CRanking::DrawNotice() {
    if (done) return;
    // Loading takes precedence over a refused replay, and a refused replay over a failed board.
    if (client.Loading()) {
        loadingText.Draw(kNoticeX, kNoticeY, frame % 40 < 30 ? 1.0f : 0.4f);
    } else if (replayRefused) {
        replayRefusedText.Draw(kNoticeX, kNoticeY, 1.0f);
    } else if (client.Failed()) {
        refusedText.Draw(kNoticeX, kNoticeY, 1.0f);
    }
}

std::vector<std::string> RankingScreenFiles() {
    std::vector<std::string> files;
    for (int type = 0; type < 4; ++type)
        for (int v = 0; v < 6; ++v) files.push_back(BarPictureName(type, v));
    for (const RankingBoard& b : kRankingBoards) files.push_back(b.picture);
    for (const char* name : {kBarOverPicture, kWindowPicture, kReplayPicture, kReplayOverPicture, kRankDigits,
                             kTopBar, kArrowLeft, kArrowRight, kInformationPicture, kDialogPicture})
        files.push_back(name);
    // All three pictures of each stage button are listed, since OpenStageDialog may use either the
    // recorded or the empty form.
    for (const StageButton& b : kStageButtonTable) {
        const std::string stem = std::string(kDialogButtonFolder) + b.name;
        for (const char* tail : {".PNG", "_01.PNG", "_00.PNG"}) files.push_back(stem + tail);
    }
    return files;
}

void OpenRankingScreen() {
    // The task is deleted by its own Update when it leaves or starts a replay.
    new CRanking();
}

namespace {

// Runs at static initialization and stores OpenRankingScreen in the stage seam.
struct Installer {
    Installer() { g_StageSeams.createRanking = OpenRankingScreen; }
};
const Installer g_installer;

}  // namespace

}  // namespace tolvimar

// Referenced by the link option of the layer so every program that links it keeps these seams.
extern "C" const int vg_frontend_installed = 1;
