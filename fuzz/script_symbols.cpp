// A save slot's symbol table from arbitrary bytes: loaded into the game record (checked and
// repaired), then looked up and filled by the engine. No walk may leave the table or loop.
// Then the place anchors a slot keeps beside its position, from the same bytes (read raw, and
// made into a sound record of arbitrary anchors), looked for in a small scenario with the
// table's return points: a place is found only where its label's lines give its fingerprint.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "adv/script/adv_script.h"
#include "adv/script/place_record.h"
#include "fuzz/adv_engine_setup.h"
#include "platform/plat_test.h"

namespace {

// Reads input bytes one at a time (zeros once they run out).
struct ByteStream {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Next() { return at < size ? data[at++] : 0; }
    uint32_t Next32() {
        return uint32_t(Next()) | uint32_t(Next()) << 8 | uint32_t(Next()) << 16 | uint32_t(Next()) << 24;
    }
};

void CheckPlaces(CAdvScript& engine, CGameData& record, const uint8_t* data, size_t size) {
    static const std::string kScenario =
        "A = 1\r\nGOSUB SUB\r\n# c\r\nB = 2\r\nLABEL SUB\r\nFOR I = 1 TO 2\r\n\r\nWAIT "
        "5\r\nNEXT\r\nRETURN\r\n"
        "LABEL OTHER\r\nC = 3\r\n";
    engine.SetScenarioText(kScenario);
    engine.ScanFrom(engine.TextStart());
    engine.PreScan(CAdvScript::kFindOrCreate);
    std::vector<uint32_t> feeds;
    for (uint32_t i = 0; i < kScenario.size(); ++i)
        if (kScenario[i] == '\n') feeds.push_back(i);
    const PlaceFinder finder(kScenario, feeds, engine.LabelMarks());
    uint8_t* field = record.block() + gameblock::kScriptFile;
    const auto check = [&] {
        const CAdvScript::SavedPlaces places = engine.FindSavedPlaces(record);
        if (places.outcome != CAdvScript::SavedPlaces::kFound) return;
        std::vector<PlaceAnchor> anchors;
        if (!placerecord::Read(field + placerecord::kFieldOffset, placerecord::kSize, anchors))
            __builtin_trap();
        // The place found is one whose own anchor is the one stored.
        const PlaceAnchor again = finder.Anchor(places.reading);
        if (again.label != anchors[0].label || again.lines != anchors[0].lines ||
            again.endOfPart != anchors[0].endOfPart || again.fingerprint != anchors[0].fingerprint)
            __builtin_trap();
        for (const auto& r : places.returns)
            if (r.which < 0 || r.which > 2 || r.depth < 1 || r.resume < 2) __builtin_trap();
        engine.TakeSavedPlaces(places);
        if (engine.ReadPosition() < engine.TextStart() ||
            engine.ReadPosition() > engine.TextStart() + engine.TextLength() + 1)
            __builtin_trap();
    };
    // The raw bytes.
    std::memset(field, 0, 1024);
    std::memcpy(field, "main.txt", 8);
    std::memcpy(field + placerecord::kFieldOffset, data, std::min(size, placerecord::kSize));
    check();

    // A sound record of anchors the bytes describe: labels of the scenario or of the bytes, counts,
    // fingerprints of the bytes or of a real place; the record's line and depths to match.
    ByteStream in{data, size};
    std::vector<PlaceAnchor> anchors;
    const size_t count = 1 + in.Next() % 6;
    const std::vector<LabelMark>& marks = engine.LabelMarks();
    for (size_t n = 0; n < count; ++n) {
        const uint8_t how = in.Next();
        PlaceAnchor a = finder.Anchor(int32_t(in.Next32() % 40) - 4);
        if (how & 1) a.lines = in.Next32() % 16;
        if (how & 2) a.fingerprint = uint64_t(in.Next32()) << 32 | in.Next32();
        if (how & 4) a.endOfPart = !a.endOfPart;
        if (how & 8) a.label = marks.empty() ? std::string() : marks[in.Next() % marks.size()].name;
        if (how & 16) a.label = std::string(in.Next() % 8, char('A' + in.Next() % 26));
        a.saved = int32_t(in.Next32());
        a.kind = n == 0 ? uint8_t(PlaceAnchor::kReading) : uint8_t(1 + in.Next() % 3);
        a.depth = n == 0 ? 0 : uint16_t(1 + in.Next() % 4);
        anchors.push_back(a);
    }
    std::memset(field + placerecord::kFieldOffset, 0, placerecord::kSize);
    if (!placerecord::Write(anchors, field + placerecord::kFieldOffset, placerecord::kSize)) __builtin_trap();
    record.SetInt(gameblock::kScriptLine, anchors[0].saved);
    for (int which = 0; which < 3; ++which)
        record.SetInt(gameblock::kStackDepths + 4 * size_t(which), in.Next() % 5);
    static const char* const kPrefixes[3] = {"GS:", "FS:", "MS:"};
    for (size_t n = 1; n < anchors.size(); ++n)
        if (ScriptSymbol* s = engine.FindSymbol(
                kPrefixes[anchors[n].kind - 1] + std::to_string(anchors[n].depth), CAdvScript::kFindOrCreate))
            s->value = anchors[n].saved;
    check();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static AdvFuzzSetup setup;
    static std::vector<uint8_t> block(gameblock::kSize);
    plat::test::ClearMessageBoxes();
    CAdvScript engine;
    // The engine's fresh table as a slot would hold it, then the input laid over part of it:
    // the first two bytes pick the entry where the input's bytes begin.
    setup.record.symbols.StoreToBlock(block.data());
    if (size >= 2) {
        const size_t entry = (size_t(data[0]) | size_t(data[1]) << 8) % CScriptSymbolTable::kCount;
        const size_t at = gameblock::kSymbols + entry * gameblock::kSymbolSize;
        const size_t room = gameblock::kSymbolFreeIndex + 4 - at;
        std::memcpy(&block[at], data + 2, std::min(size - 2, room));
    }
    setup.record.symbols.LoadFromBlock(block.data());

    // Chains end within the table.
    const CScriptSymbolTable& table = setup.record.symbols;
    for (int32_t start = 0; start < CScriptSymbolTable::kCount; ++start) {
        int32_t steps = 0;
        for (int32_t i = start; table.at(i).next != 0; i = table.at(i).next)
            if (++steps > CScriptSymbolTable::kCount) __builtin_trap();
    }
    // Lookups of names that are there, and of new ones, stay inside the table.
    for (int32_t i = 0; i < CScriptSymbolTable::kCount; i += 97) {
        const std::string name = table.at(i).name;
        if (!name.empty()) engine.FindSymbol(name, CAdvScript::kFindOrCreate);
    }
    for (int k = 0; k < 64; ++k) engine.FindSymbol("NEW" + std::to_string(k), CAdvScript::kFindOrCreate);
    engine.RegisterKeywords(CAdvScript::kFindOrCreate);
    CheckPlaces(engine, setup.record, data, size);
    return 0;
}
