#include "core/base/folders.h"

#include "platform/plat.h"

std::string g_DataFolder;
std::string g_UserFolder;
std::string g_SaveFolder;

bool GetShellFolderPath(std::string& out, int folderId) {
    out.clear();
    if (folderId == kFolderAppData) out = plat::GetAppDataDir();
    else if (folderId == kFolderDocuments) out = plat::GetDocumentsDir();
    // The folder has no trailing separator: the save folder appended to it begins with one.
    return !out.empty();
}

bool CreateDirectoryPath(const std::string& path) {
    for (size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (plat::IsSjisLead(c) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if ((c == '\\' || c == '/') && i > 0 && path[i - 1] != ':') plat::MakeDir(path.substr(0, i));
    }
    if (!path.empty()) plat::MakeDir(path);
    return true;
}
