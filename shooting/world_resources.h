// The files the shooting world loads, as data: the two preload lists in load order, the
// character table, the voice table and the script lists. The world loads from these tables and
// the sample-data writer writes every file they name.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace shooting_data {

enum class Kind { kSprite, kPicture, kSound, kComboVoice, kBulletSound, kBulletML };

struct Entry {
    Kind kind;
    int slot;  // the member of its kind (WorldSprite, WorldPicture, WorldSound) or table slot
    const char* name;
    bool bake = true;  // sprites: pre-built frames
};

const std::vector<Entry>& FirstList();
const std::vector<Entry>& SecondList();

struct Character {
    const char* player;
    const char* option;
    std::array<const char*, 2> actors;  // null when none
    const char* bombPictureFormat;      // printf format of the six bomb pictures (1..6)
    const char* cutIn;
    const char* exCombo;
};
// Null for a type outside 0..3.
const Character* CharacterOf(int type);

struct VoiceFile {
    int slot;
    std::string path;
};
// The voice table of a type (empty outside 0..3).
std::vector<VoiceFile> VoicesOf(int type);

constexpr const char* kChargeGlow = "player\\shot1\\flash3.ssf";
constexpr const char* kDarkChargeGlow = "player\\darktolv\\energy2.ssf";
constexpr const char* kScript = "scripts\\script.x";
// The source files run instead of kScript when the first of them exists.
const std::vector<const char*>& ModScripts();

}  // namespace shooting_data
