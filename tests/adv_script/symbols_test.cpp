// The keyword table and the symbol table: codes by word, the hash and its collisions, lookup
// modes, the variable accessors, overflow, and the table across a save and a load.
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "adv/script/keywords.h"
#include "adv/script/token_codes.h"
#include "core/base/folders.h"
#include "core/save/game_data.h"
#include "tests/adv_script/engine_fixture.h"
#include "tests/support/test_support.h"

namespace advtest {
namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}
std::string Mixed(std::string s) {
    for (size_t i = 0; i < s.size(); i += 2)
        if (s[i] >= 'A' && s[i] <= 'Z') s[i] = char(s[i] - 'A' + 'a');
    return s;
}

using KeywordTest = EngineTest;

TEST_F(KeywordTest, EveryWordInAnyCaseGivesItsCode) {
    for (const KeywordEntry& k : KeywordTable()) {
        if (std::string(k.word) == "@") continue;  // no name starts with "@": see below
        SCOPED_TRACE(k.word);
        const std::string word = k.word;
        Load(word + " " + Lower(word) + " " + Mixed(word) + " " + word + "X " + word + ":");
        EXPECT_EQ(engine_->token(), k.code);
        EXPECT_EQ(engine_->Scan(), k.code);
        EXPECT_EQ(engine_->Scan(), k.code);
        EXPECT_EQ(engine_->Scan(), tok::kVariable);  // one letter more: a new variable
        EXPECT_EQ(engine_->Scan(), 0);               // followed by ":": a label name
        EXPECT_EQ(engine_->tokenText(), word + ":");
    }
    Load("@ schedule2");
    EXPECT_EQ(engine_->token(), tok::kMacroCall);
    EXPECT_EQ(engine_->Scan(), tok::kSchedule2);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(KeywordTest, TableHoldsTheListedCodesOnly) {
    std::set<int32_t> codes;
    std::set<std::string> words;
    for (const KeywordEntry& k : KeywordTable()) {
        codes.insert(k.code);
        EXPECT_TRUE(words.insert(k.word).second) << k.word << " twice";
    }
    EXPECT_EQ(codes.size(), 325u);  // 321 keyword codes and the four operators
    EXPECT_EQ(*codes.begin(), tok::kAnd);
    EXPECT_EQ(*codes.rbegin(), tok::kLastKeyword);
    const int32_t unused[] = {4096, 4146, 4152, 4158, 4171, 4287, 4288, 4289, 4290, 4291,
                              4307, 4314, 4403, 4404, 4405, 4442, 4145, 4154, 4156, 4160,
                              4164, 4193, 4195, 4294, 4300, 4305, 4362, 4366, 4389};
    for (int32_t code : unused) EXPECT_EQ(codes.count(code), 0u) << code;
    const std::pair<const char*, int32_t> aliases[] = {
        {"WINDOWCLOSE", 4147}, {"CLOSEWINDOW", 4147},    {"WINDOW_CLOSE", 4147},
        {"ENDM", 4378},        {"ENDMACRO", 4378},       {"BGMWAIT", 4363},
        {"CHARA_AUTO", 4306},  {"LAYER_POSITION", 4398}, {"@", 4379}};
    for (const auto& [word, code] : aliases) {
        Load("");
        EXPECT_EQ(engine_->FindSymbol(word, CAdvScript::kFind)->code, code) << word;
    }
}

// Pins the hash: with the magnitude of the signed value, exactly these six pairs of keywords
// share a home slot (an unsigned reading gives other pairs).
TEST_F(KeywordTest, SixCollidingPairsTakeTheTopSixEntries) {
    const std::pair<const char*, const char*> pairs[] = {
        {"CONFIGSYSTEM", "LAYERANGLEPASS"},    {"VIBECLOSE", "LAYER_SCALEPASS_TYPE"},
        {"VIBEDISABLE", "LAYERSKIN"},          {"LAYERADDANIMATION", "SETBGLAYER"},
        {"SETCGLAYER", "LAYER_MOVEPASS_TYPE"}, {"MOVIE", "@"}};
    const CScriptSymbolTable& table = g_GameData->symbols;
    EXPECT_EQ(table.freeIndex, 8494);
    std::set<int32_t> overflow;
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(a);
        const int32_t slot = CAdvScript::HashName(a);
        EXPECT_EQ(CAdvScript::HashName(b), slot);
        const ScriptSymbol& home = table.at(slot);
        ASSERT_GE(home.next, 8494);
        const ScriptSymbol& other = table.at(home.next);
        EXPECT_EQ(std::set<std::string>({home.name, other.name}), std::set<std::string>({a, b}));
        EXPECT_EQ(other.next, 0);
        overflow.insert(home.next);
    }
    EXPECT_EQ(overflow.size(), 6u);
    EXPECT_EQ(table.CountUsed(), 340);
}

TEST_F(KeywordTest, RegisteringAgainRestoresCorruptedCodes) {
    ScriptSymbol* go = engine_->FindSymbol("GOTO", CAdvScript::kFind);
    ScriptSymbol* movie = engine_->FindSymbol("MOVIE", CAdvScript::kFind);
    go->code = tok::kVariable;
    movie->code = 1;
    engine_->RegisterKeywords(CAdvScript::kFindOrCreate);
    EXPECT_EQ(go->code, 4105);
    EXPECT_EQ(movie->code, 4304);
    EXPECT_EQ(g_GameData->symbols.CountUsed(), 340);
    EXPECT_TRUE(Boxes().empty());
}

using SymbolTest = EngineTest;

TEST_F(SymbolTest, HashByHand) {
    EXPECT_EQ(CAdvScript::HashName(""), 0);
    EXPECT_EQ(CAdvScript::HashName("A"), 65);
    EXPECT_EQ(CAdvScript::HashName("AB"), 607);  // (66 * 137 + 65) mod 8500
    // Bytes are signed: "あ" is 0x82 0xA0, h = -96 * 137 - 126 = -13278.
    EXPECT_EQ(CAdvScript::HashName("あ"), 13278 % 8500);
}

TEST_F(SymbolTest, LookupModes) {
    Load("");
    EXPECT_EQ(engine_->FindSymbol("NOPE", CAdvScript::kFind), nullptr);
    ScriptSymbol* a = engine_->FindSymbol("A:", CAdvScript::kDefine);
    a->value = 12;
    EXPECT_EQ(engine_->FindSymbol("A:", CAdvScript::kDefine), a);  // the existing entry comes back
    EXPECT_EQ(engine_->FindSymbol("A:", CAdvScript::kFind), a);
    EXPECT_EQ(a->code, tok::kVariable);
    EXPECT_EQ(ErrorMessages(), (std::vector<std::string>{"NOPEという、ラベル、もしくは変数が見つかりません",
                                                         "そのラベルは既に定義されています"}));
    EXPECT_FALSE(engine_->IsRunFlagSet());
}

TEST_F(SymbolTest, GetVariableFoldsCaseAndSetVariableDoesNot) {
    engine_->SetVariable("abc", 5);
    EXPECT_EQ(engine_->GetVariable("abc"), 0.0);  // reads ABC
    engine_->SetVariable("ABC", 7);
    EXPECT_EQ(engine_->GetVariable("aBc"), 7.0);
    // The second byte of a double-byte character is no letter: 0x83 0x61 stays as it is.
    engine_->SetVariable("\x83\x61", 3);
    EXPECT_EQ(engine_->GetVariable("\x83\x61"), 3.0);
}

// A name whose home slot is 0 (found by search) is found again and never entered twice.
TEST_F(SymbolTest, HomeSlotZeroIsFoundAgain) {
    std::string name;
    for (int i = 0; name.empty() && i < 1000000; ++i) {
        const std::string n = "V" + std::to_string(i);
        if (CAdvScript::HashName(n) == 0) name = n;
    }
    ASSERT_FALSE(name.empty());
    ScriptSymbol* first = engine_->FindSymbol(name, CAdvScript::kFindOrCreate);
    EXPECT_EQ(engine_->IndexOfSymbol(first), 0);
    const int32_t used = g_GameData->symbols.CountUsed();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(engine_->FindSymbol(name, CAdvScript::kFindOrCreate), first);
    EXPECT_EQ(g_GameData->symbols.CountUsed(), used);
    EXPECT_EQ(engine_->SymbolAt(0), first);
    EXPECT_EQ(engine_->SymbolAt(8500), nullptr);
}

TEST_F(SymbolTest, AFullTableReportsOverflowAndHandsOutAScratchEntry) {
    Load("");
    std::vector<std::string> names;
    ScriptSymbol* s = nullptr;
    for (int i = 0; ErrorMessages().empty(); ++i) {
        names.push_back("N" + std::to_string(i));
        s = engine_->FindSymbol(names.back(), CAdvScript::kFindOrCreate);
        ASSERT_NE(s, nullptr);
        s->value = i;
    }
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"変数領域がオーバーフローしました"});
    EXPECT_EQ(engine_->IndexOfSymbol(s), -1);  // the scratch entry, in no chain
    EXPECT_EQ(g_GameData->symbols.freeIndex, 0);
    // Every earlier name still has its own entry and value; the last one has none.
    names.pop_back();
    for (size_t i = 0; i < names.size(); ++i) {
        ScriptSymbol* found = engine_->FindSymbol(names[i], CAdvScript::kFind);
        ASSERT_NE(found, nullptr) << names[i];
        EXPECT_EQ(found->value, double(i));
    }
    EXPECT_EQ(ErrorMessages().size(), 1u);
    EXPECT_EQ(g_GameData->symbols.CountUsed(), 340 + int32_t(names.size()));
}

// Colliding names survive a save slot written and read back through the game record.
TEST_F(SymbolTest, ChainsSurviveASaveAndALoad) {
    vgtest::TempDir dir;
    std::string saveFolder = dir.path() + "/";
    for (char& c : saveFolder)
        if (c == '/') c = '\\';
    g_SaveFolder = saveFolder;
    // Two new names with one home slot, found by search.
    std::vector<std::string> same;
    for (int i = 0; same.size() < 2 && i < 1000000; ++i) {
        const std::string n = "K" + std::to_string(i);
        if (CAdvScript::HashName(n) == 4321) same.push_back(n);
    }
    ASSERT_EQ(same.size(), 2u);
    engine_->SetVariable(same[0], 1.5);
    engine_->SetVariable(same[1], -2.25);
    const int32_t freeIndex = g_GameData->symbols.freeIndex;
    ASSERT_TRUE(g_GameData->SaveSlotWithoutReplay(7));

    auto loaded = std::make_unique<CGameData>();
    ASSERT_TRUE(loaded->LoadSlotWithoutReplay(7));
    g_GameData = loaded.get();
    EXPECT_EQ(engine_->FindSymbol(same[0], CAdvScript::kFind)->value, 1.5);
    EXPECT_EQ(engine_->FindSymbol(same[1], CAdvScript::kFind)->value, -2.25);
    EXPECT_EQ(engine_->FindSymbol("GOTO", CAdvScript::kFind)->code, 4105);
    EXPECT_EQ(loaded->symbols.freeIndex, freeIndex);

    // Adopting the loaded table: the free index from the used count, keyword codes again.
    engine_->FindSymbol("GOTO", CAdvScript::kFind)->code = tok::kVariable;
    engine_->AdoptLoadedSymbols();
    EXPECT_EQ(loaded->symbols.freeIndex, 8499 - 342);  // 340 keywords and the two names
    EXPECT_EQ(engine_->FindSymbol("GOTO", CAdvScript::kFind)->code, 4105);
    EXPECT_EQ(loaded->symbols.CountUsed(), 342);
    EXPECT_TRUE(Boxes().empty());
    g_GameData = record_.get();
}

}  // namespace
}  // namespace advtest
