// The item shop: number text with commas, card prices (factor, half price, cap, damaged factors),
// the pages of each mode (rows for sale counted over the rows for sale only, owned entries with
// holes and keys the table lacks), the slide, a composed card's pixels, and whole scenario runs
// that pick, refuse a sold-out card and cancel.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "adv/screens/widgets/shop_window.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "media/button/button_ctrl.h"
#include "platform/plat_test.h"
#include "tests/adv_screens/life_sim_fixture.h"

namespace {

constexpr int kCardW = 300, kCardH = 160;
constexpr uint32_t kRecoveryColour = 0x3060C0, kTrainingColour = 0x30A060, kSoldOutColour = 0xE02020;

TEST(ItemText, FormatWithCommasGroupsThreeDigitsFromTheRight) {
    const struct {
        int32_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {12, "12"},
        {999, "999"},
        {1000, "1,000"},
        {1234, "1,234"},
        {999999999, "999,999,999"},
        {-1234567, "-1,234,567"},
        {INT32_MAX, "2,147,483,647"},
        {INT32_MIN, "-2,147,483,648"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatWithCommas(c.value), c.text) << c.value;
}

class Shop : public vgtest::LifeSimTest {
protected:
    void SetUp() override {
        LifeSimTest::SetUp();
        for (const char* kind : {"item_training", "item_reception", "item_sell", "item_special", "item_key"})
            Solid(std::string("Parts\\item\\") + kind + ".png", kCardW, kCardH,
                  0xFF000000u | kTrainingColour);
        Solid("Parts\\item\\item_recovery.png", kCardW, kCardH, 0xFF000000u | kRecoveryColour);
        Solid("Parts\\item\\soldout.png", 40, 20, 0xFF000000u | kSoldOutColour);
        Solid("Parts\\item\\notuse.png", 40, 20, 0xFF000000u | kSoldOutColour);
        Solid("Parts\\item\\itemshop.png", 1280, 720, 0xFF101010u);
        Solid("Parts\\item\\item.png", 1280, 720, 0xFF101010u);
        Solid("Parts\\item\\back_game.png", 100, 50, 0xFF202020u);
        for (const char* s : {"open", "close", "soldout", "over", "click"})
            Wav(std::string("Parts\\item\\") + s + ".wav");
        // Rows for sale are 2, 3, 4, 5, 7, 8 (page 0) and 9 .. 12 (page 1); rows 0 and 6 have no
        // price and row 1 is a kind only ever sold.
        h.WriteDataFile("updates\\item.csv",
                        "101,A,0,a,0,0\n"
                        "102,B,500,b,4,0\n"
                        "103,C,1000,c,0,1\n"
                        "104,D,2001,d,1,0\n"
                        "105,E,300,e,5,0\n"
                        "106,F,400,f,6,0\n"
                        "107,G,0,g,0,0\n"
                        "108,H,700,h,3,0\n"
                        "109,I,800,i,2,0\n"
                        "110,J,900,j,0,0\n"
                        "111,K,1500000000,k,0,0\n"
                        "112,L,50,l,9,0\n"
                        "113,M,-60,m,-1,0\n");
        g_GameData->LoadItemUpdates();
        ASSERT_EQ(g_GameData->itemCount, 13);
    }
    static const CGameData::Item& Row(int r) { return g_GameData->items[size_t(r)]; }
    // The rows listed by the window's current page.
    static std::vector<int32_t> Listed(const CShopWindow& w) {
        std::vector<int32_t> rows;
        for (int k = 0; k < 6; ++k)
            if (w.cards[size_t(k)].active) rows.push_back(w.cardRows[size_t(k)]);
        return rows;
    }
    CShopWindow* Window() { return h.engine()->widgets[16].As<CShopWindow>(); }
};

TEST_F(Shop, CardPricesFollowTheFactorTheModeAndTheCap) {
    g_GameData->SetItemPriceFactor(104, 1.5f);
    g_GameData->SetItemPriceFactor(110, 2e9f);
    g_GameData->SetItemPriceFactor(105, std::numeric_limits<float>::quiet_NaN());
    const struct {
        int row;
        int32_t mode;
        int32_t price;
    } cases[] = {
        {2, kShopBuy, 1000},       // factor 1.0 when the key has no entry
        {3, kShopBuy, 3001},       // 2001 x 1.5, truncated
        {3, kShopSell, 1000},      // half of 2001 without the factor
        {9, kShopBuy, 999999999},  // 900 x 2e9 is held to the cap before any conversion
        {9, kShopUse, 999999999},   {10, kShopBuy, 999999999},  // 1,500,000,000 x 1.0
        {10, kShopSell, 750000000}, {12, kShopBuy, 0},          // a negative price shows 0
        {12, kShopSell, 0},         {4, kShopBuy, 0},           // a factor that is no number (a damaged save)
    };
    for (const auto& c : cases)
        EXPECT_EQ(ItemCardPrice(Row(c.row), c.mode), c.price) << c.row << " mode " << c.mode;
}

TEST_F(Shop, BuyPagesListEveryRowForSaleOnceAndWrapAround) {
    g_GameData->SetInt(gameblock::kShopInts, 0);
    auto* w = new CShopWindow();
    w->OpenShop();
    EXPECT_EQ(w->lastPage, 1);
    EXPECT_EQ(Listed(*w), (std::vector<int32_t>{2, 3, 4, 5, 7, 8}));
    // Two cards a row at the card grid: x 170 and 680, rows 170 apart.
    EXPECT_EQ(w->cards[1].x, 680);
    EXPECT_EQ(w->cards[2].x, 170);
    EXPECT_EQ(w->cards[2].y, 320);
    h.main().input.inputWord = inputbit::kDown;
    w->Update();
    EXPECT_EQ(w->page, 1);
    EXPECT_EQ(Listed(*w), (std::vector<int32_t>{9, 10, 11, 12}));
    EXPECT_EQ(w->cardNumbers[3], 9);
    w->Update();  // held: the page moves every frame, from the last back to the first
    EXPECT_EQ(w->page, 0);
    h.main().input.inputWord = inputbit::kUp;
    w->Update();
    EXPECT_EQ(w->page, 1);
    h.main().input.inputWord = 0;
    w->Update();
    EXPECT_EQ(g_GameData->GetInt(gameblock::kShopInts), 1) << "the page is remembered for the next visit";
    delete w;

    // A remembered page out of range (a damaged save, or a shorter table) opens on a page that exists.
    for (int32_t remembered : {-5, 7}) {
        g_GameData->SetInt(gameblock::kShopInts, remembered);
        auto* again = new CShopWindow();
        again->OpenShop();
        EXPECT_EQ(again->page, remembered < 0 ? 0 : 1) << remembered;
        delete again;
    }
}

TEST_F(Shop, OwnedPagesSkipEmptyEntriesAndNeverShowAnotherItemForAnUnknownKey) {
    // Entries: 103, (empty), 999 (no row), 104, 110, 105, 106, 108, 109.
    const int32_t owned[] = {103, 0, 999, 104, 110, 105, 106, 108, 109};
    for (int i = 0; i < 9; ++i) g_GameData->SetInt(gameblock::kOwnedItems + 4 * size_t(i), owned[i]);
    g_GameData->SetItemSoldOut(104, 1);
    for (int32_t mode : {kShopSell, kShopUse}) {
        SCOPED_TRACE(mode);
        auto* w = new CShopWindow();
        mode == kShopSell ? w->OpenItems() : w->OpenItems2();
        EXPECT_EQ(w->lastPage, 1);  // eight items
        EXPECT_EQ(Listed(*w), (std::vector<int32_t>{2, -1, 3, 9, 4, 5}));
        EXPECT_EQ(w->cardKeys[1], 999);
        EXPECT_EQ(w->cardNumbers[2], 3) << "a pick reports the owned entry's index";
        h.main().input.inputWord = inputbit::kDown;
        w->Update();
        EXPECT_EQ(Listed(*w), (std::vector<int32_t>{7, 8}));
        EXPECT_EQ(w->cardNumbers[1], 8);
        delete w;
    }
    // Which cards can be picked: sell refuses the sold-out item, use every kind but 0; no mode
    // lets the unknown key be picked.
    EXPECT_FALSE(ItemCardEnabled(Row(3), kShopSell));
    EXPECT_TRUE(ItemCardEnabled(Row(2), kShopSell));
    EXPECT_TRUE(ItemCardEnabled(Row(9), kShopUse));
    EXPECT_FALSE(ItemCardEnabled(Row(4), kShopUse));
}

TEST_F(Shop, TheWindowSlidesInDeceleratingAndOutAccelerating) {
    auto* w = new CShopWindow();
    w->OpenShop();
    // In: ((67 - t) t / 2) x 720 / 561 - 720; out: -(t (t + 1) / 2) x 720 / 561.
    const int32_t in[][2] = {{1, -677}, {10, -354}, {32, -1}, {33, 0}, {40, 0}};
    int t = 0;
    for (const auto& [frames, offset] : in) {
        while (t < frames) {
            w->Update();
            ++t;
        }
        EXPECT_EQ(w->y, offset) << "in, t = " << frames;
    }
    TaskHandle alive = w->Handle();
    w->Finish();
    const int32_t out[][2] = {{1, -1}, {10, -70}, {32, -677}};
    t = 0;
    for (const auto& [frames, offset] : out) {
        while (t < frames) {
            w->Update();
            ++t;
        }
        EXPECT_EQ(w->y, offset) << "out, t = " << frames;
    }
    w->Update();
    EXPECT_FALSE(alive.Get()) << "gone at the end of the 33-frame slide";
}

TEST_F(Shop, ACardShowsItsKindsFrameAndTheSoldOutMarkOnlyWhenSoldOut) {
    auto pixel = [](const CADVItem& card, int x, int y) {
        const auto* s = plat::gfx::LookupSurface(card.card.images[0]);
        return s->pixels[y * s->stride + x] & 0xFFFFFF;
    };
    {
        CADVItem card(2, kShopBuy);
        EXPECT_EQ(card.card.width, kCardW);
        EXPECT_EQ(pixel(card, 100, 30), kRecoveryColour);
        EXPECT_TRUE(card.enabled);
    }
    g_GameData->SetItemSoldOut(103, 1);
    {
        CADVItem card(2, kShopBuy);
        EXPECT_EQ(pixel(card, 100, 30), kSoldOutColour) << "the mark at (96, 24)";
        EXPECT_EQ(pixel(card, 150, 30), kRecoveryColour);
        EXPECT_FALSE(card.enabled);
    }
    {
        CADVItem card(3, kShopUse);  // kind 1 cannot be used
        EXPECT_EQ(pixel(card, 14, 110), kSoldOutColour) << "the not-usable mark at (12, 107)";
        EXPECT_EQ(pixel(card, 100, 30), kTrainingColour);
        EXPECT_FALSE(card.enabled);
    }
}

// A whole visit: the window slides in over the scenario, which waits; the down key turns to page
// 1; a sold-out card is refused with its sound; a click on card 2 reports its key, price and
// place, and the scenario goes on once the window has slid away.
TEST_F(Shop, AScenarioVisitReportsThePickedCardAndGoesOnWhenTheWindowHasGone) {
    g_GameData->SetItemSoldOut(110, 1);  // page 1, card 1
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf("SHOPMODE_BUY\nDONE = 1\n")));
    h.RunFrames(1);
    CShopWindow* w = Window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Heard(w->openSound));
    h.RunFrames(39);
    EXPECT_EQ(w->y, 0);
    EXPECT_EQ(Var("DONE"), 0.0);
    plat::test::SetKey(plat::key::Down, true);
    h.RunFrames(1);
    plat::test::SetKey(plat::key::Down, false);
    h.RunFrames(1);
    ASSERT_EQ(w->page, 1);
    EXPECT_EQ(Pixel(200, 200), kRecoveryColour) << "card 1 of page 1 drawn in place";

    Click(200, 200);  // card 1: sold out
    EXPECT_TRUE(Heard(w->soldOutSound));
    EXPECT_EQ(w->state, CShopWindow::kOpening);
    EXPECT_EQ(Var("_ITEM"), 0.0);

    TaskHandle alive = w->Handle();
    plat::test::SetMouse(700, 200, plat::MouseLeft);  // card 2
    h.RunFrames(1);
    plat::test::SetMouse(700, 200, 0);
    EXPECT_EQ(Var("_ITEM"), 111.0);
    EXPECT_EQ(Var("_PRICE"), 999999999.0);
    EXPECT_EQ(Var("_ITEMNO"), 7.0);  // page 1, card 2
    EXPECT_TRUE(Heard(w->closeSound));
    h.RunFrames(32);
    EXPECT_TRUE(alive.Get());
    EXPECT_EQ(Var("DONE"), 0.0);
    h.RunFrames(1);
    EXPECT_FALSE(alive.Get());
    h.RunFrames(1);
    EXPECT_EQ(Var("DONE"), 1.0);
    EXPECT_EQ(Var("_ITEM"), 111.0);
}

TEST_F(Shop, CancelAndTheBackZoneReportNothingAndUseModeRefusesOtherKinds) {
    g_GameData->AddOwnedItem(104);  // kind 1: not usable
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf("ITEMMODE\nA = 1\nITEMMODE\nB = 1\n")));
    for (const char* how : {"cancel", "back"}) {
        SCOPED_TRACE(how);
        h.RunFrames(40);
        CShopWindow* w = Window();
        ASSERT_NE(w, nullptr);
        Click(200, 200);
        EXPECT_TRUE(Heard(w->soldOutSound));
        EXPECT_EQ(w->state, CShopWindow::kOpening);
        if (std::string(how) == "cancel")
            Click(10, 10, plat::MouseRight);
        else
            Click(550, 500);  // the back button's zone, drawn by nobody
        EXPECT_EQ(w->state, CShopWindow::kClosing);
        h.RunFrames(34);
        EXPECT_EQ(Var(std::string(how) == "cancel" ? "A" : "B"), 1.0);
        EXPECT_EQ(Var("_ITEM"), 0.0);
        EXPECT_EQ(Var("_PRICE"), 0.0);
        EXPECT_EQ(Var("_ITEMNO"), 0.0);
    }
    EXPECT_FALSE(Window());
}

// Without a mouse: the first press shows a focus on the first card (lifted as if pointed at), left
// and right
// move it through the page's cards and keep it at the ends, a turned page keeps it on a card that
// is there, and decide picks the focused card (a sold-out one is refused as with the mouse).
TEST_F(Shop, KeysAndPadMoveAFocusOverTheCardsAndPickOne) {
    g_GameData->SetItemSoldOut(104, 1);  // page 0, card 1 (the second)
    const std::vector<Device> devices = KeysAndPad();
    ASSERT_TRUE(
        h.Start(vgtest::AdvHarness::Crlf("SHOPMODE_BUY\nA = _ITEM\nSHOPMODE_BUY\nB = _ITEM\nWAIT 10000\n")));
    for (const Device& d : devices) {
        SCOPED_TRACE(d.name);
        g_GameData->SetInt(gameblock::kShopInts, 0);
        h.RunFrames(40);
        CShopWindow* w = Window();
        ASSERT_NE(w, nullptr);
        auto press = [&](const std::function<void(bool)>& f) { Press(f); };
        auto go = [&](uint32_t bit) { press([&](bool on) { d.direction(bit, on); }); };
        go(inputbit::kLeft);  // shows the focus on the first card, or the first keeps it
        EXPECT_TRUE(w->cards[0].hover);
        for (int i = 0; i < 7; ++i) go(inputbit::kRight);
        EXPECT_TRUE(w->cards[5].hover) << "the last card keeps it";
        EXPECT_FALSE(w->cards[0].hover);
        go(inputbit::kDown);  // page 1 has four cards
        ASSERT_EQ(w->page, 1);
        EXPECT_TRUE(w->cards[3].hover);
        go(inputbit::kUp);
        ASSERT_EQ(w->page, 0);
        go(inputbit::kRight);
        go(inputbit::kRight);
        go(inputbit::kLeft);
        go(inputbit::kLeft);
        go(inputbit::kLeft);
        go(inputbit::kLeft);
        EXPECT_TRUE(w->cards[1].hover);
        press(d.decide);  // sold out
        EXPECT_TRUE(Heard(w->soldOutSound));
        EXPECT_EQ(w->state, CShopWindow::kOpening);
        go(inputbit::kRight);
        TaskHandle alive = w->Handle();
        press(d.decide);
        EXPECT_EQ(w->state, CShopWindow::kClosing);
        h.RunFrames(20);
        press(d.decide);  // leaving: no focus, no new pick to restart the slide-out
        h.RunFrames(12);
        EXPECT_FALSE(alive.Get());
    }
    EXPECT_EQ(Var("A"), 105.0);
    EXPECT_EQ(Var("B"), 105.0);
}

// The shop the story opens while the player pages the text by keys: a press made before it
// appeared lights nothing, the first decide on it only shows the focus on the first card (buys
// nothing), the next buys that card.
TEST_F(Shop, TheFirstDecideOnAShopTheStoryOpenedOnlyShowsTheFocus) {
    // One story, one visit for each device (a second start would leave the first engine behind).
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf(
        "A = 0\nB = 0\nWAIT 30\nSHOPMODE_BUY\nA = _ITEM\nWAIT 1500\nSHOPMODE_BUY\nB = _ITEM\nWAIT 10000\n")));
    const char* const picked[] = {"A", "B"};
    int visit = 0;
    for (const Device& d : KeysAndPad()) {
        SCOPED_TRACE(d.name);
        ASSERT_LT(visit, 2);
        g_GameData->SetInt(gameblock::kShopInts, 0);
        Press([&](bool on) { d.direction(inputbit::kRight, on); });  // on the keys before the shop
        CShopWindow* w = nullptr;
        for (int i = 0; i < 3000 && !(w = Window()); ++i) h.RunFrames(1);
        ASSERT_NE(w, nullptr);
        h.RunFrames(58);
        EXPECT_FALSE(w->focusShown) << "no press made on the shop yet";
        Press(d.decide);
        EXPECT_TRUE(w->focusShown);
        EXPECT_TRUE(w->cards[0].hover);
        EXPECT_EQ(w->state, CShopWindow::kOpening) << "the first decide bought nothing";
        Press(d.decide);
        EXPECT_EQ(w->state, CShopWindow::kClosing) << "the next buys the lit card";
        h.RunFrames(40);
        EXPECT_GT(Var(picked[visit++]), 0.0);
    }
}

// Cleared away mid-visit (by a load, say), the window gives back the interpreter it stopped and
// the choice buttons it suspended, and nothing it did not take: another screen's modal flag, or
// choice buttons that were suspended before it came.
TEST_F(Shop, DeletingTheWindowGivesBackOnlyWhatItTook) {
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf("\n")));
    CAdvScript& engine = *h.engine();
    auto* choice = new CSpriteButtonCtrl(false);
    engine.buttonControl = choice->Handle();
    engine.scriptRunning = 1;
    h.main().modal = 1;
    auto* w = new CShopWindow();
    w->OpenShop();
    EXPECT_EQ(choice->frozen, 1);
    EXPECT_EQ(engine.scriptRunning, 0);
    delete w;
    EXPECT_EQ(choice->frozen, 0);
    EXPECT_EQ(engine.scriptRunning, 1);
    EXPECT_EQ(h.main().modal, 1);

    choice->frozen = 1;
    w = new CShopWindow();
    w->OpenShop();
    w->Finish();
    delete w;
    EXPECT_EQ(choice->frozen, 1);
    h.main().modal = 0;
}

}  // namespace
