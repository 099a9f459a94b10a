// The game record: its byte layout and reset values, the accessors' edges, the item table, and
// save slots with their thumbnails and backups.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/base/folders.h"
#include "core/codec/container.h"
#include "core/save/dib_stream.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "platform/sys/test_hooks.h"
#include "platform/text/encoding.h"
#include "tests/support/test_support.h"

namespace {

using namespace gameblock;

std::string EnginePath(const std::string& diskPath) {
    std::string p = diskPath;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p + "\\";
}

// Data and save folders of a test run.
class GameRecord : public testing::Test {
protected:
    void SetUp() override {
        vgtest::WriteBytes(dir_ / "data/updates/item.csv",
                           "# number,name,value,text,kind,value\r\n"
                           "1,Bread,120,Fresh,0,5\r\n"
                           "2,,300,,4,\r\n"              // empty name and text
                           "3\tTea\t 45\tHot\t-1\t+7\n"  // tabs, blanks and signs
                           "#4,skipped,1,x,0,0\n"
                           ",Nameless,,,,\n");
        vgtest::WriteBytes(dir_ / "user/SaveData/.keep", "");
        g_DataFolder = EnginePath(dir_ / "data");
        g_SaveFolder = EnginePath(dir_ / "user/SaveData");
    }
    std::string SaveFile(const std::string& name) const { return dir_ / ("user/SaveData/" + name); }
    vgtest::TempDir dir_;
};

TEST_F(GameRecord, ResetValuesAndLayout) {
    CGameData g;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.header()), 4), "RGMH");
    struct IntField {
        size_t at;
        int32_t reset;
    } ints[] = {
        {320, 1},
        {324, 7},
        {328, 0},
        {340, 3},
        {376, 3},
        {380, 3},
        {416, 3},
        {420, 0},
        {500, 3},
        {1227655, 3000},
        {1227659, 999999999},
        {1227663, 240000000},
        {1227667, 999999999},
        {1271975, 1},
        {1271983, 60},
        {1271987, 90},
        {1271991, 60},
        {1271995, 60},
        {1271999, 30},
        {1272003, 0},
        {1272015, 0},
        {1272019, 30},
        {1408680, 2},
        {1271963, 0},
        {1271967, 0},
        {1271971, 0},
        {1409968, 0},
    };
    for (const auto& f : ints) EXPECT_EQ(g.GetInt(f.at), f.reset) << "offset " << f.at;
    struct FloatField {
        size_t at;
        float reset;
    } floats[] = {{1271979, 30.0f},
                  {1272023, 1.0f},
                  {1272027, 1.0f},
                  {1272031, 1.0f},
                  {1408684, 0.0f},
                  {1230047 + 5, 1.0f},
                  {1230047 + 127 * 9 + 5, 1.0f}};
    for (const auto& f : floats) EXPECT_EQ(g.GetFloat(f.at), f.reset) << "offset " << f.at;
    EXPECT_EQ(g.speedFactor, 1.0f);

    // Accessors write where the layout says.
    g.SetSceneTitle("Title");
    g.SetCalendarText("cal");
    g.SetCalendarTimeText("time");
    g.SetFaceName("face");
    g.SetSavedBgm("BGM\\Theme.OGG", 1, 4410);
    g.SetGameDataString(1, "second");
    g.SetButtonRecord(24, 5, 6, "img", "over", 70, 80);
    g.SetSelectOffset(11, 12);
    g.SetItemSoldOut(77, 1);
    g.SetCharaClothes(127, "dress");
    g.SetCharaSizeParams(127, 41, 42);
    g.AddReplaceText("from", "to");
    g.SetLayerRecord(127, "bg.png");
    struct Text {
        size_t at;
        const char* text;
    } texts[] = {
        {536, "Title"},
        {1407375, "cal"},
        {1407639, "time"},
        {1407903, "face"},
        {1386724, "bgm\\theme.ogg"},
        {1408423, "second"},
        {1387767 + 24 * 784 + 8, "img"},
        {1387767 + 24 * 784 + 264, "over"},
        {1235375 + 127 * 265 + 192, "dress"},
        {1408688, "from"},
        {1408752, "to"},
        {1272035 + 127 * 896 + 1, "bg.png"},
    };
    for (const auto& t : texts) EXPECT_EQ(g.GetText(t.at, 256), t.text) << "offset " << t.at;
    EXPECT_EQ(g.block()[1386723], 1);
    EXPECT_EQ(g.block()[1386723 + 257], 1);
    EXPECT_EQ(g.GetInt(1386723 + 258), 4410);
    EXPECT_EQ(g.GetInt(1387767 + 24 * 784), 5);
    EXPECT_EQ(g.GetInt(1387767 + 24 * 784 + 776), 70);
    EXPECT_EQ(g.GetInt(1387767 + 24 * 784 + 780), 80);
    EXPECT_EQ(g.GetInt(1407367), 11);
    EXPECT_EQ(g.GetInt(1230047), 77);
    EXPECT_EQ(g.block()[1230047 + 4], 1);
    EXPECT_EQ(g.GetInt(1235375 + 127 * 265 + 256), 41);
    EXPECT_EQ(g.block()[1272035 + 127 * 896], 1);
}

TEST_F(GameRecord, AccessorEdges) {
    CGameData g;
    g.AddMoney(INT_MAX);
    EXPECT_EQ(g.GetInt(kMoney), 999999999) << "a large gain stops at the maximum";
    g.AddMoney(INT_MIN);
    EXPECT_EQ(g.GetInt(kMoney), 0) << "a large loss stops at 0";
    g.AddRepayment(INT_MIN);
    EXPECT_EQ(g.GetInt(kRepayment), 0);
    g.AddRepayment(INT_MAX);
    EXPECT_EQ(g.GetInt(kRepayment), 999999999);

    EXPECT_EQ(g.GetItemPriceFactor(9), 1.0f);
    g.SetItemPriceFactor(9, 0.5f);
    g.SetItemPriceFactor(10, 2.0f);
    g.SetItemPriceFactor(9, 0.25f);
    EXPECT_EQ(g.GetItemPriceFactor(9), 0.25f);
    EXPECT_EQ(g.GetInt(kItemStates + kItemStateSize), 10) << "a new number takes the first free entry";

    for (int i = 0; i < 600; ++i) g.AddOwnedItem(i + 1);
    EXPECT_EQ(g.GetOwnedItem(593), 594);
    g.RemoveOwnedItem(0);
    EXPECT_EQ(g.GetOwnedItem(0), 2);
    EXPECT_EQ(g.GetOwnedItem(592), 594);
    EXPECT_EQ(g.GetOwnedItem(593), 0);
    g.RemoveOwnedItem(594);
    g.RemoveOwnedItem(-1);
    EXPECT_EQ(g.GetOwnedItem(0), 2);

    g.AddReplaceText("A", "a");
    g.AddReplaceText("B", "b");
    g.RemoveReplaceText("B");
    EXPECT_EQ(g.GetReplaceFrom(0), "A");
    EXPECT_EQ(g.GetReplaceFrom(1), "");
    for (int i = 0; i < 12; ++i) g.AddReplaceText("K" + std::to_string(i), "v");
    EXPECT_EQ(g.GetReplaceFrom(1), "K0");
    EXPECT_EQ(g.GetReplaceFrom(9), "K8");

    struct Cut {
        const char* in;
        const char* stored;
    } titles[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "ABCDEFGHIJKLMNOPQR"},
        // Nine double-byte characters fill 18 bytes; a tenth is not cut in two.
        {"\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82\xA9\x82\xAB\x82\xAD\x82\xAF\x82\xB1",
         "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82\xA9\x82\xAB\x82\xAD\x82\xAF"},
        {"A\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82\xA9\x82\xAB\x82\xAD\x82\xAF",
         "A\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82\xA9\x82\xAB\x82\xAD"},
    };
    for (const auto& t : titles) {
        g.SetSceneTitle(t.in);
        EXPECT_EQ(g.GetText(kSceneTitle, 1024), t.stored);
    }
    g.SetGameDataString(0, std::string(300, 'x'));
    EXPECT_EQ(g.GetGameDataString(0), std::string(254, 'x'));

    // Indices outside the tables are ignored.
    std::vector<uint8_t> before(g.block(), g.block() + kSize);
    g.SetButtonRecord(25, 1, 1, "x", "y", 1, 1);
    g.SetButtonPosition(-1, 1, 1);
    g.SetCharaName(128, "x");
    g.SetLayerRecord(128, "x");
    g.SetGameDataString(2, "x");
    EXPECT_TRUE(std::equal(before.begin(), before.end(), g.block()));
    EXPECT_EQ(g.GetButtonImage(25), "");
    EXPECT_EQ(g.GetButtonX(30), 0);
    EXPECT_EQ(g.GetLayerRecord(128), nullptr);
    EXPECT_EQ(g.GetCharaName(-1), "");
}

TEST_F(GameRecord, ItemTable) {
    CGameData g;
    ASSERT_EQ(g.itemCount, 4);
    struct Row {
        int32_t number;
        const char* name;
        int32_t shopValue;
        const char* text2;
        int32_t kind, value;
    } rows[] = {{1, "Bread", 120, "Fresh", 0, 5},
                {2, "", 300, "", 4, 0},
                {3, "Tea", 45, "Hot", -1, 7},
                {0, "Nameless", 0, "", 0, 0}};
    for (int i = 0; i < 4; ++i) {
        const auto& it = g.items[size_t(i)];
        EXPECT_EQ(it.number, rows[i].number) << i;
        EXPECT_EQ(it.name, rows[i].name) << i;
        EXPECT_EQ(it.shopValue, rows[i].shopValue) << i;
        EXPECT_EQ(it.text2, rows[i].text2) << i;
        EXPECT_EQ(it.kind, rows[i].kind) << i;
        EXPECT_EQ(it.value, rows[i].value) << i;
    }
    std::string many;
    for (int i = 0; i < 130; ++i) many += std::to_string(i + 1) + ",n,1,t,0,0\n";
    CGameData more;
    more.itemCount = 0;
    more.ParseItemTable(many);
    EXPECT_EQ(more.itemCount, 128);
    EXPECT_EQ(more.items[127].number, 128);
}

// Lines that are not six well-formed fields are skipped, not half-filled, and told once; values
// beyond 32 bits are held to the range.
TEST_F(GameRecord, ItemTableSkipsMalformedLinesAndHoldsNumbersToTheRange) {
    CGameData g;
    g.itemCount = 0;
    const std::vector<std::string> problems = g.ParseItemTable(
        "1,Bread,120,Fresh,0,5\n"
        "2,Short,1\n"         // line 2: three fields
        "3x,Odd,1,t,0,0\n"    // line 3: junk after the digits
        "4,Pear,abc,t,0,0\n"  // line 4: no digits
        "5,Big,99999999999,t,-99999999999,0\n"
        "6,Extra,7,t,1,2,beyond\n"  // a seventh field is ignored
        "\n"
        " 7 ,Spaced, 8 ,t, 0 ,\n");
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0], "line 2: fewer than six fields");
    EXPECT_EQ(problems[1], "line 3: a number field holds something else");
    EXPECT_EQ(problems[2], "line 4: a number field holds something else");
    ASSERT_EQ(g.itemCount, 4);
    const int32_t numbers[] = {1, 5, 6, 7};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g.items[size_t(i)].number, numbers[i]) << i;
    EXPECT_EQ(g.items[1].shopValue, INT32_MAX);
    EXPECT_EQ(g.items[1].kind, INT32_MIN);
    EXPECT_EQ(g.items[2].value, 2);
    EXPECT_EQ(g.items[3].shopValue, 8);

    // Many bad lines: ten told word for word and the rest counted.
    std::string bad;
    for (int i = 0; i < 25; ++i) bad += "x\n";
    const std::vector<std::string> many = g.ParseItemTable(bad);
    ASSERT_EQ(many.size(), 11u);
    EXPECT_EQ(many.back(), "and 15 more lines");

    // Read from the data folder, the problems are told in one box, once for the same file.
    vgtest::WriteBytes(dir_ / "data/updates/item.csv", "1,a,1,b,0,0\n2,b\n");
    plat::test::ClearMessageBoxes();
    CGameData first;
    CGameData second;
    const auto boxes = plat::test::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("line 2: fewer than six fields"), std::string::npos);
    EXPECT_EQ(second.itemCount, 1);
}

// A lead byte takes the next byte only when that byte can end a double-byte character: one before a
// separator or at the end of a field stays a byte of its own, and the separator still cuts.
TEST_F(GameRecord, ItemTableLeadBytesNeverSwallowSeparators) {
    CGameData g;
    g.itemCount = 0;
    const std::vector<std::string> problems = g.ParseItemTable(
        "1,Cake\x82,120,t\x81\t0,5\n"      // a lead byte before a comma and before a tab
        "2,\x83\x41pple,3,\x82\xA0,1,2\n"  // whole characters stay whole
        "3,x\xFC,4,t\xE0,0,0\n");          // the last lead bytes of both ranges
    EXPECT_TRUE(problems.empty()) << problems.front();
    ASSERT_EQ(g.itemCount, 3);
    EXPECT_EQ(g.items[0].name, "Cake\x82");
    EXPECT_EQ(g.items[0].shopValue, 120);
    EXPECT_EQ(g.items[0].text2, "t\x81");
    EXPECT_EQ(g.items[0].kind, 0);
    EXPECT_EQ(g.items[1].name, "\x83\x41pple");
    EXPECT_EQ(g.items[1].text2, "\x82\xA0");
    EXPECT_EQ(g.items[2].name, "x\xFC");
    EXPECT_EQ(g.items[2].text2, "t\xE0");
    EXPECT_EQ(g.items[2].shopValue, 4);
}

// An 800 x 600 24-bit screenshot in the save folder.
void WriteScreenshot(const std::string& path) {
    std::vector<uint8_t> b = {'B', 'M'};
    auto put32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k) b.push_back(uint8_t(v >> (8 * k)));
    };
    put32(54 + 2400 * 600);
    put32(0);
    put32(54);
    put32(40);
    put32(800);
    put32(600);
    b.insert(b.end(), {1, 0, 24, 0});
    for (int k = 0; k < 6; ++k) put32(0);
    for (int i = 0; i < 2400 * 600; ++i) b.push_back(uint8_t(i % 251));
    vgtest::WriteBytes(path, std::string(b.begin(), b.end()));
}

TEST_F(GameRecord, SlotRoundTripWithThumbnail) {
    WriteScreenshot(SaveFile("screenshot.bmp"));
    CGameData g;
    g.SetInt(kDifficulty, 4);
    g.SetInt64(kScore, 123456789012LL);
    g.SetSceneTitle("scene");
    for (size_t i = 0; i < 5000; ++i) g.block()[kSymbols + i * 37] = uint8_t(i);
    ASSERT_TRUE(g.SaveSlotWithoutReplay(7));
    const std::string slot = vgtest::ReadBytes(SaveFile("slot007.vstrgl"));
    ASSERT_GE(slot.size(), 24u);
    EXPECT_EQ(slot.substr(0, 4), std::string("vlz\0", 4));
    uint32_t unpacked;
    std::memcpy(&unpacked, slot.data() + 16, 4);
    EXPECT_EQ(unpacked, kSize);
    const std::string thumb = vgtest::ReadBytes(SaveFile("slot007.bmp"));
    EXPECT_EQ(thumb.substr(0, 2), "BM");
    EXPECT_EQ(thumb.size(), 54u + 77u * 412u);
    EXPECT_EQ(g.GetThumbnailPath(7), g_SaveFolder + "slot007.bmp");
    // An earlier version's thumbnail (a BMP named .jpg) is the one shown until the slot is saved
    // again, which replaces it by a .bmp.
    vgtest::WriteBytes(SaveFile("slot006.jpg"), thumb);
    EXPECT_EQ(g.GetThumbnailPath(6), g_SaveFolder + "slot006.jpg");
    ASSERT_TRUE(g.SaveSlotWithoutReplay(6));
    EXPECT_EQ(g.GetThumbnailPath(6), g_SaveFolder + "slot006.bmp");
    EXPECT_FALSE(std::filesystem::exists(SaveFile("slot006.jpg")));
    EXPECT_TRUE(std::regex_match(g.GetText(kSaveDate, 64), std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2})")))
        << g.GetText(kSaveDate, 64);

    CGameData loaded;
    ASSERT_TRUE(loaded.LoadSlotWithoutReplay(7));
    EXPECT_TRUE(std::equal(g.block(), g.block() + kSize, loaded.block()));
    EXPECT_EQ(loaded.speedFactor, 1.1f);
    EXPECT_EQ(loaded.slotDataFlag, 1);

    // A record of another size is refused whole; the current record stays.
    std::vector<uint8_t> shorter(kSize - 1, 0);
    std::vector<uint8_t> file = BuildContainer(shorter.data(), shorter.size());
    vgtest::WriteBytes(SaveFile("slot008.vstrgl"), std::string(file.begin(), file.end()));
    EXPECT_FALSE(loaded.LoadSlotWithoutReplay(8));
    EXPECT_FALSE(loaded.LoadSlotWithoutReplay(9)) << "missing";
    EXPECT_TRUE(std::equal(g.block(), g.block() + kSize, loaded.block()));

    // Saving again keeps the previous slot as a backup, which a damaged slot falls back to.
    g.SetInt(kStage, 5);
    ASSERT_TRUE(g.SaveSlotWithoutReplay(7));
    EXPECT_EQ(vgtest::ReadBytes(SaveFile("slot007.vstrgl.bak")), slot);
    const std::string second = vgtest::ReadBytes(SaveFile("slot007.vstrgl"));
    vgtest::WriteBytes(SaveFile("slot007.vstrgl"), second.substr(0, second.size() - 10));
    CGameData fallback;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(fallback.LoadSlotWithoutReplay(7));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fallback.GetInt(kStage), 1) << "the backup holds the first save";
    EXPECT_NE(
        err.find("[msgbox] " + plat::SjisToUtf8("情報") + ": " +
                 plat::SjisToUtf8("スロット7のセーブデータを読み込めなかったため、ひとつ前のセーブデータを")),
        std::string::npos)
        << err;
    EXPECT_NE(err.find(dir_ / "user/SaveData/slot007.vstrgl"), std::string::npos)
        << "the path as on disk: " << err;

    // Deleting a slot deletes its backup too: the deleted save cannot come back.
    EXPECT_TRUE(g.DeleteSlot(7));
    EXPECT_FALSE(g.DeleteSlot(7));
    EXPECT_FALSE(std::filesystem::exists(SaveFile("slot007.vstrgl.bak")));
    EXPECT_FALSE(fallback.LoadSlotWithoutReplay(7));
    EXPECT_EQ(vgtest::ReadBytes(SaveFile("slot007.bmp")).size(), thumb.size()) << "the thumbnail stays";
}

// The head of a slot (what the slot screen shows) reads as the whole slot does, from the backup
// when the file is damaged, and nothing past the head changes in the record that takes it.
TEST_F(GameRecord, SlotHeadReadsTheTextsOnly) {
    CGameData g;
    g.SetSceneTitle("scene");
    g.SetText(kMessageText, 1024, "last words");
    g.SetInt(kMessageInt, 5);
    ASSERT_TRUE(g.SaveSlotWithoutReplay(3));
    CGameData head;
    head.SetInt(kMessageInt, 9);
    ASSERT_TRUE(head.LoadSlotHead(CGameData::SlotFileName(3)));
    EXPECT_EQ(head.GetSceneTitle(), "scene");
    EXPECT_EQ(head.GetMessageText(), "last words");
    EXPECT_EQ(head.GetSaveDateText(), g.GetSaveDateText());
    EXPECT_TRUE(std::equal(g.block(), g.block() + kSlotHead, head.block()));
    EXPECT_EQ(head.GetInt(kMessageInt), 9) << "past the head";
    EXPECT_EQ(head.slotDataFlag, 0) << "not a loaded game";

    g.SetSceneTitle("second");
    ASSERT_TRUE(g.SaveSlotWithoutReplay(3));  // the first save becomes the backup
    const std::string second = vgtest::ReadBytes(SaveFile("slot003.vstrgl"));
    vgtest::WriteBytes(SaveFile("slot003.vstrgl"), second.substr(0, second.size() - 10));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(head.LoadSlotHead(CGameData::SlotFileName(3)));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(head.GetSceneTitle(), "scene") << "from the backup";

    std::vector<uint8_t> shorter(kSize - 1, 0);
    std::vector<uint8_t> file = BuildContainer(shorter.data(), shorter.size());
    vgtest::WriteBytes(SaveFile("slot004.vstrgl"), std::string(file.begin(), file.end()));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(head.LoadSlotHead(CGameData::SlotFileName(4))) << "another record size";
    EXPECT_FALSE(head.LoadSlotHead(CGameData::SlotFileName(5))) << "missing";
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(head.GetSceneTitle(), "scene");
}

// A table that needs a few repairs is taken (the repairs logged); one that needs more, as random
// bytes of the right size do, marks the slot damaged: refused, and the record keeps what it held.
TEST_F(GameRecord, ASlotWhoseSymbolTableNeedsMoreThanAFewRepairsIsRefused) {
    struct Case {
        const char* what;
        int brokenLinks;  // entries whose link leaves the table
        bool randomBlock;
        bool loads;
    } cases[] = {{"sound", 0, false, true},
                 {"a few links out of the table", 3, false, true},
                 {"many links out of the table", 40, false, false},
                 {"random bytes", 0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> block(kSize, 0);
        if (c.randomBlock) {
            uint32_t x = 12345;
            for (uint8_t& b : block) b = uint8_t((x = x * 1103515245u + 12345u) >> 16);
        }
        for (int i = 0; i < c.brokenLinks; ++i) {
            const int32_t next = 9000 + i;
            std::memcpy(&block[kSymbols + size_t(i) * kSymbolSize + 140], &next, 4);
        }
        std::strcpy(reinterpret_cast<char*>(&block[kSymbols + 100 * kSymbolSize]), "FROMSLOT");
        std::vector<uint8_t> file = BuildContainer(block.data(), block.size());
        vgtest::WriteBytes(SaveFile("slot013.vstrgl"), std::string(file.begin(), file.end()));

        CGameData record;
        record.SetInt(kStage, 6);
        std::strcpy(record.symbols.at(100).name, "MINE");
        testing::internal::CaptureStderr();
        EXPECT_EQ(record.LoadSlotWithoutReplay(13), c.loads);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.loads) {
            EXPECT_STREQ(record.symbols.at(100).name, "FROMSLOT");
            EXPECT_EQ(record.GetInt(kStage), 0);
        } else {
            EXPECT_STREQ(record.symbols.at(100).name, "MINE");
            EXPECT_EQ(record.GetInt(kStage), 6);
            EXPECT_NE(err.find("damaged (symbol table"), std::string::npos) << err;
        }
    }
}

// A slot whose unpacked-size field lost a bit, or whose file is gone while its backup stayed,
// loads the backup.
TEST_F(GameRecord, UnreadableSlotLoadsItsBackup) {
    CGameData g;
    g.SetInt(kStage, 4);
    std::vector<uint8_t> good = BuildContainer(g.block(), kSize);
    std::string goodFile(good.begin(), good.end());
    std::string bitFlipped = goodFile;
    bitFlipped[16] ^= 0x01;  // 1,409,972 becomes 1,409,973
    for (int slot : {11, 12}) {
        if (slot == 11) vgtest::WriteBytes(SaveFile("slot011.vstrgl"), bitFlipped);
        vgtest::WriteBytes(SaveFile("slot0" + std::to_string(slot) + ".vstrgl.bak"), goodFile);
        CGameData loaded;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(loaded.LoadSlotWithoutReplay(slot)) << slot;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded.GetInt(kStage), 4) << slot;
        EXPECT_NE(err.find(plat::SjisToUtf8("スロット" + std::to_string(slot) + "のセーブデータを")),
                  std::string::npos)
            << err;
    }
    // Saving over the damaged slot keeps the sound backup.
    ASSERT_TRUE(g.SaveSlotWithoutReplay(11));
    EXPECT_EQ(vgtest::ReadBytes(SaveFile("slot011.vstrgl.bak")), goodFile);
}

TEST_F(GameRecord, SlotWithReplayAndClone) {
    CReplay streams[kReplayStreams];
    streams[4].StartRecording();
    for (uint32_t w : {1u, 1u, 1u, 16u, 16u, 0u, 8u, 8u}) streams[4].Process(w);
    streams[4].startLives = 2;
    g_ReplayStreams = nullptr;
    CGameData g;
    g.SetStage(3);
    EXPECT_FALSE(g.SaveSlot(2)) << "no input streams to write";
    g_ReplayStreams = &streams;
    ASSERT_TRUE(g.SaveSlot(2));
    EXPECT_EQ(vgtest::ReadBytes(SaveFile("replay_slot002.vstrgl")).substr(0, 19), "VESTRIGAL REPLAY1.2");

    CReplay loaded[kReplayStreams];
    g_ReplayStreams = &loaded;
    CGameData back;
    ASSERT_TRUE(back.LoadSlot(2));
    EXPECT_EQ(back.GetStage(), 3);
    EXPECT_EQ(loaded[4].RunCount(), streams[4].RunCount());
    EXPECT_EQ(loaded[4].startLives, 2);
    // The slot counts as loaded when its replay file is gone.
    vgtest::WriteBytes(SaveFile("replay_slot002.vstrgl"), "damaged");
    EXPECT_TRUE(back.LoadSlot(2));
    g_ReplayStreams = nullptr;

    // A copy holds the block and header; its in-memory values are fresh.
    std::unique_ptr<CGameData> copy(back.Clone());
    EXPECT_TRUE(std::equal(back.block(), back.block() + kSize, copy->block()));
    EXPECT_EQ(copy->slotDataFlag, 0);
    EXPECT_EQ(copy->itemCount, 4);
}

TEST_F(GameRecord, SavingFlagAndUnwritableFolder) {
    CGlobalFlag flag(EnginePath(dir_ / "user"), nullptr);
    flag.setSavingFlag(0);
    CGameData g;
    EXPECT_TRUE(g.SaveSlotWithoutReplay(3));
    EXPECT_EQ(vgtest::ReadBytes(SaveFile("slot003.vstrgl")), "");
    flag.setSavingFlag(1);
    g_SaveFolder = EnginePath(dir_ / "missing/folder");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(g.SaveSlotWithoutReplay(3)) << "a failed write is reported";
    EXPECT_FALSE(g.SaveSlotWithoutReplay(3));
    const std::string err = testing::internal::GetCapturedStderr();
    // The player is told once, not at every save.
    const std::string box = "[msgbox] " + plat::SjisToUtf8("情報") + ": " +
                            plat::SjisToUtf8("セーブデータを書き込めませんでした");
    const size_t first = err.find(box);
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(box, first + 1), std::string::npos) << err;
}

}  // namespace

namespace {

std::string Le32Bytes(uint32_t v) {
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// The stamp of the scenario a slot points into, as the story engine sets it.
struct StampScope {
    ScenarioStamp saved = g_ScenarioStamp;
    explicit StampScope(ScenarioStamp s) { g_ScenarioStamp = s; }
    ~StampScope() { g_ScenarioStamp = saved; }
};

// A slot file is its container followed by "VSUM", the scenario's size and hash and a CRC-32 of
// every byte before the CRC, all little-endian.
TEST_F(GameRecord, ASlotEndsWithTheScenarioStampAndItsChecksum) {
    const StampScope stamp({0x01020304u, 0xA1B2C3D4u});
    CGameData g;
    g.SetSceneTitle("stamped");
    ASSERT_TRUE(g.SaveSlotWithoutReplay(2));
    const std::string file = vgtest::ReadBytes(SaveFile("slot002.vstrgl"));
    ASSERT_GE(file.size(), 24u + 16u);
    uint32_t stored = 0;
    std::memcpy(&stored, file.data() + 20, 4);
    ASSERT_EQ(file.size(), 24u + stored + 16u) << "the container, then 16 bytes";
    const std::string body = file.substr(0, file.size() - 4);
    const std::string expected =
        std::string("VSUM") + "\x04\x03\x02\x01" + "\xD4\xC3\xB2\xA1" + Le32Bytes(vgtest::BitwiseCrc32(body));
    EXPECT_EQ(file.substr(24 + stored), expected);
    EXPECT_EQ(file.substr(4, 4), std::string("\x10\0\0\0", 4)) << "the header says a 16-byte trailer follows";

    CGameData loaded;
    ASSERT_TRUE(loaded.LoadSlotWithoutReplay(2));
    EXPECT_EQ(loaded.GetSceneTitle(), "stamped");
    EXPECT_TRUE(loaded.slotTrailer.present);
    EXPECT_EQ(loaded.slotTrailer.scenario.size, 0x01020304u);
    EXPECT_EQ(loaded.slotTrailer.scenario.hash, 0xA1B2C3D4u);

    // A slot of the first format (the container alone) still loads, with no stamp.
    const std::vector<uint8_t> plain = BuildContainer(g.block(), kSize);
    vgtest::WriteBytes(SaveFile("slot003.vstrgl"), std::string(plain.begin(), plain.end()));
    CGameData old;
    ASSERT_TRUE(old.LoadSlotWithoutReplay(3));
    EXPECT_EQ(old.GetSceneTitle(), "stamped");
    EXPECT_FALSE(old.slotTrailer.present);
}

// One byte changed anywhere in a slot the engine wrote, header, record or trailer: the slot is
// refused and the record keeps what it held.
TEST_F(GameRecord, ASlotWithAnyByteChangedIsRefused) {
    const StampScope stamp({1234u, 0x5EEDu});
    CGameData g;
    g.SetSceneTitle("written");
    for (size_t i = 0; i < 4000; ++i) g.block()[kSymbols + i * 53] = uint8_t(i * 7);
    ASSERT_TRUE(g.SaveSlotWithoutReplay(4));
    const std::string file = vgtest::ReadBytes(SaveFile("slot004.vstrgl"));
    const size_t n = file.size();
    struct Case {
        const char* where;
        size_t at;
    } cases[] = {
        {"container magic", 1},    {"first zero field", 5},         {"second zero field", 9},
        {"packed flag", 12},       {"unpacked size", 18},           {"stored size", 21},
        {"first record byte", 24}, {"middle of the record", n / 2}, {"last record byte", n - 17},
        {"trailer magic", n - 16}, {"scenario size", n - 12},       {"scenario hash", n - 7},
        {"checksum", n - 1},
    };
    for (const Case& c : cases) {
        std::string changed = file;
        changed[c.at] = char(changed[c.at] ^ 0x10);
        vgtest::WriteBytes(SaveFile("slot005.vstrgl"), changed);
        CGameData record;
        record.SetSceneTitle("before");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(record.LoadSlotWithoutReplay(5)) << c.where;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(record.GetSceneTitle(), "before") << c.where;
        EXPECT_EQ(record.slotDataFlag, 0) << c.where;
    }
    vgtest::WriteBytes(SaveFile("slot005.vstrgl"), file);
    CGameData record;
    EXPECT_TRUE(record.LoadSlotWithoutReplay(5)) << "the bytes as written";
}

// The formats a slot file has had, and the current one cut before its trailer. A file cut so is
// damaged (its backup used when sound), for the whole load and for the head the slot screens
// read; the two older formats, each recognised by its header, load.
TEST_F(GameRecord, ASlotCutBeforeItsTrailerIsDamagedWhileOlderFormatsLoad) {
    const StampScope stamp({77u, 0xBEEFu});
    CGameData g;
    g.SetSceneTitle("formats");
    ASSERT_TRUE(g.SaveSlotWithoutReplay(6));
    const std::string current = vgtest::ReadBytes(SaveFile("slot006.vstrgl"));
    const std::string cut = current.substr(0, current.size() - 16);
    const std::vector<uint8_t> plain = BuildContainer(g.block(), kSize);
    std::vector<uint8_t> second = plain;  // the trailer after an unmarked header
    AppendSlotTrailer(second, ScenarioStamp{77u, 0xBEEFu});
    std::string unknownMark = current;
    unknownMark[4] = 8;
    struct Case {
        const char* what;
        std::string bytes;
        bool loads, stamped;
    } cases[] = {
        {"the current format", current, true, true},
        {"the current format cut before its trailer", cut, false, false},
        {"another mark in the header", unknownMark, false, false},
        {"the first format (the container alone)", std::string(plain.begin(), plain.end()), true, false},
        {"the second format (a trailer, no mark)", std::string(second.begin(), second.end()), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vgtest::WriteBytes(SaveFile("slot007.vstrgl"), c.bytes);
        CGameData record, head;
        testing::internal::CaptureStderr();
        EXPECT_EQ(record.LoadSlotWithoutReplay(7), c.loads);
        EXPECT_EQ(head.LoadSlotHead(CGameData::SlotFileName(7)), c.loads);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(record.GetSceneTitle(), c.loads ? "formats" : "");
        EXPECT_EQ(head.GetSceneTitle(), c.loads ? "formats" : "");
        EXPECT_EQ(record.slotTrailer.present, c.stamped);
        if (!c.loads) {
            EXPECT_NE(err.find("[save] damaged"), std::string::npos) << err;
        }
    }
    // Cut, with a sound backup: the backup is what loads.
    vgtest::WriteBytes(SaveFile("slot007.vstrgl"), cut);
    vgtest::WriteBytes(SaveFile("slot007.vstrgl.bak"), current);
    CGameData record;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(record.LoadSlotWithoutReplay(7));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cut short"), std::string::npos) << err;
    EXPECT_NE(err.find("loaded from the backup"), std::string::npos) << err;
}

// A save over a slot whose file fails only its checksum (the container inside is sound) keeps the
// backup it had: a file that does not load soundly never becomes the backup.
TEST_F(GameRecord, ASlotFailingItsChecksumNeverBecomesTheBackup) {
    CGameData g;
    g.SetSceneTitle("first");
    ASSERT_TRUE(g.SaveSlotWithoutReplay(8));
    const std::string first = vgtest::ReadBytes(SaveFile("slot008.vstrgl"));
    g.SetSceneTitle("second");
    ASSERT_TRUE(g.SaveSlotWithoutReplay(8));
    ASSERT_EQ(vgtest::ReadBytes(SaveFile("slot008.vstrgl.bak")), first);
    std::string second = vgtest::ReadBytes(SaveFile("slot008.vstrgl"));
    second.back() = char(second.back() ^ 0x01);  // the checksum's last byte
    vgtest::WriteBytes(SaveFile("slot008.vstrgl"), second);
    ASSERT_TRUE(
        ParseContainer(reinterpret_cast<const uint8_t*>(second.data()), second.size() - 16, kSize).ok())
        << "only the checksum is wrong";
    g.SetSceneTitle("third");
    ASSERT_TRUE(g.SaveSlotWithoutReplay(8));
    EXPECT_EQ(vgtest::ReadBytes(SaveFile("slot008.vstrgl.bak")), first);
}

// A slot's run counters (each counts up by one from 0) outside 0..kMaxRunCount are held at load,
// so that the next count cannot overflow; those inside stay.
TEST_F(GameRecord, ASlotsRunCountersAreHeldAtLoad) {
    CGameData g;
    g.SetInt(kGameOvers, INT32_MAX);
    g.SetInt(kContinues, INT32_MIN);
    g.SetInt(kBombsUsed, 77);
    ASSERT_TRUE(g.SaveSlotWithoutReplay(9));
    CGameData loaded;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loaded.LoadSlotWithoutReplay(9));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded.GetInt(kGameOvers), CGameData::kMaxRunCount);
    EXPECT_EQ(loaded.GetInt(kContinues), 0);
    EXPECT_EQ(loaded.GetInt(kBombsUsed), 77);
    EXPECT_NE(err.find("held to"), std::string::npos) << err;
}

}  // namespace
