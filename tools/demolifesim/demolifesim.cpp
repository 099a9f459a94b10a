// Writes the data of the demo's life-simulation scene: the item shop's backgrounds, the card
// frame of each item kind, the page buttons and digits, the price icon, the sold-out and
// not-usable marks and the three marker icons ("Parts\item\"); the weekly schedule's panels,
// title, messages, slot cursor, group buttons, OK and Clear, and the icon, over icon and slot
// picture of each activity and the activities' tips ("Parts\schedule\"); and the item table
// "updates\item.csv".
//
//   vgdemolifesim <data folder>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/democommon/demo_files.h"
#include "tools/democommon/labels.h"

namespace {

using vgdemo::Box;
using vgdemo::Canvas;
using vgdemo::Save;
using vgdemo::U8;

constexpr uint32_t kLight = 0xFFF0F0F0u;

// A figure 16 x 24 in the game's font (the shop's page numbers).
std::vector<uint8_t> Digit(int n) {
    Canvas c(16, 24);
    c.CentredText(0, 0, 16, 24, 22, std::to_string(n), kLight);
    return c.Png();
}

// A w x h picture in one colour inside a rim, with a word (two lines at a "\n") centred on it.
std::vector<uint8_t> Labelled(int w, int h, int rim, uint32_t fill, uint32_t edge, const std::string& word,
                              double size, uint32_t ink) {
    Canvas c(w, h);
    c.Clear(edge);
    c.Rect(rim, rim, w - 2 * rim, h - 2 * rim).Colour(fill).Fill();
    const size_t cut = word.find('\n');
    if (cut == std::string::npos) {
        c.CentredText(0, 0, w, h, size, word, ink);
    } else {
        c.CentredText(0, 0, w, h / 2 + size * 0.3, size, word.substr(0, cut), ink);
        c.CentredText(0, h / 2 - size * 0.3, w, h / 2 + size * 0.3, size, word.substr(cut + 1), ink);
    }
    return c.Png();
}

// The activities: file stem of the icon and the slot picture, the icon's colour and its word.
struct Activity {
    const char* icon;
    const char* slot;
    uint32_t colour;
    const char8_t* word;
};
constexpr Activity kActivities[] = {
    {"icon_study_1", "schedule_study_1", 0xFF3C78DCu, u8"図書館"},
    {"icon_study_2", "schedule_study_2", 0xFF3264C8u, u8"古い\n新聞"},
    {"icon_study_3", "schedule_study_3", 0xFF2850B4u, u8"聞き\nこみ"},
    {"icon_study_4", "schedule_study_4", 0xFF1E3CA0u, u8"夜の\n調べもの"},
    {"icon_work_1", "schedule_work_1", 0xFFDC8C3Cu, u8"手伝い"},
    {"icon_work_2", "schedule_work_2", 0xFFC87832u, u8"ほこり\n払い"},
    {"icon_work_3", "schedule_work_3", 0xFFB46428u, u8"受付"},
    {"icon_work_4", "schedule_work_4", 0xFFA0501Eu, u8"展示\nがえ"},
    {"icon_reception", "schedule_reception", 0xFFC83C8Cu, u8"商店街"},
    {"icon_reception2", "schedule_reception2", 0xFFB43278u, u8"港"},
    {"icon_reception3", "schedule_reception3", 0xFFA02864u, u8"駅前"},
    {"icon_reception4", "schedule_reception4", 0xFF8C1E50u, u8"ポスター"},
    {"icon_rest", "schedule_rest", 0xFF3CB45Au, u8"縁側"},
    {"icon_rest2", "schedule_rest2", 0xFF32A050u, u8"海"},
    {"icon_lesson", "schedule_lesson", 0xFF8C5AC8u, u8"整備"},
    {"icon_lesson2", "schedule_lesson2", 0xFF7850B4u, u8"試運転"},
    {"icon_lesson3", "schedule_lesson3", 0xFF6446A0u, u8"翼の布"},
    {"icon_lesson4", "schedule_lesson4", 0xFF503C8Cu, u8"計器"},
};

// The five groups: their buttons' files and words.
constexpr struct {
    const char* name;
    const char8_t* word;
} kGroups[] = {{"benkyo", u8"調べもの"},
               {"baito", u8"博物館"},
               {"settai", u8"ビラ配り"},
               {"yasumi", u8"休む"},
               {"tokubetu", u8"格納庫"}};

// The item table: number, name, price, description, kind, marker bits.
const char* const kItems =
    "# 番号,名前,値段,説明,種類,印\r\n"
    "1,おにぎり,300,元気が少し戻る,0,1\r\n"
    "2,飛行機の本,1200,展示の調べものに,1,2\r\n"
    "3,花束,800,展示に飾る,3,4\r\n"
    "4,古い時計,0,売るためのもの,4,0\r\n"
    "5,お守り,2500,空の安全を祈る,5,7\r\n"
    "6,家の鍵,100,おばあちゃんの家の鍵,6,0\r\n"
    "7,ラムネ,650,冷たくて元気が出る,0,3\r\n";

// The schedule table: each activity's tip (group, level, then its lines). The story's week offers
// the first level of each group: study, the museum, flyers, rest and the hangar.
const char* const kScheduleTips =
    "# 組,段,説明の一行目,二行目\r\n"
    "0,0,図書館で調べもの,「てんじ」↑↑\r\n"
    "0,1,古い新聞を読みくらべる,「てんじ」↑↑\r\n"
    "0,2,町のお年寄りに話を聞く,「てんじ」↑↑「げんき」↓\r\n"
    "0,3,夜おそくまで調べもの,「てんじ」↑↑↑「げんき」↓↓\r\n"
    "1,0,博物館のお手伝い,「てんじ」↑「おかね」↑\r\n"
    "1,1,模型のほこり払い,「てんじ」↑「おかね」↑\r\n"
    "1,2,受付の当番,「おかね」↑↑\r\n"
    "1,3,展示の入れ替え,「てんじ」↑↑「げんき」↓\r\n"
    "2,0,商店街でビラ配り,「おきゃく」↑↑\r\n"
    "2,1,港でビラ配り,「おきゃく」↑↑\r\n"
    "2,2,駅前でビラ配り,「おきゃく」↑↑「げんき」↓\r\n"
    "2,3,祭りのポスター貼り,「おきゃく」↑↑↑「げんき」↓↓\r\n"
    "3,0,縁側でひと休み,「げんき」↑↑\r\n"
    "3,1,海で泳ぐ,「げんき」↑↑↑\r\n"
    "4,0,格納庫でツバメ号の整備,「ひこうき」↑↑\r\n"
    "4,1,エンジンの試運転,「ひこうき」↑↑\r\n"
    "4,2,翼の布の張り替え,「ひこうき」↑↑「げんき」↓\r\n"
    "4,3,夜の計器の点検,「ひこうき」↑↑↑「げんき」↓↓\r\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vgdemolifesim <data folder>\n");
        return 2;
    }
    const std::string data = argv[1];
    const std::string item = data + "/Parts/item/";
    const std::string schedule = data + "/Parts/schedule/";
    bool ok = true;
    // The shop: a teal room for buying, a wine-red one for the owned items; cards 400 x 160 in
    // the colour of their kind, inside a light rim.
    {
        // The buying room says what it is and how to leave it; its top right is left free for the
        // small money panel the scenario shows over it. The engine does not draw the shop's
        // back button (at (544, 495), hidden but for its middle between the card columns), so the
        // room paints its face there, where a click on it leaves; a right click or X leaves too.
        Canvas shop(1280, 720);
        shop.Clear(0xFFB4DCDCu);
        shop.Rect(8, 8, 1264, 704).Colour(0xFF1E5A5Au).Fill();
        shop.Text(900, 110, 34, U8(u8"商店街の道具屋"), kLight, vgdemo::Align::Right);
        shop.Text(900, 60, 18, U8(u8"祭りの前の品ぞろえ"), 0xFFB4DCDCu, vgdemo::Align::Right);
        shop.Text(640, 664, 20, U8(u8"札を選んで買う　・　「もどる」・右クリック・X で何も買わずに出る"),
                  kLight, vgdemo::Align::Centre);
        // The page figures stand at (278, 113) and (302, 113), 16 x 24 each, left edges at their
        // right-x (the engine's figure puts its last digit there): the slash fills the gap between.
        shop.CentredText(290, 113, 16, 24, 22, "/", kLight);
        vgdemo::Panel(shop, 574, 495, 104, 60, 0xFF505050u, 0xFF383838u, kLight, 8, 3);
        shop.CentredText(574, 495, 104, 60, 24, U8(u8"もどる"), kLight);
        ok = ok && Save(item + "itemshop.png", shop.Png());
    }
    ok = ok && Save(item + "item.png", Box(1280, 720, 8, 0xFF5A1E32u, 0xFFDCB4C8u));
    const struct {
        const char* name;
        uint32_t fill;
    } frames[] = {{"item_recovery", 0xFFF0E6C8u},  {"item_training", 0xFFC8DCF0u},
                  {"item_reception", 0xFFF0C8DCu}, {"item_sell", 0xFFD2D2D2u},
                  {"item_special", 0xFFF0F0B4u},   {"item_key", 0xFFC8F0C8u}};
    for (const auto& f : frames)
        ok = ok && Save(item + f.name + ".png", Box(400, 160, 4, f.fill, 0xFF3C3C46u));
    ok = ok && Save(item + "icon_price.png", Box(20, 20, 2, 0xFFF0C83Cu, 0xFF785A14u));
    ok = ok && Save(item + "soldout.png", Box(200, 100, 6, 0xC0C81E1Eu, 0xFFF0F0F0u));
    ok = ok && Save(item + "notuse.png", Box(150, 40, 4, 0xC0505050u, 0xFFF0F0F0u));
    ok = ok && Save(item + "icon_mikan.png", Box(30, 30, 3, 0xFFF0A028u, 0xFF784614u));
    ok = ok && Save(item + "icon_ichigo.png", Box(30, 30, 3, 0xFFE63246u, 0xFF78141Eu));
    ok = ok && Save(item + "icon_karin.png", Box(30, 30, 3, 0xFFE6DC50u, 0xFF78701Eu));
    ok =
        ok && Save(item + "button_left.png", Labelled(60, 40, 3, 0xFF285A8Cu, kLight, U8(u8"◀"), 22, kLight));
    ok = ok &&
         Save(item + "button_right.png", Labelled(60, 40, 3, 0xFF285A8Cu, kLight, U8(u8"▶"), 22, kLight));
    {
        // The back button stands at (544, 495), where the cards of the third row cover all but its
        // middle: its face is the part between the two columns of cards (x 30 to 134 of it).
        Canvas back(200, 60);
        vgdemo::Panel(back, 30, 0, 104, 60, 0xFF505050u, 0xFF383838u, kLight, 8, 3);
        back.CentredText(30, 0, 104, 60, 24, U8(u8"もどる"), kLight);
        ok = ok && Save(item + "back_game.png", back.Png());
    }
    for (int n = 0; n < 10; ++n) ok = ok && Save(item + std::to_string(n) + ".png", Digit(n));

    // The schedule: panels, title and messages; a white slot cursor; the group buttons (shown
    // while pointed at, over the command frame's own look); OK and Clear with lighter over
    // pictures; the activities' icons (90 x 90) and slot pictures (96 x 56).
    ok = ok && Save(schedule + "schedule_input.png", Box(900, 300, 6, 0xFF283C64u, 0xFFC8D2F0u));
    {
        // The command frame: each group's word at its button's place (32 + 113 g across), so the
        // groups can be seen before the pointer finds their buttons; below the levels a light band
        // (from y 170, 620 on the screen) where the engine writes a level's tip in black, over
        // whatever lies under the schedule.
        Canvas frame(600, 250);
        frame.Clear(0xFFD2C8F0u);
        frame.Rect(4, 4, 592, 162).Colour(0xFF3C2850u).Fill();
        frame.Rect(4, 170, 592, 76).Colour(0xFFF4F0FAu).Fill();
        for (int g = 0; g < 5; ++g)
            frame.CentredText(32 + 113 * g, 0, 100, 56, 20, U8(kGroups[g].word), kLight);
        ok = ok && Save(schedule + "command_flame.png", frame.Png());
    }
    const uint32_t ink = 0xFF2A2238u;
    ok = ok && Save(schedule + "title_schedule.png",
                    Labelled(500, 60, 4, 0xFFF0DC78u, 0xFF645014u, U8(u8"一週間の予定"), 30, ink));
    ok = ok &&
         Save(schedule + "message_schedule.png",
              Labelled(310, 50, 3, 0xFFE6E6E6u, 0xFF505050u, U8(u8"五日分の予定を選んでください"), 19, ink));
    // 310 wide (from x 80): the 決定 button beside it starts at 410.
    ok = ok && Save(schedule + "message_korede.png",
                    Labelled(310, 50, 3, 0xFFB4F0B4u, 0xFF285028u, U8(u8"これでよければ「決定」"), 19, ink));
    ok = ok && Save(schedule + "schedule_waku.png", Box(100, 100, 6, 0x00000000u, 0xFFFFFFFFu));
    for (const auto& group : kGroups)
        ok = ok && Save(schedule + "command_b_" + group.name + ".png",
                        Labelled(100, 56, 3, 0xFF6E5A96u, 0xFFFFFFFFu, U8(group.word), 20, 0xFFFFF0B0u));
    ok = ok && Save(schedule + "schedule_button_ok.png",
                    Labelled(200, 50, 4, 0xFF1E7846u, kLight, U8(u8"決定"), 24, kLight));
    ok = ok && Save(schedule + "schedule_button_ok_over.png",
                    Labelled(200, 50, 4, 0xFF3CB46Eu, 0xFFFFFFFFu, U8(u8"決定"), 24, 0xFFFFF0B0u));
    ok = ok && Save(schedule + "schedule_button_clear.png",
                    Labelled(200, 50, 4, 0xFF781E1Eu, kLight, U8(u8"やり直す"), 24, kLight));
    ok = ok && Save(schedule + "schedule_button_clear_over.png",
                    Labelled(200, 50, 4, 0xFFB43C3Cu, 0xFFFFFFFFu, U8(u8"やり直す"), 24, 0xFFFFF0B0u));
    for (const Activity& a : kActivities) {
        ok = ok &&
             Save(schedule + a.icon + ".png", Labelled(90, 90, 4, a.colour, kLight, U8(a.word), 18, kLight));
        ok = ok && Save(schedule + a.icon + "_over.png",
                        Labelled(90, 90, 4, a.colour, 0xFFFFE650u, U8(a.word), 18, 0xFFFFF0B0u));
        ok = ok && Save(schedule + a.slot + ".png",
                        Labelled(96, 56, 2, 0xFF1E1E28u, a.colour, U8(a.word), 16, kLight));
    }
    ok = ok && Save(data + "/updates/item.csv", std::string(kItems));
    ok = ok && Save(schedule + "schedule.csv", std::string(kScheduleTips));
    if (!ok) std::fprintf(stderr, "vgdemolifesim: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
