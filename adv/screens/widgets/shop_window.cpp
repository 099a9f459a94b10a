/*
 * Composes item cards off screen and runs the full-screen shop window that pages through them in
 * three modes. OpenShop, OpenItems and OpenItems2 count the entries that can be listed and pass
 * them to Open, which sets the page range and calls Start. BuildPage then fills up to six card
 * buttons and records each card's table row, key and reported number. Each frame Update slides the
 * window, turns pages, moves the keyboard focus through Steer and hands a clicked card to Pick,
 * which either calls Finish or plays the sold-out sound. Finish writes the pick to the scenario
 * variables, and the last closing frame deletes the window.
 */
#include "adv/screens/widgets/shop_window.h"

#include <algorithm>
#include <cmath>

#include "adv/screens/adv_text.h"
#include "adv/screens/screen_hooks.h"
#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "media/button/button_ctrl.h"
#include "media/functions/media_functions.h"
#include "media/text/text.h"
#include "platform/gfx/image.h"
#include "platform/plat.h"

namespace {

constexpr const char* kFace = "Rounded-X Mgen+ 2c medium";
constexpr int kTextSize = 16;
// The sum of the steps of the 33-frame slide (33 x 34 / 2).
constexpr float kSlideSum = 561.0f;

const uint32_t kBlack = plat::MakeColor(0, 0, 0);
const uint32_t kNameShadow = plat::MakeColor(128, 128, 128);
const uint32_t kPriceShadow = plat::MakeColor(159, 156, 242);
const uint32_t kSellPrice = plat::MakeColor(0, 0, 128);

const char* const kCardHover = "Parts\\Item\\over.wav";
const char* const kCardClick = "Parts\\Item\\click.wav";
const char* const kButtonHover = "system\\Item\\over.wav";
const char* const kButtonClick = "system\\Item\\click.wav";

struct Marker {
    int32_t bit;
    int x;
    const char* picture;
};
constexpr Marker kMarkers[] = {
    {1, 100, "Parts\\item\\icon_mikan.png"},
    {2, 180, "Parts\\item\\icon_ichigo.png"},
    {4, 260, "Parts\\item\\icon_karin.png"},
};

// The shop status entry of a key: {key int, sold-out byte, factor float} from the record's table.
size_t FindStatusEntry(const CGameData& record, int32_t key, bool* found) {
    // Linear scan over the fixed-count table; the first entry with the key wins, so a duplicate
    // key later in the table is never seen.
    for (size_t i = 0; i < gameblock::kItemStateCount; ++i) {
        const size_t at = gameblock::kItemStates + i * gameblock::kItemStateSize;
        if (record.GetInt(at) == key) {
            *found = true;
            return at;
        }
    }
    *found = false;
    // 0 is also a real offset, so callers must read found before using the result.
    return 0;
}

int32_t TableRows(const CGameData& record) {
    // The count comes from the save and is clamped so that a negative or oversized value never
    // indexes past items; a count of -3 gives 0 rows.
    return std::clamp(record.itemCount, 0, CGameData::kItemCapacity);
}

// A buy-mode row: priced and not a kind that is only ever sold.
bool ForSale(const CGameData::Item& row) {
    return row.shopValue != 0 && row.kind != 4;
}

// The first row of the table with the key, or -1.
int32_t RowOfKey(const CGameData& record, int32_t key) {
    // Only the first of duplicate keys is found, and rows past the clamped count are never read.
    for (int32_t r = 0; r < TableRows(record); ++r)
        if (record.items[size_t(r)].number == key) return r;
    return -1;
}

// The slide offsets: in, decelerating from -h to 0; out, accelerating from 0 to -h.
int32_t OpeningOffset(int32_t t, int32_t h) {
    // (67 - t) x t is always even, because one factor is even for any integer t, so the halving is
    // exact. t = 0 gives offset -h, and t = 33 gives 561 steps and offset 0. With h = 600, t = 1
    // gives 33 steps and 33 x 600 / 561 - 600 ≈ -564.7, cut to -564.
    const int32_t steps = (67 - t) * t / 2;
    return static_cast<int32_t>(static_cast<float>(steps) * static_cast<float>(h) / kSlideSum -
                                static_cast<float>(h));
}
int32_t ClosingOffset(int32_t t, int32_t h) {
    // Steps grow 1, 3, 6, and so on, so the window starts slowly and speeds up; t = 33 gives 561
    // steps and -h, the hidden position that the closing check in Update waits for.
    const int32_t steps = t * (t + 1) / 2;
    return static_cast<int32_t>(-static_cast<float>(steps) * static_cast<float>(h) / kSlideSum);
}

// An off-screen picture with alpha of the given size, cleared to transparent.
void MakeScreen(CSurface& s, int w, int h) {
    s.Release();
    // A zero or negative width or height becomes 1.
    const int img = plat::CreateTarget(std::max(w, 1), std::max(h, 1), true);
    // When no target is made, the surface stays released and is not marked loaded here, which is
    // how Compose knows to skip drawing.
    if (img < 0) return;
    s.images[0] = img;
    s.width = std::max(w, 1);
    s.height = std::max(h, 1);
    s.loaded = true;
}

void SetScenarioVariables(int32_t key, int32_t number, int32_t price) {
    CAdvScript* engine = AdvEngine();
    if (!engine) return;
    engine->SetVariable("_ITEM", key);
    engine->SetVariable("_ITEMNO", number);
    engine->SetVariable("_PRICE", price);
}

}  // namespace

// ---------------------------------------------------------------- the item rules

bool IsItemSoldOut(int32_t key) {
    if (!g_GameData) return false;
    bool found = false;
    const size_t at = FindStatusEntry(*g_GameData, key, &found);
    // The sold-out flag is the byte at offset 4 of the entry, right after the key; a key with no
    // entry is never sold out.
    return found && g_GameData->block()[at + 4] != 0;
}

std::string FormatWithCommas(int32_t value) {
    // In 64 bits, so that the most negative value has a magnitude.
    const int64_t v = value;
    // Digits of the magnitude only; the sign was added separately.
    const std::string digits = std::to_string(v < 0 ? -v : v);
    std::string out = v < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before digit i when the digits after it number a multiple of three: for
        // 1000, i = 1 leaves 3 digits, giving "1,000".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

int CountOwnedItems() {
    if (!g_GameData) return 0;
    int n = 0;
    for (int i = 0; i < int(gameblock::kOwnedItemCount); ++i)
        if (g_GameData->GetOwnedItem(i) != 0) ++n;
    return n;
}

int32_t ItemCardPrice(const CGameData::Item& row, int32_t mode) {
    double price;
    if (mode == kShopSell) {
        // The halving is done in integers before the conversion, so 15 gives 7 and -15 gives -7,
        // which is then held at 0 below.
        price = double(row.shopValue / 2);
    } else {
        // Without a record the factor is 1, so the price is the row's own value.
        const float factor = g_GameData ? g_GameData->GetItemPriceFactor(row.number) : 1.0f;
        price = std::trunc(double(row.shopValue) * double(factor));
    }
    // The limit is tested in double before the cast, because converting a double outside the int32
    // range is undefined behavior; 1e9 and above gives kItemPriceCap.
    if (price >= 1e9) return kItemPriceCap;
    if (!(price >= 0)) return 0;  // negative, or no number at all (a factor from a damaged save)
    return static_cast<int32_t>(price);
}

bool ItemCardEnabled(const CGameData::Item& row, int32_t mode) {
    if (mode == kShopUse) return row.kind == 0;
    return !IsItemSoldOut(row.number);
}

const char* ItemFramePicture(int32_t kind) {
    switch (kind) {
        case 0:
            return "item_recovery.png";
        case 1:
        case 2:
            return "item_training.png";
        case 4:
            return "item_sell.png";
        case 5:
            return "item_special.png";
        case 6:
            return "item_key.png";
        default:
            return "item_reception.png";
    }
}

// ---------------------------------------------------------------- the card

CADVItem::CADVItem(int row, int32_t mode) {
    // A row outside the clamped table leaves item default-constructed, so an empty card is
    // composed.
    if (g_GameData && row >= 0 && row < TableRows(*g_GameData)) item = g_GameData->items[size_t(row)];
    Compose(mode);
}

CADVItem::CADVItem(const CGameData::Item& row, int32_t mode) : item(row) {
    Compose(mode);
}

void CADVItem::Compose(int32_t mode) {
    // enabled and price are set before any early return, so a card whose picture could not be made
    // still has them.
    enabled = true;
    price = ItemCardPrice(item, mode);
    frame.Load(false, false, true, std::string("Parts\\item\\") + ItemFramePicture(item.kind));
    MakeScreen(card, frame.width, frame.height);
    // Without the off-screen picture nothing is drawn, and enabled stays true.
    if (!card.loaded) return;
    // The current target is saved and later restored, so the caller's drawing is not redirected to
    // the card.
    const int saved = plat::GetRenderTarget();
    // If the switch fails, the target never changed, so there is nothing to restore.
    if (plat::SetRenderTarget(card.images[0]) != 0) return;
    ResetBlend();
    frame.Draw(0, 0, 1.0f, kBlendNormal);
    // Every Paste call draws into the current render target, which is the card from here until the
    // restore.
    PasteText(225, 21, kTextSize, kBlack, kNameShadow, item.name);
    if (mode == kShopBuy || mode == kShopSell) {
        PastePicture(256, 104, "Parts\\item\\icon_price.png");
        PasteText(262, 110, kTextSize, mode == kShopBuy ? kBlack : kSellPrice, kPriceShadow,
                  "￥" + FormatWithCommas(price));
    }
    PasteText(64, 56, kTextSize, kBlack, kPriceShadow, item.text2);
    // Each bit set in item.value adds its icon on the row at y 134; a value of 5 shows the icons
    // at x 100 and 260.
    for (const Marker& m : kMarkers)
        if (item.value & m.bit) PastePicture(m.x, 134, m.picture);
    // Decided after the text and icons, so the marks below are drawn on top.
    enabled = ItemCardEnabled(item, mode);
    // Only buy and use cards get a mark; a disabled sell card shows none.
    if (!enabled && mode == kShopBuy) PastePicture(96, 24, "Parts\\item\\soldout.png");
    if (!enabled && mode == kShopUse) PastePicture(12, 107, "Parts\\item\\notuse.png");
    plat::SetRenderTarget(saved);
    ResetBlend();
}

void CADVItem::PasteText(int px, int py, int size, uint32_t color, uint32_t shadowColor,
                         const std::string& text) {
    if (text.empty()) return;
    CText label;
    label.fontFace = kFace;
    if (size >= 1 && size <= 255) label.SetFontSize(size);
    label.textColor = color;
    label.shadowColor = shadowColor;
    label.shadow = 1;
    label.edge = 0;
    label.ApplyFont();
    label.SetText(text);
    label.Draw(static_cast<float>(px), static_cast<float>(py), 1.0f);
}

void CADVItem::PastePicture(int px, int py, const std::string& file) {
    CSurface picture;
    if (picture.Load(false, false, true, file))
        picture.Draw(static_cast<float>(px), static_cast<float>(py), 1.0f, kBlendNormal);
}

// ---------------------------------------------------------------- the window

CShopWindow::CShopWindow() {
    kind = kKind;
    SetPriority(kPriority);
    SuspendChoice(true);
    if (CAdvScript* engine = AdvEngine()) {
        // Remembers whether the interpreter was running, so the destructor restarts it only in
        // that case.
        stoppedInterpreter_ = engine->scriptRunning != 0;
        engine->scriptRunning = 0;
    }
    background.Load(false, false, true, "Parts\\item\\item.png");
    backButton.Load(544, 495, 0, kButtonHover, kButtonClick, "Parts\\Item\\back_game.png", "");
    leftButton.Load(187, 101, 2, kButtonHover, kButtonClick, "Parts\\Item\\button_left.png", "");
    rightButton.Load(324, 101, 2, kButtonHover, kButtonClick, "Parts\\Item\\button_right.png", "");
    for (CFigure* f : {&pageFigure, &lastPageFigure}) {
        f->Load("Parts\\Item\\");
        f->offsetY = 113;
    }
    pageFigure.rightX = 278;
    lastPageFigure.rightX = 302;
    openSound.Load("Parts\\item\\open.wav");
    closeSound.Load("Parts\\item\\close.wav");
    soldOutSound.Load("Parts\\item\\soldout.wav");
}

CShopWindow::~CShopWindow() {
    // Only what this window took: the choice buttons it suspended and the interpreter it stopped.
    SuspendChoice(false);
    // Finish clears this flag after restarting the interpreter itself, so this branch only acts
    // for a window destroyed without finishing.
    if (stoppedInterpreter_)
        if (CAdvScript* engine = AdvEngine()) engine->scriptRunning = 1;
}

void CShopWindow::SuspendChoice(bool suspend) {
    CAdvScript* engine = AdvEngine();
    if (suspend) {
        auto* choice = engine ? engine->buttonControl.As<CSpriteButtonCtrl>() : nullptr;
        // A second suspend while one is held does nothing. A choice control that something else
        // already froze is left alone and not remembered, so the release only unfreezes what this
        // window froze.
        if (!choice || suspendedChoice_.Get()) return;
        if (!choice->frozen) {
            choice->frozen = 1;
            suspendedChoice_ = choice->Handle();
        }
        return;
    }
    // Only the control this window froze is unfrozen; the handle is cleared either way, so a later
    // suspend can take a control again.
    if (auto* choice = suspendedChoice_.As<CSpriteButtonCtrl>()) choice->frozen = 0;
    suspendedChoice_ = TaskHandle();
}

void CShopWindow::Open(const char* picture, int32_t newMode, int32_t newPage, int32_t listed) {
    background.Load(false, false, true, picture);
    mode = newMode;
    // 13 entries give (13 - 1) / 6 = 2, so pages 0 to 2; no entries give one empty page 0.
    lastPage = listed > 0 ? (listed - 1) / cardsPerPage : 0;
    // A requested page, such as one remembered from an earlier visit, is pulled into 0 ..
    // lastPage.
    page = std::clamp(newPage, 0, lastPage);
    Start();
}

void CShopWindow::OpenShop() {
    int32_t forSale = 0;
    if (g_GameData)
        for (int32_t r = 0; r < TableRows(*g_GameData); ++r)
            if (ForSale(g_GameData->items[size_t(r)])) ++forSale;
    // Update writes the shown page to this slot every frame in every mode, so the shop reopens on
    // the last page seen, clamped by Open.
    const int32_t remembered = g_GameData ? g_GameData->GetInt(gameblock::kShopInts) : 0;
    Open("Parts\\item\\itemshop.png", kShopBuy, remembered, forSale);
}

void CShopWindow::OpenItems() {
    Open("Parts\\item\\item.png", kShopSell, 0, CountOwnedItems());
}

void CShopWindow::OpenItems2() {
    Open("Parts\\item\\item.png", kShopUse, 0, CountOwnedItems());
}

void CShopWindow::Start() {
    state = kOpening;
    active = true;
    openSound.Play(false, 0);
    // The picks start at zero, so a window closed by cancel or back reports 0 for all three.
    pickKey = pickNumber = pickPrice = 0;
    focus = 0;
    focusShown = false;
    keyFocus_.Hide();
    keyFocus_.WaitForPress();  // the story opens the shop: a press paging the text buys nothing
    BuildPage();
    pageFigure.SetValue(page + 1);
    lastPageFigure.SetValue(lastPage + 1);
    t = 0;
    SuspendChoice(true);
    CAdvScript* engine = AdvEngine();
    if (engine) {
        auto* window = dynamic_cast<CAdvText*>(engine->textWindow.GetTask());
        // Remembers whether the message window was opening or open, so the last closing frame
        // reshows it only in that case.
        keepWindow = window && (window->state == CAdvText::kOpening || window->state == CAdvText::kOpen);
        engine->HideMessageWindow();
    }
    // The variables read zero while the shop is open; Finish writes the real pick.
    SetScenarioVariables(0, 0, 0);
}

void CShopWindow::Finish() {
    state = kClosing;
    closeSound.Play(false, 0);
    t = 0;
    // These are the values Pick set, or the zeros from Start.
    SetScenarioVariables(pickKey, pickNumber, pickPrice);
    SuspendChoice(false);
    // The interpreter is restarted whether or not this window stopped it, and the flag is cleared
    // so the destructor does not repeat the restart.
    if (CAdvScript* engine = AdvEngine()) engine->scriptRunning = 1;
    stoppedInterpreter_ = false;
}

void CShopWindow::BuildPage() {
    // Every slot of cards is cleared, including slots past cardsPerPage, so no card from the
    // previous page stays active.
    for (CPlainButton& b : cards) {
        b.active = 0;
        b.normalImage.Release();
    }
    // Row -1 marks a slot with no pickable item; Pick reads these arrays by slot index.
    cardRows.fill(-1);
    cardKeys.fill(0);
    cardNumbers.fill(0);
    if (!g_GameData) return;
    const CGameData& record = *g_GameData;
    int32_t placeX = firstCardX, placeY = firstCardY;
    int placed = 0;
    auto list = [&](const CADVItem& card, int32_t row) {
        CPlainButton& b = cards[size_t(placed)];
        b.normalImage.CopyFrom(card.card);
        b.Setup(placeX, placeY, 2, kCardHover, kCardClick, "");
        cardRows[size_t(placed)] = row;
        cardKeys[size_t(placed)] = card.item.number;
        ++placed;
        placeX += cardStepX;
        // Without g_Main the width is 0, so every card after the first starts a new row.
        const int32_t screenWidth = g_Main ? g_Main->screenWidth : 0;
        // The row wraps when the next card would overflow the screen. With a screen 1280 wide and
        // cards 500 wide, x runs 170, then 680, then 1190 > 780, which wraps to 170 one row lower,
        // so six cards fill three rows of two.
        if (screenWidth - b.normalImage.width < placeX) {
            placeX = firstCardX;
            placeY += rowStep;
        }
    };
    if (mode == kShopBuy) {
        // Every row for sale is on exactly one page: page p lists the rows for sale numbered
        // p x 6 to p x 6 + 5, counted over the rows for sale only.
        int32_t toSkip = page * cardsPerPage;
        for (int32_t r = 0; r < TableRows(record) && placed < cardsPerPage; ++r) {
            if (!ForSale(record.items[size_t(r)])) continue;
            if (toSkip > 0) {
                --toSkip;
                continue;
            }
            // Buy reports the card's place in the whole list: the third card of page 2 gives 2 x 6
            // + 2 = 14.
            cardNumbers[size_t(placed)] = page * cardsPerPage + placed;
            list(CADVItem(r, mode), r);
        }
        return;
    }
    // Page p lists the owned entries p x 6 to p x 6 + 5, counted over the non-empty entries, so an
    // empty entry in the middle of the list (a damaged save) hides no item.
    int32_t toSkip = page * cardsPerPage;
    for (int e = 0; e < int(gameblock::kOwnedItemCount) && placed < cardsPerPage; ++e) {
        const int32_t key = record.GetOwnedItem(e);
        if (key == 0) continue;
        if (toSkip > 0) {
            --toSkip;
            continue;
        }
        // A key that appears in several rows shows the first of them.
        const int32_t row = RowOfKey(record, key);
        // Sell and use report the entry's index in the owned list, so empty entries that were
        // skipped do not shift it.
        cardNumbers[size_t(placed)] = e;
        if (row >= 0) {
            list(CADVItem(row, mode), row);
        } else {
            // A key the table lacks (the table changed since the save): a blank card of that key
            // that cannot be picked, rather than another item's card.
            CGameData::Item unknown;
            unknown.number = key;
            list(CADVItem(unknown, mode), -1);
        }
    }
}

void CShopWindow::TurnPage(int32_t by) {
    page += by;
    // Paging wraps: back from the first page goes to the last, and forward from the last goes to
    // the first.
    if (page < 0) page = lastPage;
    if (page > lastPage) page = 0;
    pageFigure.SetValue(page + 1);
    // focus is not reset here; Steer moves it back onto a card if the new page is shorter.
    BuildPage();
}

void CShopWindow::Pick(int k) {
    // k counts from 1, because Update uses 0 for no pick, so slot k - 1 is read.
    const int32_t row = cardRows[size_t(k - 1)];
    bool enabled = false;
    pickKey = pickPrice = 0;
    // A card with row -1, or any card without a record, stays disabled and only plays the refusal.
    if (row >= 0 && g_GameData) {
        const CGameData::Item& item = g_GameData->items[size_t(row)];
        pickKey = item.number;
        pickPrice = ItemCardPrice(item, mode);
        enabled = ItemCardEnabled(item, mode);
    }
    pickNumber = cardNumbers[size_t(k - 1)];
    if (enabled) {
        Finish();
        return;
    }
    // A refused pick plays the sound, clears the pick and leaves the window open.
    soldOutSound.Play(false, 0);
    pickKey = pickNumber = pickPrice = 0;
}

bool CShopWindow::Steer() {
    const CInput& in = g_Main->input;
    const auto on = [&](int i) { return i >= 0 && i < cardsPerPage && cards[size_t(i)].active; };
    // On an empty page focus ends at 0, and on() stays false for it.
    if (!on(focus))  // a shorter page: the nearest card before
        while (focus > 0 && !on(focus)) --focus;
    // A true result disables every card for this frame in Update, so the press that only shows the
    // focus picks nothing.
    switch (keyFocus_.Track(in)) {
        case CKeyFocus::kMouse:
            focusShown = false;
            return false;
        case CKeyFocus::kWaiting:
            focusShown = false;
            return true;
        case CKeyFocus::kShown:
            focusShown = true;
            if (on(focus)) cards[size_t(focus)].hoverSound.Play(false, 0);
            return true;
        case CKeyFocus::kKeys:
            focusShown = true;
            break;
    }
    // Left and right pressed together give 0, and the focus does not wrap at either end of the
    // page.
    const int step = int(in.IsPushedRight()) - int(in.IsPushedLeft());
    if (step == 0 || !on(focus + step)) return false;
    focus += step;
    cards[size_t(focus)].hoverSound.Play(false, 0);
    return false;
}

void CShopWindow::Update() {
    if (!active || !g_Main) return;
    // t is advanced before the cancel check and capped after it; a cancel sets t to 0 in Finish,
    // so the closing slide starts from its beginning.
    ++t;
    if (g_Main->input.IsPushedCancel()) Finish();
    t = std::min(t, kSlideFrames);
    const int32_t h = g_Main->screenHeight;
    y = state == kOpening ? OpeningOffset(t, h) : ClosingOffset(t, h);
    // At the last closing frame the window ends itself; after delete this no member may be
    // touched, so Update returns at once.
    if (state == kClosing && t == kSlideFrames) {
        active = false;
        StopVoiceFile();
        SuspendChoice(false);
        CAdvScript* engine = AdvEngine();
        if (keepWindow && engine) engine->ShowMessageWindow();
        delete this;
        return;
    }
    if (backButton.Update(0, 0)) Finish();
    const uint32_t word = g_Main->input.inputWord;
    if (leftButton.Update(0, 0) || (word & inputbit::kUp)) TurnPage(-1);
    if (rightButton.Update(0, 0) || (word & inputbit::kDown)) TurnPage(1);
    const bool spent = Steer();
    // Leaving, the window has no focus: the next decide is not another pick.
    CPlainButton* focused =
        state == kOpening && focusShown && !spent && focus < cardsPerPage && cards[size_t(focus)].active
            ? &cards[size_t(focus)]
            : nullptr;
    // The focused card is forced to look hovered and every other card is disabled, so only it
    // answers a decide; when spent is true, all cards are disabled for this frame.
    for (CPlainButton& b : cards) {
        b.forcedHover = &b == focused;
        b.disabled = spent || (focused && &b != focused);
    }
    if (focused && g_Main->input.IsPushedDecideByKey()) focused->decideSound.Play(false, 0);
    int picked = 0;
    for (int i = 0; i < cardsPerPage; ++i)
        if (cards[size_t(i)].Update(0, y)) picked = i + 1;
    if (picked > 0) Pick(picked);
    // Writing the page every frame keeps the slot that OpenShop reads as the remembered page up to
    // date.
    if (g_GameData) g_GameData->SetInt(gameblock::kShopInts, page);
}

void CShopWindow::Draw() {
    if (background.loaded) background.Draw(0, static_cast<float>(y), 1.0f, kBlendNormal);
    if (leftButton.normalImage.loaded) leftButton.Draw(0, y);
    if (rightButton.normalImage.loaded) rightButton.Draw(0, y);
    pageFigure.Draw(0, y);
    lastPageFigure.Draw(0, y);
    for (CPlainButton& b : cards)
        if (b.active && b.normalImage.loaded) b.Draw(0, y);
}
