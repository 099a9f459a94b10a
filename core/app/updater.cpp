/*
 * Fetches the update information under a time and size limit, and downloads the updater into a
 * private temporary folder. The updater runs only after its SHA-256 digest, computed with Poco,
 * matches the expected hex digest. The port and the version deadline are file-level settings read
 * at each request, so the setters affect only requests made after them. The downloaded file is
 * read back straight from the disk for hashing, and it is marked executable only once the digest
 * matches.
 */
#include "core/app/updater.h"

#include <Poco/DigestEngine.h>
#include <Poco/SHA2Engine.h>

#include <cctype>
#include <vector>

#include "core/app/startup.h"
#include "core/base/messages.h"
#include "core/net/http.h"
#include "core/util/text.h"
#include "platform/plat.h"
#include "platform/sys/private_temp.h"

namespace {

constexpr const char* kUpdaterName = "vg_update.exe";
int g_UpdatePort = 80;
int g_VersionDeadlineMs = kVersionFetchDeadlineMs;

// The digest as the game definition gives it, in lower case (hex digits are single bytes).
std::string LowerHex(std::string s) {
    // Hex digits and ASCII letters are single bytes, so the Shift_JIS-aware lower-casing folds
    // them as plain ASCII and matches the lower-case output of digestToHex.
    ToLowerSjis(s);
    return s;
}

bool IsSha256Hex(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Reads a file straight from the disk (not through the data archives).
bool ReadDiskFile(const std::string& path, std::string& out) {
    plat::FileHandle h = plat::DiskOpen(path);
    if (!h) return false;
    int64_t size = plat::DiskSize(h);
    // A negative size or one above 2 GiB fails before any buffer is resized.
    bool ok = size >= 0 && size <= (int64_t(1) << 31);
    if (ok) {
        out.resize(static_cast<size_t>(size));
        // An empty file succeeds without a read; otherwise any short read fails.
        ok = size == 0 || plat::DiskRead(out.data(), out.size(), h) == out.size();
    }
    plat::DiskClose(h);
    return ok;
}

}  // namespace

void SetUpdateServerPort(int port) {
    g_UpdatePort = port;
}
void SetVersionFetchDeadline(int totalMs) {
    g_VersionDeadlineMs = totalMs;
}

std::string Sha256Hex(const std::string& bytes) {
    Poco::SHA2Engine engine(Poco::SHA2Engine::SHA_256);
    engine.update(bytes.data(), static_cast<unsigned>(bytes.size()));
    return Poco::DigestEngine::digestToHex(engine.digest());
}

std::string FetchUpdateInformation(const std::string& url) {
    CHTTP http;
    http.SetDeadline(g_VersionDeadlineMs);
    http.SetMaxBodySize(kVersionBodyLimit);
    return http.GetString(url, g_UpdatePort);
}

bool DownloadAndStartUpdater(const std::string& url, const std::string& sha256Hex) {
    std::string folder = plat::CreatePrivateTempDir("vg-update");
    // An empty folder means the private folder could not be made; the path stays empty so the
    // failure branch below handles it.
    std::string path = folder.empty() ? std::string() : folder + kUpdaterName;
    CHTTP http;
    if (path.empty() || !http.GetToFile(url, g_UpdatePort, path)) {
        // A partial download is deleted, but the folder itself is left in place.
        if (!path.empty()) plat::DeleteFile(path);
        ShowFatalError("%s", "アップデータのダウンロードに失敗いたしました。後ほどお試し下さい");
        return false;
    }
    std::string bytes;
    bool verified =
        IsSha256Hex(sha256Hex) && ReadDiskFile(path, bytes) && Sha256Hex(bytes) == LowerHex(sha256Hex);
    if (!verified) {
        ShowInformation("アップデータを確認できなかったため、実行しませんでした。\n%s",
                        ShownPath(path).c_str());
        return false;
    }
    plat::MakeExecutable(path);
    return StartUpdater(folder, path);
}
