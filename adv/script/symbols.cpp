// The symbol table's rules: the hash, chained lookup with overflow entries taken from the top of
// the table downwards, the variable accessors and the keyword registration.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "adv/script/adv_script.h"
#include "adv/script/keywords.h"
#include "core/save/game_data.h"
#include "core/util/text.h"

namespace {

constexpr int32_t kCount = CScriptSymbolTable::kCount;

bool NameEquals(const ScriptSymbol& s, std::string_view name) {
    return std::strncmp(s.name, name.data(), name.size()) == 0 && s.name[name.size()] == '\0';
}

// A name as the table stores it: at most 127 bytes.
std::string_view Stored(std::string_view name) {
    return name.size() < ScriptSymbol::kNameSize ? name : name.substr(0, ScriptSymbol::kNameSize - 1);
}

void Claim(ScriptSymbol& s, std::string_view name) {
    std::memset(s.name, 0, sizeof s.name);
    std::memcpy(s.name, name.data(), name.size());
}

}  // namespace

CScriptSymbolTable& CAdvScript::Symbols() const {
    return g_GameData->symbols;
}

int32_t CAdvScript::HashName(std::string_view name) {
    uint32_t h = 0;
    for (size_t i = name.size(); i-- > 0;)
        h = h * 137u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(name[i])));
    const auto s = static_cast<int32_t>(h);
    const uint32_t magnitude = s < 0 ? 0u - h : h;  // INT_MIN has the magnitude 2^31
    return static_cast<int32_t>(magnitude % uint32_t(kCount));
}

namespace {

// Walks the name's chain in a table: the index of the name's entry, or -1 with `last` on the
// chain's end.
int32_t WalkChainIn(const CScriptSymbolTable& table, std::string_view name, int32_t& last) {
    int32_t i = CAdvScript::HashName(name);
    // A chain is at most the whole table long; a loaded table is checked for cycles, and the
    // bound keeps a lookup finite whatever the table holds.
    for (int32_t steps = 0; steps < kCount; ++steps) {
        const ScriptSymbol& s = table.at(i);
        if (NameEquals(s, name)) return i;
        if (s.next <= 0 || s.next >= kCount) break;
        i = s.next;
    }
    last = i;
    return -1;
}

}  // namespace

ScriptSymbol* CAdvScript::WalkChain(std::string_view name, int32_t& last) const {
    const int32_t at = WalkChainIn(Symbols(), name, last);
    return at < 0 ? nullptr : &Symbols().at(at);
}

void CAdvScript::NoteReservedNames() {
    reservedNames_.clear();
    const CScriptSymbolTable& table = Symbols();
    for (int32_t i = 0; i < kCount; ++i) {
        const ScriptSymbol& s = table.at(i);
        if (s.IsFree()) continue;
        const std::string name(s.name, strnlen(s.name, ScriptSymbol::kNameSize));
        reservedNames_.emplace_back(name, s.code == tok::kVariable && name.find(':') == std::string::npos);
    }
}

bool CAdvScript::CanHoldReservedNames(const CScriptSymbolTable& table) const {
    int32_t free = 0, freeVariables = 0, missing = 0, missingVariables = 0;
    for (int32_t i = 0; i < kCount; ++i) {
        const ScriptSymbol& s = table.at(i);
        if (!s.IsFree()) continue;
        ++free;
        if (s.code == tok::kVariable) ++freeVariables;
    }
    for (const auto& [name, variable] : reservedNames_) {
        int32_t last = 0;
        const int32_t at = WalkChainIn(table, name, last);
        if (at >= 0) {
            if (variable && table.at(at).code != tok::kVariable) return false;
            continue;
        }
        ++missing;
        if (!variable) continue;
        ++missingVariables;
        // A new name takes its home entry when that is free.
        const ScriptSymbol& home = table.at(HashName(name));
        if (home.IsFree() && home.code != tok::kVariable) return false;
    }
    return missing <= free && missingVariables <= freeVariables;
}

ScriptSymbol* CAdvScript::LookUpSymbol(std::string_view name) const {
    int32_t last = 0;
    return WalkChain(Stored(name), last);
}

const ScriptSymbol* CAdvScript::LookUpSymbolIn(const CScriptSymbolTable& table, std::string_view name) {
    int32_t last = 0;
    const int32_t at = WalkChainIn(table, Stored(name), last);
    return at < 0 ? nullptr : &table.at(at);
}

ScriptSymbol* CAdvScript::FindSymbol(std::string_view name, int mode) {
    name = Stored(name);
    CScriptSymbolTable& table = Symbols();
    const int32_t homeSlot = HashName(name);
    int32_t i = homeSlot;
    if (ScriptSymbol* s = WalkChain(name, i)) {
        if (mode == kDefine) ReportError("そのラベルは既に定義されています");
        return s;
    }
    if (mode == kFind) {
        char message[kTokenTextSize];
        std::snprintf(message, sizeof message, "%.*sという、ラベル、もしくは変数が見つかりません",
                      int(name.size()), name.data());
        std::memcpy(tokenText_.data(), message, sizeof message);
        ReportError(tokenText_.data());
        return nullptr;
    }

    ScriptSymbol& home = table.at(homeSlot);
    if (home.IsFree()) {
        Claim(home, name);
        return &home;
    }
    int32_t& free = table.freeIndex;
    while (free >= 1 && !table.at(free).IsFree()) --free;
    if (free < 1) {
        // Told once: the lookups that follow (a widget reading its variables every frame, the
        // global flags at the end) get the scratch entry without another box.
        if (!overflowReported_) ReportError("変数領域がオーバーフローしました");
        overflowReported_ = true;
        scratch_ = ScriptSymbol{};
        scratch_.code = tok::kVariable;
        Claim(scratch_, name);
        return &scratch_;
    }
    table.at(i).next = free;  // the end of the chain walked above
    ScriptSymbol& entry = table.at(free);
    Claim(entry, name);
    return &entry;
}

void CAdvScript::SetVariable(std::string_view name, double value) {
    FindSymbol(name, kFindOrCreate)->value = value;
}

double CAdvScript::GetVariable(std::string_view name) {
    std::string upper(name);
    ToUpperSjis(upper);
    return FindSymbol(upper, kFindOrCreate)->value;
}

void CAdvScript::RegisterKeywords(int mode) {
    for (const KeywordEntry& k : KeywordTable()) FindSymbol(k.word, mode)->code = k.code;
}

void CAdvScript::AdoptLoadedSymbols() {
    CScriptSymbolTable& table = Symbols();
    table.freeIndex = std::max(0, CScriptSymbolTable::kLastIndex - table.CountUsed());
    overflowReported_ = false;
    RegisterKeywords(kFindOrCreate);
}

int32_t CAdvScript::IndexOfSymbol(const ScriptSymbol* symbol) const {
    const ScriptSymbol* base = Symbols().data();
    const std::less<const ScriptSymbol*> before;  // also ordered for the scratch entry
    if (!symbol || before(symbol, base) || !before(symbol, base + kCount)) return -1;
    return static_cast<int32_t>(symbol - base);
}

ScriptSymbol* CAdvScript::SymbolAt(int32_t index) const {
    return index >= 0 && index < kCount ? &Symbols().at(index) : nullptr;
}
