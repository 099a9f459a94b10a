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

// The user folder: the shell folder followed by the game definition's save folder, kept inside
// the shell folder ("." and ".." parts of the save folder are dropped). Without a shell folder
// (no home folder at all) the working folder stands in for it.
std::string MakeUserFolder(const std::string& shellFolder, const std::string& saveFolder);
