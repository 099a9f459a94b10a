// The folders every part of the engine reads and writes, set once at start-up, and the shell
// folders they are built from.
#pragma once

#include <string>

extern std::string g_DataFolder;  // data folder + "\"
extern std::string g_UserFolder;  // application-data folder + the definition's save folder
extern std::string g_SaveFolder;  // g_UserFolder + "SaveData\"

// Shell folders by the Windows identifiers 26 (application data) and 5 (documents).
constexpr int kFolderAppData = 26;
constexpr int kFolderDocuments = 5;
bool GetShellFolderPath(std::string& out, int folderId);

// Creates every level of a directory path (never the root); always true.
bool CreateDirectoryPath(const std::string& path);
