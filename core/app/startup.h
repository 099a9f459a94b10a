// Program start-up and shutdown, the folders every part uses, and the updater start.
#pragma once

#include <string>

// The whole life of the program. 0 after a normal run; non-zero when start-up failed.
int RunApplication();

extern std::string g_DataFolder;  // data folder + "\"
extern std::string g_UserFolder;  // application-data folder + the definition's save folder
extern std::string g_SaveFolder;  // g_UserFolder + "SaveData\"

// Shell folders by the Windows identifiers 26 (application data) and 5 (documents).
constexpr int kFolderAppData = 26;
constexpr int kFolderDocuments = 5;
bool GetShellFolderPath(std::string& out, int folderId);

// Creates every level of a directory path (never the root); always true.
bool CreateDirectoryPath(const std::string& path);

// Starts the program at `path` with `folder` as its working directory; true when it started.
bool StartUpdater(const std::string& folder, const std::string& path);
