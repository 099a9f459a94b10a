// The shooting world's file tables.
#include <cstdio>

#include "shooting/world.h"
#include "shooting/world_resources.h"

namespace shooting_data {

namespace {

// Turns a sprite enumerator into the integer slot an Entry carries; being constexpr, it can be
// used inside the brace initializers below.
constexpr int S(WorldSprite s) {
    return static_cast<int>(s);
}
// Same conversion for pictures; LoadEntry uses the result as the index into pictures_.
constexpr int P(WorldPicture p) {
    return static_cast<int>(p);
}
// Same conversion for sounds; the result indexes sounds_ when the entry's kind is kSound.
constexpr int W(WorldSound s) {
    return static_cast<int>(s);
}

// Builds the first preload list, which PreloadResources walks in order through LoadEntry: the
// fixed entries first, then one entry per combo voice, then the rest. Each entry's kind picks the
// target array and its slot is the index into it, so every slot must lie inside that array.
std::vector<Entry> MakeFirstList() {
    using WS = WorldSprite;
    using WP = WorldPicture;
    using WO = WorldSound;
    std::vector<Entry> l = {
        {Kind::kSound, W(WO::kMedal), "sound\\MEDAL.WAV"},
        {Kind::kSound, W(WO::kClick), "sound\\click.wav"},
        {Kind::kSound, W(WO::kOver), "sound\\over.wav"},
        {Kind::kSound, W(WO::kCancel), "sound\\cancel.wav"},
        {Kind::kSound, W(WO::kNext), "sound\\next.wav"},
        {Kind::kSprite, S(WS::kStar), "player\\tolvimar\\star.ssf"},
        {Kind::kPicture, P(WP::kSkipLabel), "text\\textskip.png"},
        {Kind::kSprite, S(WS::kScoreDigits), "spritefigure\\score\\score.ssf"},
        {Kind::kSprite, S(WS::kHiscoreDigits), "spritefigure\\hiscore\\score.ssf"},
        {Kind::kPicture, P(WP::kScoreLabel), "system\\score.png"},
        {Kind::kPicture, P(WP::kHiscoreLabel), "system\\hiscore.png"},
        {Kind::kSprite, S(WS::kComboDigits), "system\\combo\\figure.ssf"},
    };
    // The array is sized by CShootingWorld::kComboVoices, so that constant must match the twenty
    // names: more names fail to compile, and fewer names leave null pointers that the loop below
    // would push.
    static const char* const kComboVoices[CShootingWorld::kComboVoices] = {
        "sound\\combo\\r0000.wav", "sound\\combo\\r0001.wav", "sound\\combo\\r0002.wav", "sound\\combo\\r0003.wav",
        "sound\\combo\\r0004.wav", "sound\\combo\\r0005.wav", "sound\\combo\\r0006.wav", "sound\\combo\\r0007.wav",
        "sound\\combo\\r0008.wav", "sound\\combo\\r0009.wav", "sound\\combo\\r0010.wav", "sound\\combo\\r0011.wav",
        "sound\\combo\\r0012.wav", "sound\\combo\\r0013.wav", "sound\\combo\\r0014.wav", "sound\\combo\\r0015.wav",
        "sound\\combo\\r0016.wav", "sound\\combo\\r0017.wav", "sound\\combo\\r0018.wav", "sound\\combo\\r0019.wav"};
    // Each voice's slot is its own index, so r0005.wav lands in comboVoices_[5].
    for (int i = 0; i < CShootingWorld::kComboVoices; ++i) l.push_back({Kind::kComboVoice, i, kComboVoices[i]});
    // LoadPlayerResources rescans this list for kSound entries whose slot lies between kShot and
    // kHalfCharge, and reloads them for the dark type, so those five sound entries must stay in
    // this list and inside that enum range. The trailing false on the prompt entry passes bake as
    // false to LoadSprite. BulletML slots 0 to 3 go through LoadBulletDocument, which rejects
    // slots at or past kBulletDocumentSlots.
    const std::vector<Entry> rest = {
        {Kind::kSprite, S(WS::kFeverTitle), "system\\combo\\fever.png"},
        {Kind::kSound, W(WO::kFever), "sound\\combo\\fever.wav"},
        {Kind::kSound, W(WO::kComboJingle), "sound\\combo\\combo01.wav"},
        {Kind::kSprite, S(WS::kPrompt), "text\\messagewindow\\prompt.ssf", false},
        {Kind::kSprite, S(WS::kLight), "player\\tolvimar\\light.ssf"},
        {Kind::kSprite, S(WS::kHalfChargeFlash), "player\\shot1\\flash2.ssf"},
        {Kind::kSprite, S(WS::kBombIcon), "player\\bomb\\bomb.png"},
        {Kind::kSprite, S(WS::kLifeIcon0), "player\\tolvimar\\life_icon.png"},
        {Kind::kSprite, S(WS::kLifeIcon1), "player\\pelzorin\\life_icon.png"},
        {Kind::kSprite, S(WS::kLifeIcon2), "player\\quessra\\life.png"},
        {Kind::kSprite, S(WS::kLifeIcon3), "player\\darktolv\\life_icon.png"},
        {Kind::kSprite, S(WS::kHitArea), "player\\hitarea\\hitarea.ssf"},
        {Kind::kSprite, S(WS::kShotCrash), "player\\shot1\\shot1crash.ssf"},
        {Kind::kSprite, S(WS::kBeamCrash), "player\\shot1\\beam1crash.ssf"},
        {Kind::kSprite, S(WS::kChargeGlow), kChargeGlow},
        {Kind::kSound, W(WO::kShot), "sound\\shot1.wav"},
        {Kind::kSound, W(WO::kShotCrash), "sound\\shot1crash.wav"},
        {Kind::kSound, W(WO::kBeam), "sound\\beam1.wav"},
        {Kind::kSound, W(WO::kBeamCrash), "sound\\beam1crash.wav"},
        {Kind::kSound, W(WO::kHalfCharge), "sound\\beam2.wav"},
        {Kind::kSprite, S(WS::kItemScoreUp), "player\\item\\scoreup.ssf"},
        {Kind::kSprite, S(WS::kItemLight), "player\\item\\light.ssf"},
        {Kind::kSprite, S(WS::kItemTunakan), "player\\item\\tunakan.ssf"},
        {Kind::kPicture, P(WP::kMedalBanner), "System\\MedalHolder\\MEDALGET_STG.png"},
        {Kind::kSprite, S(WS::kExplosion), "effects\\explosion\\explosion1.ssf"},
        {Kind::kSprite, S(WS::kFire9), "patch\\effects\\fire9.ssf"},
        {Kind::kSprite, S(WS::kAura), "patch\\effects\\aura8.ssf"},
        {Kind::kSprite, S(WS::kGlow), "effects\\flash\\glow1.ssf"},
        {Kind::kSprite, S(WS::kDebris), "effects\\explosion\\debiris.ssf"},
        {Kind::kSprite, S(WS::kSmoke), "effects\\smoke\\smoke1.ssf"},
        {Kind::kSprite, S(WS::kSpark0), "effects\\explosion\\firespark01.png"},
        {Kind::kSprite, S(WS::kSpark1), "effects\\explosion\\firespark02.png"},
        {Kind::kSprite, S(WS::kSpark2), "effects\\explosion\\firespark03.png"},
        {Kind::kSprite, S(WS::kSpark3), "effects\\explosion\\firespark04.png"},
        {Kind::kSprite, S(WS::kEnemyFlash), "enemy\\flash.ssf"},
        {Kind::kSprite, S(WS::kFire), "EFFECTS\\FIRE\\fire1.ssf"},
        {Kind::kSprite, S(WS::kBullet), "bullet\\bullet.ssf"},
        {Kind::kSprite, S(WS::kMuzzleFire), "effects\\bullet\\fire.ssf"},
        {Kind::kSprite, S(WS::kGrazePuff), "effects\\bullet\\rub.ssf"},
        {Kind::kSprite, S(WS::kLaser), "bullet\\laser1.ssf"},
        {Kind::kBulletML, 0, "bullet\\ml\\001.xml"},
        {Kind::kBulletML, 1, "bullet\\ml\\002.xml"},
        {Kind::kBulletML, 2, "bullet\\ml\\003.xml"},
        {Kind::kBulletML, 3, "bullet\\ml\\004.xml"},
    };
    // Appending after the loop keeps the combo voices between the fixed entries and the rest, so
    // the load order matches the listing.
    l.insert(l.end(), rest.begin(), rest.end());
    return l;
}

// Builds the second list, which PreloadResources2 loads once. Bullet sound slots are sparse (0 to
// 4, 7, 8, 10, 11, 19 and 25). Slots not listed are not loaded here, so BulletSound returns null
// for them unless something else loads them. Slot 25 must stay below kBulletSoundSlots, since
// LoadEntry indexes without a check.
std::vector<Entry> MakeSecondList() {
    using WS = WorldSprite;
    using WP = WorldPicture;
    using WO = WorldSound;
    return {
        {Kind::kSound, W(WO::kCrash), "sound\\crash.wav"},
        {Kind::kSound, W(WO::kBigCrash), "sound\\bigcrash.wav"},
        {Kind::kSound, W(WO::kHugeCrash), "sound\\hugecrash.wav"},
        {Kind::kSound, W(WO::kScoreUp), "sound\\scoreup.wav"},
        {Kind::kSound, W(WO::kScoreUp2), "sound\\scoreup2.wav"},
        {Kind::kSound, W(WO::kPlayerStart), "sound\\player_start.wav"},
        {Kind::kSound, W(WO::kPlayerCrash), "sound\\player_crash.wav"},
        {Kind::kSound, W(WO::kPlayerBomb), "sound\\player_bomb.wav"},
        {Kind::kSound, W(WO::kPlayerBomb2), "sound\\player_bomb2.wav"},
        {Kind::kSound, W(WO::kPlayerOption), "sound\\player_option.wav"},
        {Kind::kSound, W(WO::kLaser), "patch\\se\\laser.wav"},
        {Kind::kSound, W(WO::kLockOn), "patch\\se\\lockon.wav"},
        {Kind::kSound, W(WO::kGraze), "sound\\rub.wav"},
        {Kind::kBulletSound, 0, "sound\\BULLET0.wav"},
        {Kind::kBulletSound, 1, "sound\\BULLET1.wav"},
        {Kind::kBulletSound, 2, "sound\\BULLET2.wav"},
        {Kind::kBulletSound, 3, "sound\\BULLET3.wav"},
        {Kind::kBulletSound, 4, "sound\\BULLET4.wav"},
        {Kind::kBulletSound, 7, "sound\\BULLET7.wav"},
        {Kind::kBulletSound, 8, "sound\\BULLET8.wav"},
        {Kind::kBulletSound, 10, "sound\\BULLET10.wav"},
        {Kind::kBulletSound, 11, "sound\\BULLET11.wav"},
        {Kind::kBulletSound, 19, "sound\\BULLET19.wav"},
        {Kind::kBulletSound, 25, "sound\\MISSILE1.wav"},
        {Kind::kPicture, P(WP::kPause1), "system\\pause\\pause01.png"},
        {Kind::kPicture, P(WP::kPause2), "system\\pause\\pause02.png"},
        {Kind::kPicture, P(WP::kLifeBarFrame), "player\\option3\\lifebar01.png"},
        {Kind::kPicture, P(WP::kLifeBarFill), "player\\option3\\lifebar02.png"},
        {Kind::kSprite, S(WS::kGameOver), "system\\gameover\\gameover.ssf", false},
        {Kind::kSprite, S(WS::kStageClear), "text\\stageclear2\\stageclear.ssf", false},
        {Kind::kPicture, P(WP::kTallyBombBonus), "text\\result\\result_bombBonus.png"},
        {Kind::kPicture, P(WP::kTallyLifeBonus), "text\\result\\result_lifeBonus.png"},
        {Kind::kPicture, P(WP::kTallyOptionBonus), "text\\result\\result_OptionBonus.png"},
        {Kind::kPicture, P(WP::kTallyTitle), "text\\result\\result_title.png"},
        {Kind::kPicture, P(WP::kTallyTotal), "text\\result\\result_totalbonus.png"},
        {Kind::kSprite, S(WS::kTallyDigits), "spritefigure\\result\\result.ssf"},
        {Kind::kPicture, P(WP::kTallyMul), "text\\result\\mul.png"},
        {Kind::kPicture, P(WP::kTallyEqual), "text\\result\\equal.png"},
    };
}

// One record per player type, indexed 0 to kPlayerTypes minus 1: player sprite, option sprite, two
// event actors, a bomb picture format, cut-in and ex-combo sprites. LoadPlayerBombResources fills
// the %02d with i + 1, so the first tolvimar picture is TOLV_BOMB_01.png. The last type has null
// actors, which LoadPlayerResources skips.
const Character kCharacters[CShootingWorld::kPlayerTypes] = {
    {"player\\tolvimar\\tolvmar.ssf",
     "player\\option1\\option.ssf",
     {"event\\actor\\tolvimar\\tolvimar.ssf", "event\\actor\\kuroneko\\kuroneko.ssf"},
     "player\\tolvimar\\TOLV_BOMB_%02d.png",
     "player\\tolvimar\\cutin.ssf",
     "system\\combo\\tolv\\comboex.ssf"},
    {"player\\pelzorin\\pelzorin.ssf",
     "player\\option2\\option.ssf",
     {"event\\actor\\pelzorin\\pelzorin.ssf", "event\\actor\\sironeko\\sironeko.ssf"},
     "player\\pelzorin\\PELZ_BOMB_%02d.png",
     "player\\pelzorin\\cutin.ssf",
     "system\\combo\\pelz\\comboex.ssf"},
    {"player\\quessra\\player.ssf",
     "player\\option4\\option.ssf",
     {"event\\actor\\quessra\\motion.ssf", "event\\actor\\mikeneko\\mikeneko.ssf"},
     "player\\quessra\\QSRA_BOMB_%02d.png",
     "player\\quessra\\cutin.ssf",
     "system\\combo\\qsra\\comboex.ssf"},
    {"player\\darktolv\\darktolv.ssf",
     "player\\option3\\option.ssf",
     {nullptr, nullptr},
     "player\\darktolv\\BOMB_%02d.png",
     "player\\darktolv\\cutin.ssf",
     "system\\combo\\dark\\comboex.ssf"},
};

// The voice set of one player type. VoicesOf joins a folder with each file stem and ".wav".
struct VoiceTable {
    // Folder prefix for the stems in own; it ends in a backslash, so plain concatenation yields a
    // path.
    const char* folder;
    // Folder prefix for the three companionFiles stems.
    const char* companion;
    // Pairs of voice slot and file stem; the slots need not be consecutive.
    std::vector<std::pair<int, const char*>> own;
    std::array<const char*, 3> companionFiles;  // slots 20-22
};

// Names into consecutive slots from `slot`.
void Run(std::vector<std::pair<int, const char*>>& out, int slot, const char* const* names, int count) {
    // Appends count pairs starting at slot. For example, slot 25 with count 14 fills slots 25 to
    // 38. The names array must hold at least count entries.
    for (int i = 0; i < count; ++i) out.push_back({slot + i, names[i]});
}

// Builds the four tables once, on the first call, through a function-local static. VoicesOf
// indexes the result by player type after checking it against kPlayerTypes, so the vector needs at
// least kPlayerTypes elements.
const std::vector<VoiceTable>& VoiceTables() {
    static const std::vector<VoiceTable> tables = [] {
        std::vector<VoiceTable> t(4);
        // The first type is written out pair by pair. Slots 30 and 31 both name B1264, so they
        // load the same file.
        t[0] = {"sound\\Tolvimar\\",
                "sound\\kuroneko\\",
                {{0, "B1270"}, {1, "B1271"}, {2, "B1272"}, {3, "B0503"}, {4, "B0504"}, {5, "B0508"},
                 {25, "B1261"}, {26, "B1262"}, {27, "B1263"}, {28, "B0509"}, {29, "B0510"}, {30, "B1264"},
                 {31, "B1264"}, {32, "B1269"}, {33, "B0512"}, {34, "B1265"}, {35, "B1266"}, {36, "B1267"},
                 {37, "B1268"}, {38, "B1260"}},
                {"C1224", "C1225", "C1231"}};
        static const char* const kPelz0[] = {"D0497", "D0498", "D0499", "D0476", "D0482", "D0481"};
        static const char* const kPelz25[] = {"D0484", "D0485", "D0486", "D0487", "D0488", "D0489", "D0490",
                                              "D0491", "D0492", "D0493", "D0494", "D0495", "D0496", "D0483"};
        // The own list starts empty and is filled by the two Run calls that follow.
        t[1] = {"sound\\pelzorin\\", "sound\\sironeko\\", {}, {"E0223", "E0224", "E0231"}};
        // Slots 0 to 5.
        Run(t[1].own, 0, kPelz0, 6);
        // Slots 25 to 38, in the order of kPelz25, so D0483 lands in slot 38.
        Run(t[1].own, 25, kPelz25, 14);
        static const char* const kQsra0[] = {"QR0027", "QR0028", "QR0029", "QR0003", "QR0006", "QR0009"};
        static const char* const kQsra25[] = {"QR0014", "QR0015", "QR0016", "QR0017", "QR0018",
                                              "QR0019", "QR0020", "QR0025", "QR0026", "QR0021",
                                              "QR0022", "QR0023", "QR0024", "QR0011"};
        // Same layout as the previous type: six opening voices, then fourteen from slot 25.
        t[2] = {"sound\\quessra\\", "sound\\mikeneko\\", {}, {"MK0021", "MK0022", "MK0023"}};
        Run(t[2].own, 0, kQsra0, 6);
        Run(t[2].own, 25, kQsra25, 14);
        // Eleven opening names fill slots 0 to 10, so slots 6 to 10 are filled only for this type.
        static const char* const kDark0[] = {"X2691", "X2692", "X2693", "X2669", "X2670", "X2671",
                                             "X2672", "X2673", "X2674", "X2675", "X2676"};
        static const char* const kDark25[] = {"X2678", "X2679", "X2680", "X2681", "X2682", "X2683", "X2684",
                                              "X2689", "X2690", "X2685", "X2686", "X2687", "X2688", "X2677"};
        // The first and third companion stems are the same, so slots 20 and 22 load the same file.
        t[3] = {"sound\\darktolv\\", "sound\\toraneko\\", {}, {"V3002", "V3002A", "V3002"}};
        Run(t[3].own, 0, kDark0, 11);
        Run(t[3].own, 25, kDark25, 14);
        return t;
    }();
    return tables;
}

}  // namespace

// Built on the first call and kept for the program's lifetime. The returned reference stays valid,
// which the rescan in LoadPlayerResources relies on.
const std::vector<Entry>& FirstList() {
    static const std::vector<Entry> list = MakeFirstList();
    return list;
}

// Same once-only construction for the second list.
const std::vector<Entry>& SecondList() {
    static const std::vector<Entry> list = MakeSecondList();
    return list;
}

// Returns null for a type outside 0 to kPlayerTypes minus 1. Both player loaders then skip all
// character loading.
const Character* CharacterOf(int type) {
    return type >= 0 && type < CShootingWorld::kPlayerTypes ? &kCharacters[type] : nullptr;
}

// Returns a new list of slot and path pairs: the own voices in table order, then slots 20, 21 and
// 22. For type 0, slot 0 becomes sound\Tolvimar\B1270.wav. An out-of-range type returns an empty
// list.
std::vector<VoiceFile> VoicesOf(int type) {
    std::vector<VoiceFile> out;
    if (type < 0 || type >= CShootingWorld::kPlayerTypes) return out;
    const VoiceTable& t = VoiceTables()[type];
    // Wrapping the folder in std::string makes the plus signs concatenate text rather than add to
    // a pointer.
    for (const auto& [slot, file] : t.own) out.push_back({slot, std::string(t.folder) + file + ".wav"});
    // Companion i goes to slot 20 + i. For type 2, slot 20 becomes sound\mikeneko\MK0021.wav.
    for (int i = 0; i < 3; ++i) out.push_back({20 + i, std::string(t.companion) + t.companionFiles[i] + ".wav"});
    return out;
}

// RunScripts checks only the first name against the data folder to decide whether to run the whole
// list. It then runs the list in this order, so modadv.lua must stay first.
const std::vector<const char*>& ModScripts() {
    static const std::vector<const char*> list = {
        "scripts\\modadv.lua",         "scripts\\modstg.lua",          "scripts\\modbullet.lua",
        "scripts\\modse.lua",          "scripts\\modbgm.lua",          "scripts\\main.lua",
        "scripts\\adv_tolv.lua",       "scripts\\adv_pelz.lua",        "scripts\\adv_qsra.lua",
        "scripts\\adv_dark.lua",       "scripts\\adv_dark2.lua",       "scripts\\bg.lua",
        "scripts\\bg_psp.lua",         "scripts\\bg_pspex.lua",        "scripts\\enemy.lua",
        "scripts\\enemyex.lua",        "scripts\\boss.lua",            "scripts\\boss_process.lua",
        "scripts\\boss_colby.lua",     "scripts\\boss_coutance.lua",   "scripts\\boss_fromarge.lua",
        "scripts\\boss_calvawash.lua", "scripts\\boss_banon.lua",      "scripts\\boss_emmental.lua",
        "scripts\\boss_nezumihime.lua", "scripts\\boss_cuko.lua",      "scripts\\boss_processex.lua",
        "scripts\\boss_colbyex.lua",   "scripts\\boss_coutanceex.lua", "scripts\\boss_fromargeex.lua",
        "scripts\\boss_calvawashex.lua", "scripts\\boss_banonex.lua",  "scripts\\boss_emmentalex.lua",
        "scripts\\boss_nezumihimeex.lua", "scripts\\boss_cukoex.lua",  "scripts\\stage.lua",
        "scripts\\stageex.lua",        "scripts\\stage1ex.lua",        "scripts\\stage2ex.lua",
        "scripts\\stage3ex.lua",       "scripts\\stage4ex.lua",        "scripts\\stage5ex.lua",
        "scripts\\stage6ex.lua",       "scripts\\stage7ex.lua",        "scripts\\countdown.lua",
        "scripts\\tutorial.lua",       "scripts\\gohan.lua",           "scripts\\staffroll.lua",
        "scripts\\staffrollex.lua"};
    return list;
}

}  // namespace shooting_data
