// The update check's network side: the newest version number and the updater download.
#pragma once

#include <string>

// Body of the update-information URL; empty on any failure.
std::string FetchUpdateInformation(const std::string& url);

// Downloads the updater into a private, uniquely named folder and starts it only when its
// SHA-256 equals `sha256Hex` (64 hex digits). A failed or short download shows the failure
// message; a missing or different digest runs nothing and names the downloaded file.
// Returns true when the updater was started.
bool DownloadAndStartUpdater(const std::string& url, const std::string& sha256Hex);

// The port of the update server (80).
void SetUpdateServerPort(int port);

// Lower-case hex SHA-256 of a byte string.
std::string Sha256Hex(const std::string& bytes);
