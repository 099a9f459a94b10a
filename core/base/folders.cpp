/*
 * Holds the three engine folder strings and builds folder paths from the platform's shell folders.
 * Both path walkers read Shift-JIS, so the trail byte of a double-byte character never counts as a
 * separator.
 */
#include "core/base/folders.h"

#include "platform/plat.h"

std::string g_DataFolder;
std::string g_UserFolder;
std::string g_SaveFolder;

// Any id other than the two known ones leaves out empty, so the result is false.
bool GetShellFolderPath(std::string& out, int folderId) {
    out.clear();
    if (folderId == kFolderAppData)
        out = plat::GetAppDataDir();
    else if (folderId == kFolderDocuments)
        out = plat::GetDocumentsDir();
    // The folder has no trailing separator: the save folder appended to it begins with one.
    return !out.empty();
}

bool CreateDirectoryPath(const std::string& path) {
    for (size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        // A lead byte and its trail byte are skipped together. A lead byte in the last position is
        // read as a plain byte.
        if (plat::IsSjisLead(c) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        // Each prefix before a separator is created, except an empty one and a drive root such as
        // "C:". MakeDir results are ignored.
        if ((c == '\\' || c == '/') && i > 0 && path[i - 1] != ':') plat::MakeDir(path.substr(0, i));
    }
    if (!path.empty()) plat::MakeDir(path);
    return true;
}

std::string MakeUserFolder(const std::string& shellFolder, const std::string& saveFolder) {
    std::string base = shellFolder;
    if (base.empty()) {
        base = plat::GetCurrentDir();  // ends in a separator
        if (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
    }
    // Split on separators, stepping over double-byte characters (a trail byte may be 0x5C).
    std::string out = base;
    std::string part;
    // flush appends a finished part unless it is "." or "..". It adds a backslash after the part
    // when a separator ended it, and empty parts from doubled separators add nothing. Example:
    // base "D:\AppData" with "\Maker\..\Game" gives "D:\AppData\Maker\Game".
    auto flush = [&](bool separator) {
        if (part != "." && part != "..") out += part;
        if (separator && !part.empty() && part != "." && part != "..") out += '\\';
        part.clear();
    };
    if (!saveFolder.empty() && (saveFolder[0] == '\\' || saveFolder[0] == '/')) out += '\\';
    for (size_t i = 0; i < saveFolder.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(saveFolder[i]);
        if (plat::IsSjisLead(c) && i + 1 < saveFolder.size()) {
            part += saveFolder.substr(i, 2);
            ++i;
        } else if (c == '\\' || c == '/') {
            flush(true);
        } else {
            part += static_cast<char>(c);
        }
    }
    flush(false);
    return out;
}
