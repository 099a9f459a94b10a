/*
 * Parses the line-based atlas text into pages and regions, loads each page's picture and derives
 * each region's texture coordinates. ParseAtlas walks the text line by line with state flags.
 * After a blank line a page name is expected. A line without a colon opens a region on the newest
 * page. A key line fills the open region, or the page header when no region is open. Pages are
 * loaded only after the whole text has parsed, through the hooks or the platform image calls, and
 * UVs are computed after that. The Atlas keeps a release function, and its destructor calls it for
 * each loaded page.
 */
#include "platform/skel/atlas.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "platform/files/files.h"
#include "platform/gfx/image.h"
#include "platform/text/encoding.h"

namespace plat::skel {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Splits "a, b, c" into at most `max` trimmed fields; false when the count differs from `want`.
bool SplitFields(std::string_view v, std::string_view* out, int want) {
    int n = 0;
    while (true) {
        size_t comma = v.find(',');
        // Checked before each write, so at most `want` fields are stored: "1,2,3" with want 2
        // fails on the third field, and "1" fails by count.
        if (n == want) return false;
        out[n++] = Trim(v.substr(0, comma));
        if (comma == std::string_view::npos) break;
        v.remove_prefix(comma + 1);
    }
    return n == want;
}

constexpr int kMaxCoord = 1 << 20;

bool ParseInt(std::string_view s, int* out, int lo, int hi) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole field must be consumed, so "12px", "+3" and an empty field fail, as does a value
    // outside lo..hi.
    if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool ParseInts(std::string_view value, int* out, int count, int lo, int hi) {
    // Holds at most four fields, the most any caller asks for.
    std::string_view f[4];
    if (!SplitFields(value, f, count)) return false;
    for (int i = 0; i < count; ++i)
        if (!ParseInt(f[i], &out[i], lo, hi)) return false;
    return true;
}

bool ParseBool(std::string_view s, bool* out) {
    if (s == "true")
        *out = true;
    else if (s == "false")
        *out = false;
    else
        return false;
    return true;
}

void ComputeUVs(AtlasRegion& r, const AtlasPage& p) {
    int pw = p.width, ph = p.height;
    // A page without a positive size leaves the region's UVs at 0.
    if (pw <= 0 || ph <= 0) return;
    // A rotated region takes height by width in the page; unrotated, x 10 and width 20 in a
    // 100-wide page give u 0.1 and u2 0.3.
    int w = r.rotate ? r.height : r.width, h = r.rotate ? r.width : r.height;
    r.u = float(r.x) / float(pw);
    r.v = float(r.y) / float(ph);
    r.u2 = float(r.x + w) / float(pw);
    r.v2 = float(r.y + h) / float(ph);
}

}  // namespace

Atlas::~Atlas() {
    // Pages are released only when ParseAtlas set release_, and only those marked loaded.
    if (!release_) return;
    for (AtlasPage& p : pages)
        if (p.loaded) release_(p);
}

const AtlasRegion* Atlas::FindRegion(const SjisString& name) const {
    for (const AtlasRegion& r : regions)
        if (r.name == name) return &r;
    return nullptr;
}

Result<std::unique_ptr<Atlas>> ParseAtlas(const uint8_t* text, size_t n, const SjisString& folder,
                                          const AtlasHooks& hooks) {
    using R = Result<std::unique_ptr<Atlas>>;
    // Text handed in directly is held to the same limit as the default file read.
    if (n > kMaxAtlasBytes) return R::Fail("atlas is larger than 8 MiB");
    auto atlas = std::make_unique<Atlas>();
    std::string_view all(reinterpret_cast<const char*>(text), n);
    bool expectPage = true;
    bool inRegion = false;
    bool hasOrig = false;
    int lineNo = 0;
    auto fail = [&](const char* what) {
        return R::Fail("atlas line " + std::to_string(lineNo) + ": " + what);
    };
    auto finishRegion = [&] {
        if (!inRegion) return;
        AtlasRegion& r = atlas->regions.back();
        // Without an orig or offsets line, the original size is the packed size.
        if (!hasOrig) {
            r.originalWidth = r.width;
            r.originalHeight = r.height;
        }
        inRegion = false;
    };
    size_t pos = 0;
    // The <= lets a last line with no newline be handled; after it pos passes the end and the loop
    // stops.
    while (pos <= all.size()) {
        size_t end = all.find('\n', pos);
        if (end == std::string_view::npos) end = all.size();
        std::string_view raw = all.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (raw.size() > kMaxAtlasLine) return fail("line too long");
        if (raw.find('\0') != std::string_view::npos) return fail("NUL byte");
        std::string_view line = Trim(raw);
        // A blank line closes the open region and makes the next non-blank line a page name.
        if (line.empty()) {
            finishRegion();
            expectPage = true;
            if (end == all.size()) break;
            continue;
        }
        // The first non-blank line is always a page, so pages is non-empty whenever a region or
        // key line is handled below.
        if (expectPage) {
            if (atlas->pages.size() >= kMaxAtlasPages) return fail("too many pages");
            AtlasPage page;
            page.name = SjisString(line);
            page.path = folder + page.name;
            atlas->pages.push_back(std::move(page));
            expectPage = false;
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            finishRegion();
            if (atlas->regions.size() >= kMaxAtlasRegions) return fail("too many regions");
            AtlasRegion r;
            r.name = SjisString(line);
            // A region belongs to the most recent page.
            r.page = int(atlas->pages.size()) - 1;
            atlas->regions.push_back(std::move(r));
            inRegion = true;
            hasOrig = false;
            continue;
        }
        std::string_view key = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
        int v[4];
        if (!inRegion) {
            AtlasPage& p = atlas->pages.back();
            // Before any region, key lines belong to the page header; unknown keys are skipped.
            if (key == "size") {
                if (!ParseInts(value, v, 2, 0, kMaxCoord)) return fail("bad page size");
                p.width = v[0];
                p.height = v[1];
            } else if (key == "pma") {
                if (!ParseBool(value, &p.premultiplied)) return fail("bad pma value");
            }
            // format, filter, repeat: sampling is a render state, not a page setting.
            continue;
        }
        AtlasRegion& r = atlas->regions.back();
        if (key == "rotate") {
            // Only the quarter-turn spellings and their zero forms are accepted; any other angle
            // fails the parse.
            if (value == "true" || value == "90")
                r.rotate = true;
            else if (value == "false" || value == "0")
                r.rotate = false;
            else
                return fail("unsupported region rotation");
        } else if (key == "xy") {
            if (!ParseInts(value, v, 2, 0, kMaxCoord)) return fail("bad region xy");
            r.x = v[0], r.y = v[1];
        } else if (key == "size") {
            if (!ParseInts(value, v, 2, 0, kMaxCoord)) return fail("bad region size");
            r.width = v[0], r.height = v[1];
        } else if (key == "bounds") {
            if (!ParseInts(value, v, 4, 0, kMaxCoord)) return fail("bad region bounds");
            // bounds sets the place and the packed size in one line; a later xy or size line
            // overrides its part.
            r.x = v[0], r.y = v[1], r.width = v[2], r.height = v[3];
        } else if (key == "orig") {
            if (!ParseInts(value, v, 2, 0, kMaxCoord)) return fail("bad region orig");
            r.originalWidth = v[0], r.originalHeight = v[1];
            hasOrig = true;
        } else if (key == "offset") {
            if (!ParseInts(value, v, 2, -kMaxCoord, kMaxCoord)) return fail("bad region offset");
            r.offsetX = float(v[0]), r.offsetY = float(v[1]);
        } else if (key == "offsets") {
            // Offsets may be negative, but the original size given in offsets may not.
            if (!ParseInts(value, v, 4, -kMaxCoord, kMaxCoord) || v[2] < 0 || v[3] < 0)
                return fail("bad region offsets");
            r.offsetX = float(v[0]), r.offsetY = float(v[1]);
            r.originalWidth = v[2], r.originalHeight = v[3];
            hasOrig = true;
        } else if (key == "index") {
            if (!ParseInt(value, &r.index, -1, 1 << 30)) return fail("bad region index");
        }
        // split, pad and anything newer: not used for drawing.
    }
    finishRegion();
    if (atlas->pages.empty()) return R::Fail("atlas has no page");

    // Set here, before any loading, so the destructor releases pages through the hook that matches
    // the loader.
    atlas->release_ = hooks.releasePage ? hooks.releasePage : [](AtlasPage& p) { DeleteImage(p.image); };
    for (AtlasPage& p : atlas->pages) {
        if (hooks.loadPage) {
            hooks.loadPage(p);
        } else {
            p.image = LoadImage(p.path);
            // A positive handle counts as loaded; the picture's real size then replaces the size
            // line.
            if (p.image > 0) {
                GetImageSize(p.image, &p.width, &p.height);
                if (p.premultiplied) UnpremultiplyImage(p.image);
                p.loaded = true;
            }
        }
    }
    // UVs wait until after loading so they use the loaded picture's size when there is one.
    for (AtlasRegion& r : atlas->regions) ComputeUVs(r, atlas->pages[size_t(r.page)]);
    return R::Ok(std::move(atlas));
}

SjisString AtlasFolder(const SjisString& path) {
    // The folder ends at the last separator; a '\\' that is the second byte of a double-byte
    // character is not one.
    size_t cut = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        // A Shift-JIS lead byte consumes the byte after it, so a trailing byte equal to a
        // backslash is never taken as a separator; "dir/x.atlas" gives "dir/".
        if (IsSjisLead(uint8_t(path[i]))) {
            ++i;
            continue;
        }
        if (path[i] == '\\' || path[i] == '/') cut = i + 1;
    }
    return path.substr(0, cut);
}

Result<std::unique_ptr<Atlas>> ReadAtlas(const SjisString& path, const AtlasHooks& hooks) {
    Result<std::vector<uint8_t>> bytes =
        hooks.readFile ? hooks.readFile(path) : ReadWholeFile(path, kMaxAtlasBytes);
    if (!bytes.ok()) return Result<std::unique_ptr<Atlas>>::Fail(bytes.error);
    SjisString folder = AtlasFolder(path);
    auto r = ParseAtlas(bytes.value.data(), bytes.value.size(), folder, hooks);
    // Parse errors are prefixed with the atlas path; read errors are passed on unchanged.
    if (!r.ok()) r.error = path + ": " + r.error;
    return r;
}

void UnpremultiplyImage(int image) {
    const gfx::Surface* s = gfx::LookupSurfaceForWriting(image);
    if (!s || !s->hasAlpha) return;
    for (int y = 0; y < s->height; ++y) {
        uint32_t* row = s->pixels + ptrdiff_t(y) * s->stride;
        for (int x = 0; x < s->width; ++x) {
            // Pixels are 32-bit with alpha in the top byte; fully clear and fully opaque pixels
            // stay as they are.
            uint32_t p = row[x], a = p >> 24;
            if (a == 0 || a == 255) continue;
            // Rounds c * 255 / a and caps it at 255; a = 128 and c = 64 give (16320 + 64) / 128 =
            // 128.
            auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
            row[x] = a << 24 | un((p >> 16) & 255) << 16 | un((p >> 8) & 255) << 8 | un(p & 255);
        }
    }
}

}  // namespace plat::skel
