// The INI store: sections of KEY=value lines kept in memory, typed lookups and updates, and
// whole-file saving. Names, keys and values are exact bytes (no trimming, no case folding);
// sections keep their order of first appearance, keys are ordered byte-wise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class CIniFile {
public:
    struct Section {
        std::string name;
        std::map<std::string, std::string> keys;  // std::string orders bytes as unsigned
    };

    // Largest settings file that is read; a bigger one is refused.
    static constexpr size_t kMaxFileSize = size_t(4) << 20;

    // Remembers fileName (also when it cannot be read) and adds the file's lines to the store.
    // False when the file cannot be opened or read; the store is then unchanged.
    bool Load(const std::string& fileName);
    // Adds the lines of a text to the store (a file's content). One CR before each LF is
    // dropped, so files written on Windows read the same everywhere.
    void Parse(std::string_view text);
    // Writes the whole store to fileName (CR LF line ends) through the atomic writer.
    bool Save() const;
    // The bytes Save writes.
    std::string Serialize() const;

    bool Find(std::string_view section, std::string_view key, std::string& value) const;
    void Set(std::string_view section, std::string_view key, std::string_view value);

    // Getters leave the variable unchanged when the key is missing.
    void GetInt(std::string_view section, std::string_view key, int32_t& value) const;
    void SetInt(std::string_view section, std::string_view key, int32_t value);
    void GetBool(std::string_view section, std::string_view key, uint8_t& value) const;
    void SetBool(std::string_view section, std::string_view key, uint8_t value);
    // SYSTEM/UUID into a buffer of bufSize bytes, cut to bufSize - 1 and zero-terminated.
    void GetUuid(char* buf, size_t bufSize) const;
    void SetUuid(std::string_view uuid);

    // The run-time library's decimal reading: leading blanks, a sign, digits; 0 without digits;
    // clamped to the 32-bit range.
    static int32_t ParseInt(std::string_view text);

    const std::string& fileName() const { return fileName_; }
    void setFileName(std::string name) { fileName_ = std::move(name); }
    const std::vector<Section>& sections() const { return sections_; }

private:
    void ParseLine(std::string_view line);
    Section* FindSection(std::string_view name);
    const Section* FindSection(std::string_view name) const;

    std::string fileName_;
    std::vector<Section> sections_;
    size_t currentIndex_ = SIZE_MAX;  // section that key lines are added to while parsing
};
