// Writes the data of the demo's life-simulation scene: the item shop's backgrounds, the card
// frame of each item kind, the page buttons and digits, the price icon, the sold-out and
// not-usable marks and the three marker icons ("Parts\item\"); the weekly schedule's panels,
// title, messages, slot cursor, group buttons, OK and Clear, and the icon, over icon and slot
// picture of each activity ("Parts\schedule\"); and the item table "updates\item.csv".
//
//   vgdemolifesim <data folder>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/democommon/demo_files.h"

namespace {

using vgdemo::Box;
using vgdemo::Picture;
using vgdemo::Save;

// A digit 16 x 24: a light rim with n + 1 short bars inside, so each digit looks apart.
std::vector<uint8_t> Digit(int n) {
    return Picture(16, 24, [n](int x, int y) -> uint32_t {
        if (x < 1 || y < 1 || x >= 15 || y >= 23) return 0xFFF0F0F0u;
        const int row = (y - 2) / 2;
        return (y % 2 == 0 && row <= n && x >= 4 && x < 12) ? 0xFFF0F0F0u : 0x00000000u;
    });
}

// The activities: file stem of the icon and the slot picture, and the icon's colour.
struct Activity {
    const char* icon;
    const char* slot;
    uint32_t colour;
};
constexpr Activity kActivities[] = {
    {"icon_study_1", "schedule_study_1", 0xFF3C78DCu},     {"icon_study_2", "schedule_study_2", 0xFF3264C8u},
    {"icon_study_3", "schedule_study_3", 0xFF2850B4u},     {"icon_study_4", "schedule_study_4", 0xFF1E3CA0u},
    {"icon_work_1", "schedule_work_1", 0xFFDC8C3Cu},       {"icon_work_2", "schedule_work_2", 0xFFC87832u},
    {"icon_work_3", "schedule_work_3", 0xFFB46428u},       {"icon_work_4", "schedule_work_4", 0xFFA0501Eu},
    {"icon_reception", "schedule_reception", 0xFFC83C8Cu}, {"icon_reception2", "schedule_reception2", 0xFFB43278u},
    {"icon_reception3", "schedule_reception3", 0xFFA02864u}, {"icon_reception4", "schedule_reception4", 0xFF8C1E50u},
    {"icon_rest", "schedule_rest", 0xFF3CB45Au},           {"icon_rest2", "schedule_rest2", 0xFF32A050u},
    {"icon_lesson", "schedule_lesson", 0xFF8C5AC8u},       {"icon_lesson2", "schedule_lesson2", 0xFF7850B4u},
    {"icon_lesson3", "schedule_lesson3", 0xFF6446A0u},     {"icon_lesson4", "schedule_lesson4", 0xFF503C8Cu},
};

// The item table: number, name, price, description, kind, marker bits.
const char* const kItems =
    "# 番号,名前,値段,説明,種類,印\r\n"
    "1,おにぎり,300,元気が少し戻る,0,1\r\n"
    "2,参考書,1200,勉強がはかどる,1,2\r\n"
    "3,花束,800,お客様に喜ばれる,3,4\r\n"
    "4,古い時計,0,売るためのもの,4,0\r\n"
    "5,お守り,5000,特別な品,5,7\r\n"
    "6,家の鍵,100,大切な鍵,6,0\r\n"
    "7,ケーキ,650,甘くて元気が出る,0,3\r\n";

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
    ok = ok && Save(item + "itemshop.png", Box(1280, 720, 8, 0xFF1E5A5Au, 0xFFB4DCDCu));
    ok = ok && Save(item + "item.png", Box(1280, 720, 8, 0xFF5A1E32u, 0xFFDCB4C8u));
    const struct {
        const char* name;
        uint32_t fill;
    } frames[] = {{"item_recovery", 0xFFF0E6C8u}, {"item_training", 0xFFC8DCF0u}, {"item_reception", 0xFFF0C8DCu},
                  {"item_sell", 0xFFD2D2D2u},     {"item_special", 0xFFF0F0B4u},  {"item_key", 0xFFC8F0C8u}};
    for (const auto& f : frames) ok = ok && Save(item + f.name + ".png", Box(400, 160, 4, f.fill, 0xFF3C3C46u));
    ok = ok && Save(item + "icon_price.png", Box(20, 20, 2, 0xFFF0C83Cu, 0xFF785A14u));
    ok = ok && Save(item + "soldout.png", Box(200, 100, 6, 0xC0C81E1Eu, 0xFFF0F0F0u));
    ok = ok && Save(item + "notuse.png", Box(150, 40, 4, 0xC0505050u, 0xFFF0F0F0u));
    ok = ok && Save(item + "icon_mikan.png", Box(30, 30, 3, 0xFFF0A028u, 0xFF784614u));
    ok = ok && Save(item + "icon_ichigo.png", Box(30, 30, 3, 0xFFE63246u, 0xFF78141Eu));
    ok = ok && Save(item + "icon_karin.png", Box(30, 30, 3, 0xFFE6DC50u, 0xFF78701Eu));
    ok = ok && Save(item + "button_left.png", Box(60, 40, 3, 0xFF285A8Cu, 0xFFF0F0F0u));
    ok = ok && Save(item + "button_right.png", Box(60, 40, 3, 0xFF285A8Cu, 0xFFF0F0F0u));
    ok = ok && Save(item + "back_game.png", Box(200, 60, 3, 0xFF404040u, 0xFFF0F0F0u));
    for (int n = 0; n < 10; ++n) ok = ok && Save(item + std::to_string(n) + ".png", Digit(n));

    // The schedule: panels, title and messages; a white slot cursor; the group buttons (shown
    // while pointed at, over the command frame's own look); OK and Clear with lighter over
    // pictures; the activities' icons (90 x 90) and slot pictures (96 x 56).
    ok = ok && Save(schedule + "schedule_input.png", Box(900, 300, 6, 0xFF283C64u, 0xFFC8D2F0u));
    ok = ok && Save(schedule + "command_flame.png", Box(600, 120, 4, 0xFF3C2850u, 0xFFD2C8F0u));
    ok = ok && Save(schedule + "title_schedule.png", Box(500, 60, 4, 0xFFF0DC78u, 0xFF645014u));
    ok = ok && Save(schedule + "message_schedule.png", Box(400, 50, 3, 0xFFE6E6E6u, 0xFF505050u));
    ok = ok && Save(schedule + "message_korede.png", Box(400, 50, 3, 0xFFB4F0B4u, 0xFF285028u));
    ok = ok && Save(schedule + "schedule_waku.png", Box(100, 100, 6, 0x00000000u, 0xFFFFFFFFu));
    for (const char* group : {"benkyo", "baito", "settai", "yasumi", "tokubetu"})
        ok = ok && Save(schedule + "command_b_" + group + ".png", Box(100, 56, 3, 0xFF6E5A96u, 0xFFFFFFFFu));
    ok = ok && Save(schedule + "schedule_button_ok.png", Box(200, 50, 4, 0xFF1E7846u, 0xFFF0F0F0u));
    ok = ok && Save(schedule + "schedule_button_ok_over.png", Box(200, 50, 4, 0xFF3CB46Eu, 0xFFFFFFFFu));
    ok = ok && Save(schedule + "schedule_button_clear.png", Box(200, 50, 4, 0xFF781E1Eu, 0xFFF0F0F0u));
    ok = ok && Save(schedule + "schedule_button_clear_over.png", Box(200, 50, 4, 0xFFB43C3Cu, 0xFFFFFFFFu));
    for (const Activity& a : kActivities) {
        ok = ok && Save(schedule + a.icon + ".png", Box(90, 90, 4, a.colour, 0xFFF0F0F0u));
        ok = ok && Save(schedule + a.icon + "_over.png", Box(90, 90, 4, a.colour, 0xFFFFE650u));
        ok = ok && Save(schedule + a.slot + ".png", Box(96, 56, 2, 0xFF1E1E28u, a.colour));
    }
    ok = ok && Save(data + "/updates/item.csv", std::string(kItems));
    ok = ok && Save(schedule + "schedule.csv", std::string(kScheduleTips));
    if (!ok) std::fprintf(stderr, "vgdemolifesim: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
