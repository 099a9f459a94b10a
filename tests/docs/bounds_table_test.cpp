// The guide's tables of what scripts, BulletML documents and pictures may spend give the engine's own
// bounds: each figure a row states is written out from the constant the engine holds it to, so a
// bound changed in the code without the guide (or the other way) fails here.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "adv/script/adv_script.h"
#include "core/lua/lua_host.h"
#include "core/util/xml_guard.h"
#include "platform/gfx/image.h"
#include "shooting/actor_caps.h"
#include "shooting/bullet_runner_base.h"
#include "shooting/bulletml_document.h"
#include "tests/support/test_support.h"

namespace {

// 50000000 -> "50,000,000".
std::string Grouped(long long n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // Walks the digits left to right and puts a comma before any digit that has a multiple of
        // three digits after it. For 50000000 (eight digits), commas go before indices 2 and 5,
        // giving 50,000,000. The i > 0 test keeps a comma off the front of 123.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Wraps the text in Markdown bold markers, so a figure matches only where the guide sets it in
// bold.
std::string Bold(const std::string& s) {
    return "**" + s + "**";
}

// The guide's table row (or the paragraph) that holds `key` inside the section on scripts' bounds
// ("" when none does).
std::string RowOf(const std::string& guide, const std::string& key) {
    // The search covers only the text from the sandbox paragraph to the BulletML heading. A key
    // found first past that heading counts as absent, even if it occurs later.
    const size_t from = guide.find("**The sandbox.**");
    const size_t to = guide.find("### BulletML as this engine runs it");
    if (from == std::string::npos || to == std::string::npos) return "";
    const size_t at = guide.find(key, from);
    if (at == std::string::npos || at > to) return "";
    // With no newline before the key, rfind gives npos and adding one wraps to 0, the start of the
    // guide. A line starting with '|' is a Markdown table row and is returned alone.
    size_t begin = guide.rfind('\n', at) + 1;
    if (guide[begin] == '|') return guide.substr(begin, guide.find('\n', at) - begin);
    // Otherwise the whole paragraph between the blank lines around the key is returned, so a
    // figure on another line of that paragraph still matches.
    begin = guide.rfind("\n\n", at) + 2;
    return guide.substr(begin, guide.find("\n\n", at) - begin);
}

// What the guide's row on what a script makes states for each kind of tolvimar::ScriptActor.
std::vector<std::string> ScriptActorStates() {
    using tolvimar::CapOf;
    using tolvimar::ScriptActor;
    // Builds the shared wording "**alive** and **per frame**" from one kind's cap; each entry
    // below appends the noun the guide uses for that kind.
    auto pair = [](ScriptActor kind) {
        return Bold(std::to_string(CapOf(kind).maxAlive)) + " and " +
               Bold(std::to_string(CapOf(kind).maxPerFrame));
    };
    const tolvimar::ActorCap& enemies = CapOf(ScriptActor::kEnemies);
    // There are nine kinds and ten strings: one per kind, plus a closing phrase that repeats the
    // enemy figures, unbolded, as the refusal limit. Adding a kind fails this assert until its
    // wording is added.
    static_assert(static_cast<int>(ScriptActor::kCount) == 9, "a new kind needs its words in the guide");
    return {Bold(std::to_string(enemies.maxAlive)) + " enemies alive at once and " +
                Bold(std::to_string(enemies.maxPerFrame)) + " made in one frame",
            pair(ScriptActor::kBodies) + " with physics bodies",
            pair(ScriptActor::kEffects) + " effects and explosions",
            pair(ScriptActor::kEmitters) + " bullet emitters",
            pair(ScriptActor::kThreads) + " threads and story runners",
            pair(ScriptActor::kBackgrounds) + " backgrounds",
            pair(ScriptActor::kMenus) + " button menus",
            pair(ScriptActor::kPlayers) + " players",
            pair(ScriptActor::kBanners) + " banners",
            "than " + std::to_string(enemies.maxAlive) + " alive or " + std::to_string(enemies.maxPerFrame) +
                " a frame (by StgEnemy_Create)"};
}

TEST(BoundsTable, TheGuideStatesTheBoundsTheEngineHolds) {
    // An empty read means the guide was not found; stopping here keeps every row check from
    // failing for that one reason.
    const std::string guide = vgtest::ReadBytes(std::string(VG_SOURCE_DIR) + "/docs/guide.md");
    ASSERT_FALSE(guide.empty());
    using namespace bulletbounds;
    // Each entry pairs words that locate a row with the exact strings that row must contain. Sizes
    // shifted right by 20 are stated in whole MB, so a cap of 67108864 bytes must read **64 MB**.
    const struct {
        const char* row;  // words that find the row
        std::vector<std::string> states;
    } rows[] = {
        {"a **run**", {Grouped(kLuaStepBudget) + " steps"}},
        {"the Lua state holds at most", {Bold(std::to_string(kLuaMemoryCap >> 20) + " MB")}},
        {"a script file is at most", {Bold(std::to_string(kLuaMaxScriptSize >> 20) + " MB")}},
        {"`string.rep` refuses",
         {Bold(std::to_string(kLuaMaxMatchDepth)) + " items deep",
          Bold(std::to_string(LUA_MAXCAPTURES)) + " captures"}},
        {"coroutines at once", {Bold(std::to_string(CLua::kThreadSlots)) + " coroutines"}},
        {"a document of at most",
         {Bold(std::to_string(kMaxDocumentSize >> 20) + " MB"), Bold(std::to_string(kMaxXmlDepth)) + " deep",
          Bold(std::to_string(kMaxChildren)) + " child elements"}},
        {"a formula (",
         {Bold(std::to_string(kMaxFormulaLength)) + " characters",
          Bold(std::to_string(kMaxFormulaOperators)) + " operators",
          Bold(std::to_string(kMaxFormulaNesting)) + " levels"}},
        {"values are held to",
         {"repeat counts and frames " + Grouped(static_cast<long long>(kMaxTimes)),
          "speeds " + Grouped(static_cast<long long>(kMaxSpeed)) + " pixels a frame", "parameters 10^9"}},
        {"one enemy's document may take",
         {Bold(Grouped(CBulletRunnerBase::kMaxStepsPerRun)) + " steps",
          Bold(Grouped(CBulletRunnerBase::kMaxFiresPerRun)) + " bullets",
          "more than " + std::to_string(CBulletRunnerBase::kMaxStepsPerRun) + " steps in one frame",
          "more than " + std::to_string(CBulletRunnerBase::kMaxFiresPerRun) + " bullets fired in one frame"}},
        {"bullets with actions of their own alive",
         {Bold(std::to_string(tolvimar::kRunnerBulletCap.maxAlive)) +
              " bullets with actions of their own alive at once and " +
              Bold(std::to_string(tolvimar::kRunnerBulletCap.maxPerFrame)) + " made in one frame",
          "than " + std::to_string(tolvimar::kRunnerBulletCap.maxAlive) + " alive or " +
              std::to_string(tolvimar::kRunnerBulletCap.maxPerFrame) + " a frame"}},
        {"what a script makes", ScriptActorStates()},
        {"pictures decoded at once",
         {Bold(std::to_string(plat::kMaxDecodedPictureBytes >> 20) + " MB"),
          Bold(std::to_string(plat::gfx::kMaxImageSide)) + " pixels a side",
          Bold(Grouped(plat::gfx::kMaxImagePixels)) + " pixels in all"}},
        {"every XML document of the engine",
         {std::to_string(kMaxXmlDepth) + " levels of nesting",
          "cut after " + std::to_string(CAdvScript::kTokenTextSize - 1) + " bytes",
          std::to_string(CAdvScript::kMaxEvalDepth) + " brackets or indices deep"}},
    };
    // The text's "10^9" and "frames" share the figure of the values they name.
    static_assert(kMaxParameter == 1e9 && kMaxFrames == kMaxTimes);
    // Each string is looked for only in its located row, so a matching figure elsewhere in the
    // guide does not pass. A missing row stops the test, since its strings cannot be checked.
    for (const auto& r : rows) {
        const std::string row = RowOf(guide, r.row);
        ASSERT_FALSE(row.empty()) << "the guide has no row with \"" << r.row << "\"";
        for (const std::string& s : r.states)
            EXPECT_NE(row.find(s), std::string::npos) << "\"" << s << "\" in:\n" << row;
    }
}

}  // namespace
