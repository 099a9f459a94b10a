#include "platform/text/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_SIZES_H
#include FT_TRUETYPE_IDS_H

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gfx/draw_queue.h"
#include "platform/gfx/raster.h"
#include "platform/sys/sys.h"
#include "platform/text/encoding.h"

namespace plat {

namespace {

using detail::FaceRef;
using detail::FaceSource;

constexpr size_t kMaxFontFile = size_t(64) << 20;
constexpr uint32_t kUnmapped = 0x30FB;  // KATAKANA MIDDLE DOT

FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

// ASCII letters compare without case; every other byte exactly.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

std::string Utf16BeToUtf8(const uint8_t* p, size_t n) {
    std::string out;
    for (size_t i = 0; i + 1 < n; i += 2) {
        uint32_t c = (p[i] << 8) | p[i + 1];
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < n) {
            uint32_t lo = (p[i + 2] << 8) | p[i + 3];
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 63));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 63));
            out += static_cast<char>(0x80 | (c & 63));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 63));
            out += static_cast<char>(0x80 | ((c >> 6) & 63));
            out += static_cast<char>(0x80 | (c & 63));
        }
    }
    return out;
}

// Family, full and typographic family names of a face, in UTF-8.
std::vector<std::string> FaceNames(FT_Face face) {
    std::vector<std::string> names;
    if (face->family_name) names.emplace_back(face->family_name);
    FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName n;
        if (FT_Get_Sfnt_Name(face, i, &n) != 0) continue;
        if (n.name_id != 1 && n.name_id != 4 && n.name_id != 16) continue;
        std::string s;
        if (n.platform_id == TT_PLATFORM_MICROSOFT || n.platform_id == TT_PLATFORM_APPLE_UNICODE) {
            s = Utf16BeToUtf8(n.string, n.string_len);
        } else if (n.platform_id == TT_PLATFORM_MACINTOSH && n.encoding_id == TT_MAC_ID_ROMAN) {
            bool ascii = true;
            for (FT_UInt k = 0; k < n.string_len; ++k) ascii = ascii && n.string[k] < 0x80;
            if (ascii) s.assign(reinterpret_cast<const char*>(n.string), n.string_len);
        }
        if (!s.empty() && std::find(names.begin(), names.end(), s) == names.end()) names.push_back(s);
    }
    return names;
}

// ---- private fonts ----

// A font file's bytes, mapped read-only: FreeType then reads only the tables and glyphs it uses,
// where reading the whole file first cost a zero fill and a copy of every byte (6 MB for the demo's
// font) before the first frame. FreeType maps the system fonts it opens by name the same way.
// Where the file cannot be mapped, it is read.
class FontBytes {
public:
    FontBytes(void* map, std::unique_ptr<uint8_t[]> copy, size_t size)
        : map_(map), copy_(std::move(copy)), size_(size) {}
    ~FontBytes() {
        if (map_) munmap(map_, size_);
    }
    FontBytes(const FontBytes&) = delete;
    FontBytes& operator=(const FontBytes&) = delete;
    const uint8_t* data() const { return map_ ? static_cast<const uint8_t*>(map_) : copy_.get(); }
    size_t size() const { return size_; }

private:
    void* map_;
    std::unique_ptr<uint8_t[]> copy_;
    size_t size_;
};
using FontBytesPtr = std::shared_ptr<const FontBytes>;

struct PrivateFace {
    std::vector<std::string> names;  // UTF-8
    int index;
};
struct PrivateFont {
    SjisString path;
    FontBytesPtr bytes;
    std::vector<PrivateFace> faces;
};
std::vector<PrivateFont>& Privates() {
    static std::vector<PrivateFont> p;
    return p;
}

// Reads n bytes at the start of the file; false when it is shorter or a read fails.
bool ReadFully(int fd, uint8_t* out, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = pread(fd, out + done, n - done, static_cast<off_t>(done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

Result<FontBytesPtr> LoadFontFile(const SjisString& path) {
    using R = Result<FontBytesPtr>;
    const std::string disk = path.empty() ? std::string() : ToDiskPath(path);
    // Non-blocking, so a FIFO under the font's name cannot stall the game; only regular files.
    const int fd = disk.empty() ? -1 : open(disk.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return R::Fail("cannot open font file");
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<uint64_t>(st.st_size) > kMaxFontFile) {
        close(fd);
        return R::Fail("font file size out of range");
    }
    const size_t size = static_cast<size_t>(st.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    FontBytesPtr bytes;
    if (map != MAP_FAILED) {
        bytes = std::make_shared<const FontBytes>(map, nullptr, size);
    } else {
        std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
        if (!ReadFully(fd, copy.get(), size)) {
            close(fd);
            return R::Fail("font file read failed");
        }
        bytes = std::make_shared<const FontBytes>(nullptr, std::move(copy), size);
    }
    close(fd);
    return R::Ok(std::move(bytes));
}

// ---- fontconfig ----

bool FcReady() {
    static bool ok = FcInit() == FcTrue;
    return ok;
}

// The font fontconfig matches for a family with lang=ja. With `exact`, only a face whose
// family list holds that name.
bool FcMatchFamily(const std::string& familyUtf8, bool exact, FaceRef* out) {
    if (!FcReady()) return false;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
    FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!match) return false;
    bool ok = false;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        std::string first;
        bool named = !exact;
        FcChar8* fam = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &fam) == FcResultMatch; ++i) {
            std::string f(reinterpret_cast<const char*>(fam));
            if (i == 0) first = f;
            if (SameName(f, familyUtf8)) named = true;
        }
        if (named) {
            int index = 0;
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            out->file = reinterpret_cast<const char*>(file);
            out->index = index;
            out->family = first;
            ok = true;
        }
    }
    FcPatternDestroy(match);
    return ok;
}

// FcMatchFamily, asked once a run for each family: fontconfig's configuration is read once, and
// every font the game makes (each text window, each size) asks again for the same few families.
bool FcLookup(const std::string& familyUtf8, bool exact, FaceRef* out) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, bool>, std::optional<FaceRef>> answers;
    std::lock_guard<std::mutex> lock(mutex);
    auto key = std::make_pair(familyUtf8, exact);
    auto it = answers.find(key);
    if (it == answers.end()) {
        FaceRef ref;
        std::optional<FaceRef> answer;
        if (FcMatchFamily(familyUtf8, exact, &ref)) answer = ref;
        it = answers.emplace(std::move(key), std::move(answer)).first;
    }
    if (!it->second) return false;
    *out = *it->second;
    return true;
}

// ---- substitution table (Shift-JIS keys; candidates are fontconfig families) ----

struct Substitution {
    SjisString face;
    std::vector<std::string> families;
};

std::vector<Substitution> BuiltInSubstitutions() {
    const std::vector<std::string> gothic = {"IPAGothic", "Noto Sans CJK JP", "VL Gothic"};
    const std::vector<std::string> mincho = {"IPAMincho", "Noto Serif CJK JP"};
    std::vector<Substitution> t;
    for (const char* k : {"ＭＳ ゴシック", "MS Gothic", "ＭＳ Ｐゴシック", "MS PGothic", "MS UI Gothic"})
        t.push_back({k, gothic});
    for (const char* k : {"ＭＳ 明朝", "MS Mincho", "ＭＳ Ｐ明朝", "MS PMincho"}) t.push_back({k, mincho});
    return t;
}

// VG_FONT_MAP: "face=family[,family...][;face=...]" in UTF-8; its entries come first.
std::vector<Substitution> Substitutions() {
    std::vector<Substitution> t;
    const std::string& map = Options.fontMap;
    size_t pos = 0;
    while (pos < map.size()) {
        size_t end = map.find(';', pos);
        if (end == std::string::npos) end = map.size();
        std::string item = map.substr(pos, end - pos);
        size_t eq = item.find('=');
        if (eq != std::string::npos && eq > 0) {
            Substitution s{Utf8ToSjis(item.substr(0, eq)), {}};
            std::string fams = item.substr(eq + 1);
            size_t p = 0;
            while (p <= fams.size()) {
                size_t c = fams.find(',', p);
                if (c == std::string::npos) c = fams.size();
                if (c > p) s.families.push_back(fams.substr(p, c - p));
                p = c + 1;
            }
            t.push_back(std::move(s));
        }
        pos = end + 1;
    }
    auto builtIn = BuiltInSubstitutions();
    t.insert(t.end(), builtIn.begin(), builtIn.end());
    return t;
}

FaceRef DefaultGothic() {
    static FaceRef ref = [] {
        FaceRef r;
        for (const char* fam : {"IPAGothic", "Noto Sans CJK JP", "VL Gothic"})
            if (FcLookup(fam, true, &r)) break;
        if (r.file.empty()) FcLookup("sans-serif", false, &r);
        r.source = r.file.empty() ? FaceSource::None : FaceSource::Default;
        return r;
    }();
    return ref;
}

// ---- fonts ----

struct Glyph {
    std::vector<uint8_t> mask, edge;
    int w = 0, h = 0, left = 0, top = 0, advance = 0;
    // Tells this glyph's masks apart from those of any other made before or after it: the draws
    // queued read them in the cache, which is emptied only once those are finished.
    uint64_t serial = 0;
};

uint64_t NextGlyphSerial() {
    static std::atomic<uint64_t> serial{0};
    return serial.fetch_add(1, std::memory_order_relaxed) + 1;
}

// An open face, shared by every font made from the same file (or private font) and face index:
// opening a face parses the font's tables, and a text's set of sizes (its own, its ruby's and four
// more) used to open the same face six times. Each font draws at its own size on the face
// (FT_Size), made active before the face is asked for glyphs or metrics.
struct OpenFace {
    FT_Face face = nullptr;
    FontBytesPtr memory;  // kept alive for memory faces
    ~OpenFace() {
        if (face) FT_Done_Face(face);
    }
};
using OpenFacePtr = std::shared_ptr<OpenFace>;

struct Font {
    ~Font() {
        // The sizes go before the faces they belong to.
        if (primarySize) FT_Done_Size(primarySize);
        if (fallbackSize) FT_Done_Size(fallbackSize);
    }
    OpenFacePtr primary, fallback;
    FT_Size primarySize = nullptr, fallbackSize = nullptr;
    // The fallback face, opened when the primary first lacks a character (most fonts never do).
    FaceRef fallbackRef;
    bool fallbackTried = false;
    int size = 16;
    int embolden = 0;  // 26.6
    bool antialiased = true;
    bool edged = false;
    int edgeSize = 1;
    bool italic = false;
    int ascent = 0;
    std::unordered_map<uint32_t, Glyph> cache;
    // The glyph last looked up for each value of a code point's low byte, ahead of the cache.
    std::array<std::pair<uint32_t, const Glyph*>, 256> recent{};
};

std::map<int, std::unique_ptr<Font>>& Fonts() {
    static std::map<int, std::unique_ptr<Font>> f;
    return f;
}
int g_nextFont = 1;
int g_defaultFont = -1;

// The faces open now, by file (or private font bytes) and index.
std::map<std::tuple<std::string, const void*, int>, std::weak_ptr<OpenFace>>& OpenFaces() {
    static std::map<std::tuple<std::string, const void*, int>, std::weak_ptr<OpenFace>> faces;
    return faces;
}

OpenFacePtr OpenRef(const FaceRef& ref, FontBytesPtr memory) {
    const auto key =
        std::make_tuple(memory ? std::string() : ref.file, static_cast<const void*>(memory.get()), ref.index);
    auto& faces = OpenFaces();
    if (auto it = faces.find(key); it != faces.end()) {
        if (OpenFacePtr open = it->second.lock()) return open;
        faces.erase(it);
    }
    auto f = std::make_shared<OpenFace>();
    FT_Error err;
    if (memory) {
        f->memory = std::move(memory);
        err = FT_New_Memory_Face(Library(), f->memory->data(), static_cast<FT_Long>(f->memory->size()),
                                 ref.index, &f->face);
    } else {
        err = FT_New_Face(Library(), ref.file.c_str(), ref.index, &f->face);
    }
    if (err != 0 || !f->face) return nullptr;
    if (!FT_IS_SCALABLE(f->face)) return nullptr;
    faces[key] = f;
    return f;
}

// A size of its own on a shared face, made active and set to `pixels`; false when the face refuses.
bool MakeSize(FT_Face face, int pixels, FT_Size* size) {
    if (FT_New_Size(face, size) != 0) {
        *size = nullptr;
        return false;
    }
    FT_Activate_Size(*size);
    return FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) == 0;
}

// Resolves and opens a face name; private fonts come back as memory faces.
OpenFacePtr OpenFaceByName(const SjisString& faceSjis) {
    std::string utf8 = SjisToUtf8(faceSjis);
    for (const auto& pf : Privates())
        for (const auto& face : pf.faces)
            for (const auto& n : face.names)
                if (SameName(n, utf8)) {
                    FaceRef r;
                    r.index = face.index;
                    if (auto f = OpenRef(r, pf.bytes)) return f;
                }
    FaceRef ref = detail::ResolveFace(faceSjis);
    if (ref.file.empty()) return nullptr;
    return OpenRef(ref, nullptr);
}

Font* FindFont(int h) {
    auto it = Fonts().find(h);
    return it == Fonts().end() ? nullptr : it->second.get();
}

// The font of a call that looks glyphs up, its glyph cache emptied first when full: so the glyphs a
// call has looked up stay where they are until it returns.
Font* GlyphFont(int h) {
    Font* f = FindFont(h);
    if (f && f->cache.size() >= detail::kGlyphCacheLimit) {
        gfx::FlushDraws();  // draws queued read the masks
        f->cache.clear();
        f->recent.fill({});
    }
    return f;
}

// Grows coverage by `e` pixels in every direction (a square max filter).
std::vector<uint8_t> Dilate(const std::vector<uint8_t>& m, int w, int h, int e) {
    int W = w + 2 * e, H = h + 2 * e;
    std::vector<uint8_t> rows(static_cast<size_t>(W) * h, 0), out(static_cast<size_t>(W) * H, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t v = 0;
            for (int k = x - 2 * e; k <= x; ++k)
                if (k >= 0 && k < w) v = std::max(v, m[static_cast<size_t>(y) * w + k]);
            rows[static_cast<size_t>(y) * W + x] = v;
        }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t v = 0;
            for (int k = y - 2 * e; k <= y; ++k)
                if (k >= 0 && k < h) v = std::max(v, rows[static_cast<size_t>(k) * W + x]);
            out[static_cast<size_t>(y) * W + x] = v;
        }
    return out;
}

const Glyph& LoadGlyph(Font& font, uint32_t cp) {
    auto& recent = font.recent[cp & 255];
    if (recent.second && recent.first == cp) return *recent.second;
    auto it = font.cache.find(cp);
    if (it != font.cache.end()) {
        recent = {cp, &it->second};
        return it->second;
    }
    Glyph& g = font.cache[cp];
    recent = {cp, &g};
    g.serial = NextGlyphSerial();
    FT_Face face = font.primary->face;
    FT_Size size = font.primarySize;
    FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index == 0 && !font.fallbackTried) {
        font.fallbackTried = true;
        if (!font.fallbackRef.file.empty()) font.fallback = OpenRef(font.fallbackRef, nullptr);
        if (font.fallback && !MakeSize(font.fallback->face, font.size, &font.fallbackSize)) {
            if (font.fallbackSize) FT_Done_Size(font.fallbackSize);
            font.fallbackSize = nullptr;
            font.fallback.reset();
        }
    }
    if (index == 0 && font.fallback) {
        FT_UInt fb = FT_Get_Char_Index(font.fallback->face, cp);
        if (fb != 0) face = font.fallback->face, size = font.fallbackSize, index = fb;
    }
    FT_Activate_Size(size);
    FT_Int32 flags = font.antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
    if (FT_Load_Glyph(face, index, flags) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    int extra = 0;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (font.italic) {
            FT_Matrix shear{0x10000, 0x3333, 0, 0x10000};  // 0.2 slant
            FT_Outline_Transform(&slot->outline, &shear);
        }
        if (font.embolden > 0) {
            FT_Outline_EmboldenXY(&slot->outline, font.embolden, font.embolden);
            extra = (font.embolden + 32) >> 6;
        }
    }
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6) + extra;
    if (FT_Render_Glyph(slot, font.antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.w = static_cast<int>(bm.width);
    g.h = static_cast<int>(bm.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.mask.assign(static_cast<size_t>(g.w) * g.h, 0);
    for (int y = 0; y < g.h; ++y) {
        const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        for (int x = 0; x < g.w; ++x) {
            uint8_t v;
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                v = row[x];
            else
                v = 0;
            // The 1-bit types show full coverage only.
            if (!font.antialiased) v = v >= 128 ? 255 : 0;
            g.mask[static_cast<size_t>(y) * g.w + x] = v;
        }
    }
    if (font.edged && g.w > 0 && g.h > 0) g.edge = Dilate(g.mask, g.w, g.h, font.edgeSize);
    return g;
}

// Code point of the next character; `len` receives its byte length (0 at the end).
uint32_t NextChar(const uint8_t* s, int left, int* len) {
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(65536);
        for (uint32_t c = 0; c < 65536; ++c) t[c] = Cp932ToUnicode(static_cast<uint16_t>(c));
        t[0x5C] = 0x5C;
        t[0x7E] = 0x7E;
        for (uint32_t c = 0xA1; c <= 0xDF; ++c) t[c] = 0xFF61 + (c - 0xA1);
        return t;
    }();
    if (left <= 0 || s[0] == 0) {
        *len = 0;
        return 0;
    }
    if (IsSjisLead(s[0])) {
        if (left < 2 || s[1] == 0) {
            *len = 0;  // a lead byte without its second byte ends the text
            return 0;
        }
        *len = 2;
        uint32_t u = table[(s[0] << 8) | s[1]];
        return u ? u : kUnmapped;
    }
    *len = 1;
    uint32_t u = table[s[0]];
    return u || s[0] == 0 ? u : kUnmapped;
}

}  // namespace

namespace detail {

FaceRef ResolveFace(const SjisString& faceSjis) {
    std::string utf8 = SjisToUtf8(faceSjis);
    for (const auto& pf : Privates())
        for (const auto& face : pf.faces)
            for (const auto& n : face.names)
                if (SameName(n, utf8))
                    return FaceRef{"", face.index, FaceSource::Private, face.names.front()};
    FaceRef ref;
    for (const auto& sub : Substitutions()) {
        if (!SameName(sub.face, faceSjis)) continue;
        for (const auto& fam : sub.families)
            if (FcLookup(fam, true, &ref)) {
                ref.source = FaceSource::Substitution;
                return ref;
            }
    }
    if (!utf8.empty() && FcLookup(utf8, false, &ref)) {
        ref.source = FaceSource::Fontconfig;
        return ref;
    }
    return DefaultGothic();
}

bool GetGlyph(int font, uint32_t cp, GlyphView* out) {
    Font* f = GlyphFont(font);
    if (!f) return false;
    const Glyph& g = LoadGlyph(*f, cp);
    *out = GlyphView{g.mask.data(),
                     g.w,
                     g.h,
                     g.w,
                     g.left,
                     g.top,
                     g.advance,
                     g.edge.empty() ? nullptr : g.edge.data(),
                     f->edged ? f->edgeSize : 0};
    return true;
}

int FontAscent(int font) {
    Font* f = FindFont(font);
    return f ? f->ascent : -1;
}

void FontShutdown() {
    gfx::FlushDraws();  // draws queued read the glyphs' masks
    Fonts().clear();
    Privates().clear();
    g_defaultFont = -1;
}

}  // namespace detail

int CreateFont(const SjisString& faceSjis, int size, int thickness, int type, int charset, int edgeSize,
               int italic) {
    if (!Library()) return -1;
    auto font = std::make_unique<Font>();
    font->size = size <= 0 ? 16 : std::min(size, 1024);
    font->primary = OpenFaceByName(faceSjis);
    if (!font->primary) return -1;
    font->fallbackRef = DefaultGothic();
    if (!MakeSize(font->primary->face, font->size, &font->primarySize)) return -1;
    if (thickness >= 7 && thickness <= 9) font->embolden = (thickness - 6) * font->size * 64 / 32;
    int low = type & 15;
    font->antialiased = low >= 2 || (type & 0xF0) != 0;
    font->edged = low == 1 || low == 3;
    font->edgeSize = edgeSize < 0 ? 1 : std::min(edgeSize, 16);
    font->italic = italic != 0;
    FT_Face pf = font->primary->face;
    font->ascent = static_cast<int>((FT_MulFix(pf->ascender, pf->size->metrics.y_scale) + 32) >> 6);
    int h = g_nextFont++;
    Fonts()[h] = std::move(font);
    return h;
}

int DeleteFont(int font) {
    if (font == g_defaultFont) g_defaultFont = -1;
    if (!FindFont(font)) return -1;
    gfx::FlushDraws();  // draws queued read its glyphs' masks
    Fonts().erase(font);
    return 0;
}

int DefaultFont() {
    if (g_defaultFont < 0 || !FindFont(g_defaultFont))
        g_defaultFont = CreateFont("ＭＳ ゴシック", 16, 4, kFontTypeNormal);
    return g_defaultFont;
}

int FontSize(int font) {
    Font* f = FindFont(font);
    return f ? f->size : -1;
}

int FontLineHeight(int font) {
    return FontSize(font);
}

int GetTextWidth(const char* sjis, int byteLen, int font) {
    Font* f = GlyphFont(font);
    if (!f) return -1;
    if (!sjis) return 0;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(sjis);
    int width = 0, line = 0, i = 0, len = 0;
    while (true) {
        uint32_t cp = NextChar(s + i, byteLen - i, &len);
        if (len == 0) break;
        i += len;
        if (cp == '\n') {
            width = std::max(width, line);
            line = 0;
        } else if (cp >= 0x20) {
            line += LoadGlyph(*f, cp).advance;
        }
    }
    return std::max(width, line);
}

namespace {

// Each glyph of a string laid out from (x, y), the top of the first line: fn(glyph, pen x, baseline).
template <typename F>
void ForEachGlyph(Font& f, const SjisString& sjis, int x, int y, F&& fn) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(sjis.data());
    const int n = static_cast<int>(sjis.size());
    int penX = x, penY = y + f.ascent, i = 0, len = 0;
    while (true) {
        uint32_t cp = NextChar(s + i, n - i, &len);
        if (len == 0) break;
        i += len;
        if (cp == '\n') {
            penX = x;
            penY += f.size;
            continue;
        }
        if (cp < 0x20) continue;
        const Glyph& g = LoadGlyph(f, cp);
        fn(g, penX, penY);
        penX += g.advance;
    }
}

}  // namespace

int DrawText(int x, int y, const SjisString& sjis, uint32_t color, int font, uint32_t edgeColor,
             bool vertical) {
    Font* f = GlyphFont(font);
    if (!f) return -1;
    // Edges first for the whole string, so no edge covers a neighbouring glyph's body.
    if (f->edged)
        ForEachGlyph(*f, sjis, x, y, [&](const Glyph& g, int penX, int penY) {
            if (g.edge.empty()) return;
            int e = f->edgeSize;
            DrawKeptCoverageMask(penX + g.left - e, penY - g.top - e, g.edge.data(), g.w + 2 * e, g.h + 2 * e,
                                 g.w + 2 * e, edgeColor, g.serial);
        });
    ForEachGlyph(*f, sjis, x, y, [&](const Glyph& g, int penX, int penY) {
        if (!g.mask.empty())
            DrawKeptCoverageMask(penX + g.left, penY - g.top, g.mask.data(), g.w, g.h, g.w, color, g.serial);
    });
    return 0;
}

int DrawTextCopies(const SjisString& sjis, int font, const TextCopy* copies, int count) {
    Font* f = GlyphFont(font);
    if (!f) return -1;
    if (!copies || count <= 0) return 0;
    // The glyphs' coverage gathered into one mask, when no two glyphs share a pixel: each copy of
    // that mask then blends every pixel as the copy's glyphs would one after another.
    struct Box {
        int x0, y0, x1, y1;
    };
    constexpr int kMaxGlyphs = 64;  // a longer text is drawn copy by copy
    Box boxes[kMaxGlyphs];
    const Glyph* glyph[kMaxGlyphs];
    int glyphs = 0;
    Box all{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    bool apart = !f->edged && count <= 16;
    if (apart)
        ForEachGlyph(*f, sjis, 0, 0, [&](const Glyph& g, int penX, int penY) {
            if (g.mask.empty() || !apart) return;
            const Box b{penX + g.left, penY - g.top, penX + g.left + g.w, penY - g.top + g.h};
            for (int k = 0; k < glyphs && apart; ++k) {
                const Box& o = boxes[k];
                apart = !(b.x0 < o.x1 && o.x0 < b.x1 && b.y0 < o.y1 && o.y0 < b.y1);
            }
            if (glyphs == kMaxGlyphs) apart = false;
            if (!apart) return;
            glyph[glyphs] = &g;
            boxes[glyphs++] = b;
            all = Box{std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1),
                      std::max(all.y1, b.y1)};
        });
    if (!apart) {
        for (int k = 0; k < count; ++k)
            DrawText(copies[k].x, copies[k].y, sjis, copies[k].color, font, copies[k].edgeColor);
        return 0;
    }
    if (glyphs == 0) return 0;
    MaskCopy at[16];
    for (int k = 0; k < count; ++k) at[k] = MaskCopy{copies[k].x, copies[k].y, copies[k].color};
    if (glyphs == 1) {  // the glyph's own mask
        const Glyph& g = *glyph[0];
        DrawCoverageMaskCopies(boxes[0].x0, boxes[0].y0, g.mask.data(), g.w, g.h, g.w, at, count);
        return 0;
    }
    const int w = all.x1 - all.x0, h = all.y1 - all.y0;
    thread_local std::vector<uint8_t> mask;
    mask.assign(static_cast<size_t>(w) * h, 0);
    for (int k = 0; k < glyphs; ++k) {
        const Glyph& g = *glyph[k];
        for (int r = 0; r < g.h; ++r)
            std::copy_n(
                g.mask.data() + static_cast<size_t>(r) * g.w, g.w,
                mask.data() + static_cast<size_t>(boxes[k].y0 - all.y0 + r) * w + (boxes[k].x0 - all.x0));
    }
    DrawCoverageMaskCopies(all.x0, all.y0, mask.data(), w, h, w, at, count);
    return 0;
}

int RegisterPrivateFont(const SjisString& path, const SjisString& alias) {
    if (!Library()) return -1;
    auto bytes = LoadFontFile(path);
    if (!bytes.ok()) return -1;
    PrivateFont pf;
    pf.path = path;
    pf.bytes = std::move(bytes.value);
    FT_Face probe = nullptr;
    if (FT_New_Memory_Face(Library(), pf.bytes->data(), static_cast<FT_Long>(pf.bytes->size()), -1, &probe) !=
        0)
        return -1;
    FT_Long count = std::min<FT_Long>(probe->num_faces, 64);
    FT_Done_Face(probe);
    for (FT_Long i = 0; i < count; ++i) {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(Library(), pf.bytes->data(), static_cast<FT_Long>(pf.bytes->size()), i,
                               &face) != 0)
            continue;
        auto names = FaceNames(face);
        FT_Done_Face(face);
        if (!names.empty()) pf.faces.push_back({std::move(names), static_cast<int>(i)});
    }
    if (pf.faces.empty()) return -1;
    if (!alias.empty()) pf.faces.front().names.push_back(SjisToUtf8(alias));
    Privates().push_back(std::move(pf));
    return 0;
}

void PrepareFonts() {
    Library();
    DefaultGothic();
    // The text code table (256 KB, built through the CP932 table), so the first text drawn does
    // not build it on the game's thread.
    int len = 0;
    NextChar(reinterpret_cast<const uint8_t*>("A"), 1, &len);
}

int UnregisterPrivateFont(const SjisString& path) {
    auto& p = Privates();
    for (auto it = p.begin(); it != p.end(); ++it)
        if (it->path == path) {
            p.erase(it);
            return 0;
        }
    return -1;
}

}  // namespace plat

// Any build with the address sanitizer (the sanitizer build, the libFuzzer build): fontconfig
// keeps parts of its parsed configuration for the life of the process; that is not ours to free,
// so the leak checker is told to ignore it.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VG_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VG_LEAK_CHECKED)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
