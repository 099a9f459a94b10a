// The update check's network side: the newest version number and the updater download.
#pragma once

#include <cstddef>
#include <string>

// Body of the update-information URL; empty on any failure, after kVersionFetchDeadlineMs at
// most (a slow server cannot keep the game from its main loop) and for a body over
// kVersionBodyLimit bytes (it holds a version number).
constexpr int kVersionFetchDeadlineMs = 20000;
constexpr size_t kVersionBodyLimit = 4096;
std::string FetchUpdateInformation(const std::string& url);

// Downloads the updater into a private, uniquely named folder and starts it only when its
// SHA-256 equals `sha256Hex` (64 hex digits). A failed or short download shows the failure
// message; a missing or different digest runs nothing and names the downloaded file.
// Returns true when the updater was started.
bool DownloadAndStartUpdater(const std::string& url, const std::string& sha256Hex);

// The port of the update server (80).
void SetUpdateServerPort(int port);
// Test seam: the version fetch's deadline (kVersionFetchDeadlineMs).
void SetVersionFetchDeadline(int totalMs);

// Lower-case hex SHA-256 of a byte string.
std::string Sha256Hex(const std::string& bytes);
