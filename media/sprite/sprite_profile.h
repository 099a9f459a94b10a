// Sprite profiles: a minimal INI-style reader for ".ssf" files, which name the source pictures
// ([Source]) and the motion files ([Motion]) of a profile sprite. One profile is open at a time.
//
// Lines end at any run of CR and LF. "[name]" opens a section (the "]" must end the line, else
// the line is ignored); "#..." is a comment that no lookup finds; "key=value" splits at the first
// "="; a line without "=" is a key with an empty value. Lines before the first section header
// cannot be looked up. Sections and keys are found ignoring ASCII case; the first of duplicates wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t kProfileNameMax = 255;    // a key, comment or section name is cut to this
constexpr size_t kProfileValueMax = 1022;  // a looked-up value is cut to this

// Reads the whole file (engine path, data folder included) and makes it the open profile; an
// open profile is closed first. False when the file cannot be read.
bool OpenProfile(const char* path);
// The same from bytes in memory (text ends at the first zero byte, if any).
void OpenProfileText(std::string_view text);
void CloseProfile();
bool IsProfileOpen();

// The value of the key in the section, trimmed of blanks and tabs and with one leading and one
// trailing double quote removed, cut to kProfileValueMax bytes; empty when the section or the key
// is missing.
std::string GetProfileString(const char* section, const char* key);
// The leading decimal number of the section's "list_max" value (0 without digits); 100 when the
// section or the key is missing. It never counts keys.
int32_t GetProfileKeyCount(const char* section);

// h = 2h + c over the bytes taken as signed, blanks skipped, A-Z folded to lower case, wrapping.
int32_t HashProfileName(std::string_view name);

// A file name value as the sprite loader uses it: every ".\" removed, then the folder in front.
// The file layer takes "/" as a separator too, so every "./" goes as well: "..\" and "../" both
// become "." and a profile cannot name a file above its folder.
std::string ResolveProfileFileName(std::string_view folder, std::string_view value);
