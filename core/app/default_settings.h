// The read-only game definition ("vestrigal.xml").
#pragma once

#include <cstdint>
#include <string>

class CDefaultSettings {
public:
    explicit CDefaultSettings(const std::string& fileName);
    virtual ~CDefaultSettings() = default;

    // Reads the definition; shows a message for each missing element. False when the file
    // cannot be read as XML or a required element is missing.
    bool Load();

    std::string GetWindowTitle() const { return windowTitle; }
    std::string GetTitle() const { return title; }
    std::string GetSettingFile() const { return settingFile; }
    std::string GetDataFolder() const { return dataFolder; }
    std::string GetSaveFolder() const { return saveFolder; }
    std::string GetUpdateInformationUrl() const { return updateInformationUrl; }
    std::string GetUpdateFileUrl() const { return updateFileUrl; }

    std::string windowTitle = "TEST";
    std::string title = "TEST";
    std::string description = "TEST";
    std::string settingFile;
    std::string dataFolder = "data";
    std::string saveFolder = "\\Pastelgrid\\Game\\";
    int32_t width = 800;
    int32_t height = 600;
    int32_t bpp = 32;
    int32_t fps = 60;
    std::string saveExtension = "vss";
    std::string informationUrl;
    std::string updateUrl;
    std::string updateInformationUrl;
    std::string updateFileUrl;
    std::string fileName;
    uint8_t loaded = 1;
    int32_t version = 0;

    // Additions of this engine: the data-archive key string, and the SHA-256 digest (64 hex
    // digits) that a downloaded updater must match before it is started.
    std::string archiveKey = "_pimdolaxe_";
    std::string updateFileSha256;
    // The ranking server (optional element <ranking host="..." port="..."/>). The default host
    // is a reserved name that never resolves: a game with a board names its own server.
    static constexpr const char* kDefaultRankingHost = "ranking.vestrigal.invalid";
    std::string rankingHost = kDefaultRankingHost;
    int32_t rankingPort = 80;
};

extern CDefaultSettings* g_DefaultSettings;
