// The item shop of the life-simulation scenes: item cards composed off screen (the kind's frame,
// name, price, description and marker icons, with a sold-out or not-usable mark) and the
// full-screen window that lists six of them a page to buy, sell or use. The window only shows,
// pages and reports: a pick goes to the scenario as "_ITEM", "_PRICE" and "_ITEMNO", and the
// scenario pays, gives or removes items itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "adv/script/screen_seams.h"
#include "core/input/input.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "media/button/plain_button.h"
#include "media/figure/figure.h"
#include "media/sound/sound.h"
#include "media/surface.h"

// The window's modes.
enum ShopMode : int32_t { kShopUse = 0, kShopBuy = 1, kShopSell = 2 };

// The highest price a card shows and reports.
constexpr int32_t kItemPriceCap = 999999999;

// The sold-out flag of the key's entry in the shop status table (false without an entry).
bool IsItemSoldOut(int32_t key);
// The decimal text with a "-" before a negative value and a "," between groups of three digits
// (1234567 gives "1,234,567"; the whole int32 range, INT32_MIN included).
std::string FormatWithCommas(int32_t value);
// The number of non-zero entries of the owned-item list.
int CountOwnedItems();
// The price a card of the row shows in the mode: buy and use, the row's price times the key's
// price factor, truncated toward zero; sell, half the row's price without the factor. Held to
// 0 .. kItemPriceCap (in double, before any conversion).
int32_t ItemCardPrice(const CGameData::Item& row, int32_t mode);
// Whether a card of the row can be picked in the mode: not when sold out (buy and sell), not
// when its kind is not 0 (use).
bool ItemCardEnabled(const CGameData::Item& row, int32_t mode);
// The frame picture of a kind, under "Parts\item\".
const char* ItemFramePicture(int32_t kind);

// One item card, composed once into an off-screen picture with alpha. Built on the stack.
class CADVItem {
public:
    // Row `row` of the current record's item table; a row outside the table composes the card of
    // an empty row.
    CADVItem(int row, int32_t mode);
    // The card of a given row (an owned key with no row of its own).
    CADVItem(const CGameData::Item& row, int32_t mode);
    virtual ~CADVItem() = default;
    CADVItem(const CADVItem&) = delete;
    CADVItem& operator=(const CADVItem&) = delete;

    // Draws the text onto the card (face "Rounded-X Mgen+ 2c medium"; a size outside 1 .. 255
    // keeps the text's own), with its shadow.
    void PasteText(int x, int y, int size, uint32_t color, uint32_t shadowColor, const std::string& text);
    // Loads the picture and draws it onto the card at (x, y).
    void PastePicture(int x, int y, const std::string& file);

    CSurface card;
    CSurface frame;
    CGameData::Item item;
    int32_t price = 0;
    bool enabled = true;

private:
    void Compose(int32_t mode);
};

class CShopWindow : public Task, public IShopWindow {
public:
    static constexpr int32_t kKind = 61;
    static constexpr float kPriority = 3190.0f;
    static constexpr int32_t kSlideFrames = 33;
    static constexpr int kCardSlots = 10;
    enum State : int32_t { kOpening = 0, kClosing = 1 };

    CShopWindow();
    ~CShopWindow() override;

    void OpenShop() override;
    void OpenItems() override;
    void OpenItems2() override;
    void Start();
    void Finish();
    void BuildPage();
    void Update() override;
    void Draw() override;

    int32_t t = 0;
    CSurface background;
    bool active = false;
    int32_t state = kClosing;
    int32_t x = 0, y = 0;
    int32_t cardsPerPage = 6;
    std::array<CPlainButton, kCardSlots> cards;
    int32_t cardStepX = 510, rowStep = 170, firstCardX = 170, firstCardY = 150;
    int32_t page = 0, lastPage = 0, mode = kShopBuy;
    CPlainButton backButton, leftButton, rightButton;
    CFigure pageFigure, lastPageFigure;
    // Per card: the item table row it shows (-1 for an owned key the table lacks), the key, and
    // the number a pick reports (buy: its place, page x 6 + card - 1; sell and use: the index of
    // its entry in the owned-item list, which the scenario's item removal takes).
    std::array<int32_t, 6> cardRows{};
    std::array<int32_t, 6> cardKeys{};
    std::array<int32_t, 6> cardNumbers{};
    int32_t pickKey = 0, pickNumber = 0, pickPrice = 0;
    CSystemSound openSound, closeSound, soldOutSound;
    bool keepWindow = false;
    // Keyboard and pads: a focus on one card of the page (at first the first), moved through the
    // cards by left and right and kept in place when the page turns. It is shown (the card lifted
    // as if pointed at) while the player is on the keys (CKeyFocus): the press that shows it acts
    // on nothing, the mouse moving or clicking hides it; while shown, only its card answers, so
    // decide picks it. A window that is leaving has no focus.
    int focus = 0;
    bool focusShown = false;

private:
    void Open(const char* picture, int32_t newMode, int32_t newPage, int32_t listed);
    void TurnPage(int32_t by);
    void Pick(int k);
    void SuspendChoice(bool suspend);
    // True when this update's presses only showed the focus.
    bool Steer();
    CKeyFocus keyFocus_;
    // What this window took from others and gives back when it goes: the interpreter's run flag
    // and the choice buttons' suspension.
    bool stoppedInterpreter_ = false;
    TaskHandle suspendedChoice_;
};
