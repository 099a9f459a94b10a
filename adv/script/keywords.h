// The keyword table of the scenario language: 340 entries (336 keywords on 321 codes, plus the
// four operators AND, OR, NOT and MOD). Keywords are ordinary symbol-table entries whose code
// field holds the keyword's token code (CAdvScript::RegisterKeywords enters them), so a script
// may write them in any case. Codes with no keyword: 4096, 4146, 4152, 4158, 4171, 4287-4291,
// 4307, 4314, 4403-4405, 4442, and the continuation codes of token_codes.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct KeywordEntry {
    const char* word;  // upper case: A-Z, 0-9 and "_", or the single "@"
    int32_t code;
};

constexpr size_t kKeywordCount = 340;

std::span<const KeywordEntry> KeywordTable();
