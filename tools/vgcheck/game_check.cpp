// The checker of a game folder. Everything is read with the engine's own parts: the game
// definition's reader, the archive reader and the platform's case-folding file lookup, the layout
// reader, the scenario loader with its pre-scan and tokeniser, the keyword table, the shooting
// world's file lists, the Lua host's loader and the BulletML document check. What the engine
// would show in a box is turned into a finding with its file and line.
#include "tools/vgcheck/game_check.h"

#include <tinyxml.h>
#include <unistd.h>
#include <lua.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "adv/screens/slots/data_selector.h"
#include "adv/script/adv_script.h"
#include "adv/script/keywords.h"
#include "adv/script/layout_reader.h"
#include "adv/script/system_layout.h"
#include "core/app/default_settings.h"
#include "core/archive/archive_reader.h"
#include "core/base/folders.h"
#include "core/base/messages.h"
#include "core/file/cfile.h"
#include "core/lua/lua_host.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "core/util/paths.h"
#include "core/util/sjis.h"
#include "core/util/text.h"
#include "media/sprite.h"
#include "media/sprite/sprite_profile.h"
#include "platform/audio/pcm.h"
#include "platform/files/files.h"
#include "platform/gfx/image.h"
#include "platform/plat_test.h"
#include "platform/text/encoding.h"
#include "scriptapi/registration.h"
#include "shooting/bulletml_document.h"
#include "shooting/stage.h"
#include "shooting/world.h"
#include "shooting/world_resources.h"
#include "tools/vgcheck/statement_forms.h"

namespace vgcheck {

namespace {

constexpr size_t kMaxFileBytes = size_t(64) << 20;

int32_t KeywordCode(std::string_view word) {
    for (const KeywordEntry& k : KeywordTable())
        if (word == k.word) return k.code;
    return -1;
}

// A name with an extension of the kinds of files a game names (pictures, sounds, movies, part
// animations, skeletons, documents).
bool LooksLikeFile(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 >= name.size()) return false;
    std::string ext(name.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    static const std::set<std::string> kKinds = {"png", "jpg",  "jpeg",  "bmp",  "tga",  "ogg", "wav", "ogv",
                                                 "ssf", "ssad", "atlas", "json", "xml",  "txt", "x",   "lua",
                                                 "mp3", "mid",  "midi",  "flac", "opus", "m4a", "aac", "wma"};
    return kKinds.count(ext) != 0;
}

// 1 + the line feeds before `offset`.
int LineAt(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(offset), '\n'));
}

bool EndsWithNoCase(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size()) return false;
    for (size_t i = 0; i < ending.size(); ++i) {
        char c = name[name.size() - ending.size() + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != ending[i]) return false;
    }
    return true;
}

bool IsPictureName(std::string_view name) {
    for (const char* ext : {".png", ".jpg", ".jpeg", ".bmp", ".tif", ".tiff"})
        if (name.size() > std::strlen(ext) && EndsWithNoCase(name, ext)) return true;
    return false;
}

// The folder part of an engine path, with its trailing '\' (empty when there is none).
std::string FolderPart(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Whether a literal reads as the name of a global Lua function.
bool LooksLikeLuaName(std::string_view name) {
    if (name.empty() || std::isdigit(uint8_t(name[0]))) return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(uint8_t(c)) || c == '_'; });
}

// The string literals passed to some functions of the script API in Lua source (by default the
// loading functions, each literal that looks like a file; with `firstNames`, the function-name
// creators, their first argument when it looks like a Lua name): each with the function's name
// and its line. Comments and other strings are skipped as Lua's lexer does.
struct LuaFileName {
    std::string function, name;
    int line;
    bool loneBackslash = false;  // written with a backslash that escapes a letter ("enemy\zako.ssf")
};
std::vector<LuaFileName> LuaFileNames(std::string_view src, bool firstNames = false) {
    std::vector<LuaFileName> out;
    const auto& loaders = firstNames ? LuaFunctionNamingFunctions() : LuaLoadingFunctions();
    size_t i = 0;
    int line = 1;
    // A long bracket "[[", "[=[" ... at i: its level, or -1.
    auto longOpen = [&](size_t at) {
        if (at >= src.size() || src[at] != '[') return -1;
        size_t j = at + 1;
        while (j < src.size() && src[j] == '=') ++j;
        return j < src.size() && src[j] == '[' ? int(j - at - 1) : -1;
    };
    auto skipLong = [&](int level) {  // i at the opening bracket
        const std::string close = "]" + std::string(size_t(level), '=') + "]";
        const size_t end = src.find(close, i);
        const size_t stop = end == std::string_view::npos ? src.size() : end + close.size();
        line += int(std::count(src.begin() + std::ptrdiff_t(i), src.begin() + std::ptrdiff_t(stop), '\n'));
        i = stop;
    };
    // A quoted string at i, decoded; i behind it. `lone`: a backslash escaped a letter.
    bool lone = false;
    auto quoted = [&]() {
        const char quote = src[i++];
        std::string value;
        lone = false;
        while (i < src.size() && src[i] != quote && src[i] != '\n') {
            char c = src[i++];
            if (c == '\\' && i < src.size()) {
                const char e = src[i++];
                lone = lone || std::isalpha(uint8_t(e));
                c = e == 'n' ? '\n' : e == 't' ? '\t' : e;
                if (e == '\n') ++line;
            }
            value += c;
        }
        if (i < src.size() && src[i] == quote) ++i;
        return value;
    };
    // The word before the call being read, and how deep inside its brackets the reader is.
    std::string callee;
    int depth = 0;
    while (i < src.size()) {
        const char c = src[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '-' && i + 1 < src.size() && src[i + 1] == '-') {
            i += 2;
            if (const int level = longOpen(i); level >= 0) {
                skipLong(level);
            } else {
                while (i < src.size() && src[i] != '\n') ++i;
            }
        } else if (const int level = longOpen(i); level >= 0) {
            skipLong(level);
        } else if (c == '"' || c == '\'') {
            const int at = line;
            size_t before = i;
            while (before > 0 && (src[before - 1] == ' ' || src[before - 1] == '\t')) --before;
            const bool opens = before > 0 && (src[before - 1] == '(' || src[before - 1] == ',');
            const std::string value = quoted();
            size_t after = i;
            while (after < src.size() && (src[after] == ' ' || src[after] == '\t')) ++after;
            const bool closes = after < src.size() && (src[after] == ')' || src[after] == ',');
            // An argument that is one literal, not a part of a name put together.
            const bool wanted =
                firstNames ? src[before - 1] == '(' && LooksLikeLuaName(value) : LooksLikeFile(value);
            if (depth == 1 && opens && closes && wanted) out.push_back({callee, value, at, lone});
        } else if (std::isalpha(uint8_t(c)) || c == '_') {
            const size_t start = i;
            while (i < src.size() && (std::isalnum(uint8_t(src[i])) || src[i] == '_')) ++i;
            const std::string word(src.substr(start, i - start));
            size_t j = i;
            while (j < src.size() && (src[j] == ' ' || src[j] == '\t')) ++j;
            if (depth == 0 && j < src.size() && src[j] == '(' &&
                std::find(loaders.begin(), loaders.end(), word) != loaders.end()) {
                callee = word;
                depth = 1;
                i = j + 1;
            }
        } else {
            if (depth > 0 && c == '(') ++depth;
            if (depth > 0 && c == ')') --depth;
            ++i;
        }
    }
    return out;
}

// The argument rule of each keyword (by its code), from the statement reference's forms; a form
// "as BG" takes BG's rule.
struct KeywordRule {
    std::string word, form;
    ArgumentRule rule;
};
const std::map<int32_t, KeywordRule>& KeywordRules() {
    static const std::map<int32_t, KeywordRule> rules = [] {
        std::map<std::string, KeywordRule> byWord;
        for (const StatementForm& f : StatementForms()) {
            const std::string words = f.keywords;
            for (size_t start = 0; start < words.size();) {
                size_t end = words.find(", ", start);
                if (end == std::string::npos) end = words.size();
                const std::string word = words.substr(start, end - start);
                byWord[word] = KeywordRule{word, f.form, RuleOfForm(f.form)};
                start = end + 2;
            }
        }
        for (auto& [word, r] : byWord)
            if (r.form.rfind("as ", 0) == 0 && byWord.count(r.form.substr(3))) {
                const KeywordRule& same = byWord[r.form.substr(3)];
                r.rule = same.rule;
                r.form = same.form;
            }
        std::map<int32_t, KeywordRule> out;
        for (auto& [word, r] : byWord) {
            const int32_t code = KeywordCode(word);
            if (code != 0) out[code] = r;
        }
        return out;
    }();
    return rules;
}

struct LineToken {
    int32_t code;
    std::string text;
};

bool IsOperand(int32_t code) {
    return code == tok::kNumber || code == tok::kString || code == tok::kVariable;
}

bool IsOperator(int32_t code) {
    return code == '+' || code == '-' || code == '*' || code == '/' || code == '=' || code == '<' ||
           code == '>' || code == '&' || code == '|' || code == tok::kAnd || code == tok::kOr ||
           code == tok::kNot || code == tok::kMod;
}

// The arguments of a statement split at the commas outside brackets, each checked as an
// expression; the first fault found, or "" when the line reads.
std::string ArgumentProblem(const std::vector<LineToken>& tokens, std::vector<std::vector<LineToken>>& args) {
    args.clear();
    if (tokens.empty()) return "";
    args.emplace_back();
    int depth = 0;
    bool wantOperand = true;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const LineToken& t = tokens[i];
        const int32_t c = t.code;
        if (c == ',' && depth == 0) {
            if (args.back().empty()) return "an empty argument before a comma (a comma too many?)";
            if (wantOperand) return "an argument ends with an operator";
            args.emplace_back();
            wantOperand = true;
            continue;
        }
        args.back().push_back(t);
        if (c == '(') {
            if (!wantOperand && !(i > 0 && tokens[i - 1].code == tok::kVariable))
                return "a comma is missing before '('";
            ++depth;
            wantOperand = true;
        } else if (c == ')') {
            if (--depth < 0) return "a ')' without its '('";
            if (wantOperand && tokens[i - 1].code != '(')
                return "an expression ends with an operator before ')'";
            wantOperand = false;
        } else if (IsOperand(c)) {
            if (!wantOperand)
                return "a comma is missing between two arguments (before " +
                       (c == tok::kString ? "\"" + plat::SjisToUtf8(t.text) + "\""
                                          : plat::SjisToUtf8(t.text)) +
                       ")";
            wantOperand = false;
        } else if (c == tok::kInt) {
            wantOperand = true;
        } else if (IsOperator(c)) {
            // "<=", ">=", "<>": two bytes of one comparison.
            const bool second =
                i > 0 && (tokens[i - 1].code == '<' || tokens[i - 1].code == '>') && (c == '=' || c == '>');
            if (wantOperand && !second && c != '-' && c != tok::kNot && c != '+')
                return "an operator without its left side";
            wantOperand = true;
        } else if (c == '\\' || c == '.') {
            return "a file name must be written in double quotes (\"folder\\name.png\")";
        } else {
            std::string shown = c > 0 && c < 128 ? std::string(1, char(c)) : plat::SjisToUtf8(t.text);
            return "'" + shown + "' cannot stand in an argument";
        }
    }
    if (args.back().empty()) return "an empty argument after the last comma (a comma too many?)";
    if (depth > 0) return "a '(' is not closed";
    if (wantOperand) return "the line ends with an operator";
    return "";
}

// Lua source with its comments and the insides of its strings blanked (line feeds kept), so that
// names are read only from code.
std::string BlankLuaCommentsAndStrings(std::string_view src) {
    std::string out(src);
    auto blank = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < out.size(); ++k)
            if (out[k] != '\n') out[k] = ' ';
    };
    // The end of a long bracket "[==[" opened at i, or npos when it is none.
    auto longEnd = [&](size_t i) {
        if (src[i] != '[') return std::string::npos;
        size_t j = i + 1, level = 0;
        while (j < src.size() && src[j] == '=') ++j, ++level;
        if (j >= src.size() || src[j] != '[') return std::string::npos;
        const std::string close = "]" + std::string(level, '=') + "]";
        const size_t end = src.find(close, j);
        return end == std::string::npos ? src.size() : end + close.size();
    };
    for (size_t i = 0; i < src.size();) {
        if (src.compare(i, 2, "--") == 0) {
            size_t end = i + 2 < src.size() ? longEnd(i + 2) : std::string::npos;
            if (end == std::string::npos) end = std::min(src.find('\n', i), src.size());
            blank(i, end);
            i = end;
        } else if (src[i] == '"' || src[i] == '\'') {
            size_t j = i + 1;
            while (j < src.size() && src[j] != src[i] && src[j] != '\n') j += src[j] == '\\' ? 2 : 1;
            blank(i + 1, j);
            i = j + 1;
        } else if (const size_t end = longEnd(i); end != std::string::npos) {
            blank(i, end);
            i = end;
        } else {
            ++i;
        }
    }
    return out;
}

bool IsLuaNameChar(char c) {
    return std::isalnum(uint8_t(c)) || c == '_';
}

// Why the engine cannot play a sound file (empty when it can): music is Ogg Vorbis, a sound
// effect Ogg Vorbis or a WAV form the mixer takes.
std::string AudioProblem(const std::vector<uint8_t>& bytes, bool music) {
    const uint8_t* data = bytes.data();
    if (plat::audio::LooksLikeOgg(data, bytes.size())) {
        auto shared = std::make_shared<const std::vector<uint8_t>>(bytes);
        auto stream = plat::audio::OpenVorbisStream(shared);
        return stream.ok() ? "" : "it is an Ogg file the engine cannot play (" + stream.error + ")";
    }
    if (plat::audio::LooksLikeWav(data, bytes.size())) {
        if (music)
            return "it is a WAV file, and music must be Ogg Vorbis; convert it, e.g. oggenc -q 4 <file>.wav "
                   "(or sox <file>.wav <file>.ogg)";
        auto pcm = plat::audio::ParseWav(data, bytes.size());
        return pcm.ok() ? "" : "it is a WAV file the engine cannot play (" + pcm.error + ")";
    }
    // An MP3 file: an ID3 tag, or the sync word of an MPEG audio frame.
    const bool mp3 = (bytes.size() >= 3 && std::memcmp(data, "ID3", 3) == 0) ||
                     (bytes.size() >= 2 && data[0] == 0xFF && (data[1] & 0xE0) == 0xE0);
    if (mp3)
        return std::string(
                   "it is an MP3 file, which the engine cannot play; convert it to Ogg Vorbis, e.g. "
                   "ffmpeg -i <file>.mp3 <file>.ogg") +
               (music ? "" : " (or to WAV)");
    return std::string("it is neither Ogg Vorbis nor WAV, so nothing plays") +
           (music ? "; music must be Ogg Vorbis" : "");
}

// Why the engine cannot show a file named as a picture (empty when it can, or may): content that
// is no picture format it decodes, nor a movie.
std::string PictureProblem(const std::vector<uint8_t>& bytes) {
    if (plat::audio::LooksLikeOgg(bytes.data(), bytes.size())) return "";  // a movie
    auto header = plat::gfx::DecodeImage(bytes.data(), bytes.size(), 0);   // reads the header only
    if (header.ok() || header.error != plat::gfx::kNotAPictureFormat) return "";
    return "it is not a picture: its content is no PNG, JPEG, BMP or TIFF, nor a movie, whatever its name "
           "says";
}

// The name of `names` nearest to `name` in spelling, with at most `most` letters changed, added or
// dropped (empty when none is that near; the first of equally near ones).
std::string NearestName(const std::string& name, const std::vector<std::string>& names, size_t most) {
    std::string nearest;
    size_t best = most + 1;
    for (const std::string& b : names) {
        const std::string& a = name;
        std::vector<size_t> row(b.size() + 1);
        for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
        for (size_t x = 1; x <= a.size(); ++x) {
            size_t diagonal = row[0];
            row[0] = x;
            for (size_t j = 1; j <= b.size(); ++j) {
                const size_t keep = row[j];
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[x - 1] == b[j - 1] ? 0 : 1)});
                diagonal = keep;
            }
        }
        if (row[b.size()] < best) {
            best = row[b.size()];
            nearest = b;
        }
    }
    return nearest;
}

class Checker {
public:
    explicit Checker(std::string root) : root_(std::move(root)) {}

    std::vector<Finding> Run();

private:
    // A finding told already (the same file, line and text) is not told again.
    void Add(std::string file, int line, std::string message) {
        if (message.find("is missing") != std::string::npos) message += TwinHint(message);
        for (const Finding& f : out_)
            if (f.file == file && f.line == line && f.message == message) return;
        out_.push_back(Finding{std::move(file), line, std::move(message)});
    }
    // For a missing file: the folders on its way that exist twice under names differing only in
    // case (the engine looks names up without case and takes the first folder that matches).
    std::string TwinHint(const std::string& message) const;
    // An engine path (Shift-JIS, '\') as the maker sees it: relative to the game folder, with '/'.
    std::string Shown(std::string_view enginePath) const {
        std::string disk = ShownPathUtf8(enginePath);
        if (disk.compare(0, root_.size(), root_) == 0) disk = disk.substr(root_.size());
        return disk;
    }
    std::string DataPath(const std::string& name) const { return Shown(g_DataFolder + name); }
    bool Exists(const std::string& nameInData) const {
        return FileExists((g_DataFolder + nameInData).c_str());
    }
    // The boxes shown since the last call, as findings of `file` (the box's own line when it
    // names one, "file(n行目)").
    void TakeBoxes(const std::string& file, const std::string& skipContaining = "");

    bool ReadDefinition();
    void CheckLayout();
    void CheckScenario();
    void WalkStatements(CAdvScript& engine);
    // The scenario's variables: one read and never set anywhere (a misspelt name, which reads 0),
    // and GLOBAL(n) outside the global flags.
    void CheckVariables(CAdvScript& engine);
    void CheckShootingWorld();
    void CheckLuaScript(const std::string& name);
    // The pictures and motions a sprite profile (".ssf") names; each profile once.
    void CheckSprite(const std::string& name);
    void CheckBulletDocument(const std::string& name);
    // The shared system files every game loads (the guide's section 5).
    void CheckSharedFiles();
    // Files of the game folder whose paths differ only in case.
    void CheckCaseTwins();
    // A literal global flag number outside 0 .. 255 in the stage scripts' flag calls.
    void CheckLuaFlagNumbers(const std::string& shownFile, std::string_view source);

    std::string root_;
    std::vector<Finding> out_;
    std::unique_ptr<CDefaultSettings> definition_;
    std::string layoutPath_, layoutText_;
    SystemLayout layout_;
    std::vector<std::string> scenarioFiles_;  // those that exist
    std::set<std::string> spritesFollowed_;
    std::string cgFolder_;  // the laid-out gallery's picture folder (cgmode's cgfolder)
    // Where the scenario starts the shooting game (file, line); empty when it never does.
    std::string shootingFile_;
    int shootingLine_ = 0;
    // Each TOLVIMAREX with its stage count as a number (file, line, n).
    struct StageCall {
        std::string file;
        int line;
        int stages;
    };
    std::vector<StageCall> stageCalls_;
    // The stage scripts' global functions and the calls of bare names (file, line, name).
    std::set<std::string> luaDefined_;
    struct LuaCall {
        std::string file;
        int line;
        std::string name;
    };
    std::vector<LuaCall> luaCalls_;
    // Where each global function is defined by "function Name" (file, line), and the names the
    // function-name creators are given as literals (StgEnemy_Create("Name", ...): file, line, name).
    std::map<std::string, std::pair<std::string, int>> luaFunctionAt_;
    std::vector<LuaCall> luaNamesGiven_;
    void ReadLuaNames(const std::string& shownFile, std::string_view source);
    void CheckStageFunctionsAndCalls();
};

std::string Checker::TwinHint(const std::string& message) const {
    const std::string prefix = DataPath("");
    size_t at = message.find(" " + prefix);
    if (at == std::string::npos) return "";
    const size_t end = message.find(' ', at + 1);
    const std::string shown =
        message.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    std::string folder = root_;
    std::string told;
    size_t from = 0;
    for (size_t slash; (slash = shown.find('/', from)) != std::string::npos; from = slash + 1) {
        const std::string part = shown.substr(from, slash - from);
        std::vector<std::string> twins;
        std::vector<std::string> entries;
        std::error_code error;
        for (const auto& e : std::filesystem::directory_iterator(folder, error))
            entries.push_back(e.path().filename());
        for (const std::string& entry : entries)
            if (entry.size() == part.size() &&
                std::equal(entry.begin(), entry.end(), part.begin(), [](char a, char b) {
                    return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b));
                }))
                twins.push_back(entry);
        if (twins.size() > 1) {
            std::sort(twins.begin(), twins.end());
            std::string names;
            for (const std::string& t : twins)
                names += (names.empty() ? "" : " and ") + folder.substr(root_.size()) + t;
            told += " (" + names +
                    " are two folders whose names differ only in case; the engine takes the first it finds: "
                    "merge them into one)";
        }
        folder += part + "/";
    }
    return told;
}

void Checker::ReadLuaNames(const std::string& shownFile, std::string_view source) {
    const std::string code = BlankLuaCommentsAndStrings(source);
    std::string previousWord;
    for (size_t i = 0; i < code.size();) {
        if (!(std::isalpha(uint8_t(code[i])) || code[i] == '_') || (i > 0 && IsLuaNameChar(code[i - 1]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < code.size() && IsLuaNameChar(code[end])) ++end;
        const std::string word = code.substr(i, end - i);
        size_t next = end;
        while (next < code.size() && (code[next] == ' ' || code[next] == '\t')) ++next;
        size_t before = i;
        while (before > 0 && (code[before - 1] == ' ' || code[before - 1] == '\t')) --before;
        const bool member = before > 0 && (code[before - 1] == '.' || code[before - 1] == ':');
        const bool assigned = next < code.size() && code[next] == '=' && code.compare(next, 2, "==") != 0;
        if (previousWord == "function" || previousWord == "local" || previousWord == "for" || assigned)
            luaDefined_.insert(word);
        if (previousWord == "function" && !member)
            luaFunctionAt_.emplace(word, std::make_pair(shownFile, LineAt(code, i)));
        if (!member && next < code.size() && code[next] == '(' && previousWord != "function")
            luaCalls_.push_back({shownFile, LineAt(code, i), word});
        previousWord = word;
        i = end;
        // A comma right after the name keeps "local a, b" and "for k, v" listing names.
        if (next < code.size() && code[next] == ',' && (luaDefined_.count(word))) previousWord = "local";
    }
}

void Checker::CheckLuaFlagNumbers(const std::string& shownFile, std::string_view source) {
    const std::string code = BlankLuaCommentsAndStrings(source);
    for (const char* function : {"System_SetGlobalFlag", "System_GetGlobalFlag"}) {
        const std::string call = std::string(function) + "(";
        for (size_t at = code.find(call); at != std::string::npos; at = code.find(call, at + 1)) {
            if (at > 0 && IsLuaNameChar(code[at - 1])) continue;
            size_t i = at + call.size();
            while (i < code.size() && code[i] == ' ') ++i;
            const bool negative = i < code.size() && code[i] == '-';
            if (negative) ++i;
            size_t end = i;
            while (end < code.size() && std::isdigit(uint8_t(code[end]))) ++end;
            if (end == i || end - i > 9 || (end < code.size() && IsLuaNameChar(code[end]))) continue;
            const long flag = (negative ? -1 : 1) * std::atol(code.substr(i, end - i).c_str());
            if (flag >= 0 && flag < long(globalflag::kGlobalCount)) continue;
            Add(shownFile, LineAt(code, at),
                std::string(function) + "(" + std::to_string(flag) + "): the global flags are 0 to " +
                    std::to_string(globalflag::kGlobalCount - 1) + "; the game tells it and " +
                    (function[7] == 'S' ? "writes nothing" : "reads 0"));
        }
    }
}

void Checker::CheckSharedFiles() {
    // Where the engine loads them: media/materials (the score digits, star, flash and the
    // loading skeleton), media/button/vslider (the backlog's scroll bar).
    static const char* const kShared[] = {
        "System\\spritefigure\\red\\score.ssf",   "System\\spritefigure\\blue\\score.ssf",
        "System\\programEffects\\STAR\\star.ssf", "System\\programEffects\\Flash\\smallFlash1.png",
        "System\\systemParts\\wait.atlas",        "System\\systemParts\\wait.json",
        "System\\systemParts\\wait.png",          "System\\slider\\vslider_u.png",
        "System\\slider\\vslider_m.png",          "System\\slider\\vslider_l.png",
    };
    for (const char* name : kShared) {
        if (Exists(name)) {
            if (EndsWithNoCase(name, ".ssf")) CheckSprite(name);
            continue;
        }
        Add(Shown(layoutPath_), 0,
            "every game loads the shared system file " + DataPath(name) +
                " (the guide's section 5 lists them; the demo's data/System holds a set): the file is "
                "missing");
    }
}

void Checker::CheckCaseTwins() {
    namespace fs = std::filesystem;
    std::map<std::string, std::vector<std::string>> byFolded;
    std::error_code error;
    const std::string dataShown = Shown(g_DataFolder);
    const fs::path data = dataShown.starts_with('/') ? dataShown : root_ + dataShown;
    size_t seen = 0;
    for (fs::recursive_directory_iterator it(data, fs::directory_options::follow_directory_symlink, error),
         end;
         !error && it != end && seen < 200000; it.increment(error), ++seen) {
        if (!it->is_regular_file(error)) continue;
        const std::string relative =
            Shown(g_DataFolder) + fs::relative(it->path(), data, error).generic_string();
        std::string folded = relative;
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        byFolded[folded].push_back(relative);
    }
    int told = 0;
    for (auto& [folded, paths] : byFolded) {
        if (paths.size() < 2 || ++told > 20) continue;
        std::sort(paths.begin(), paths.end());
        std::string names;
        for (const std::string& p : paths) names += (names.empty() ? "" : " and ") + p;
        Add(paths.front(), 0,
            names +
                " differ only in case: the engine looks names up without case, so which one a game "
                "loads depends on how its name is written (on Windows they are one file): keep one");
    }
}

void Checker::CheckStageFunctionsAndCalls() {
    // The function each stage number runs (1..7 Stage1..Stage7, 8 StageEx, 9 StageHell).
    for (const StageCall& c : stageCalls_) {
        for (int n = 1; n <= std::min(c.stages, 9); ++n) {
            const std::string name = n <= 7 ? "Stage" + std::to_string(n) : n == 8 ? "StageEx" : "StageHell";
            if (luaDefined_.count(name)) continue;
            std::string found;
            for (const std::string& d : luaDefined_)
                if (d.size() >= 5 && EndsWithNoCase(d.substr(0, 5), "stage"))
                    found += (found.empty() ? "" : ", ") + d;
            Add(c.file, c.line,
                "TOLVIMAREX " + std::to_string(c.stages) + " plays stage " + std::to_string(n) +
                    ", which runs the global function " + name + ", but the stage scripts define no " + name +
                    (found.empty() ? "" : " (they define " + found + ")"));
        }
    }
    // A stage played with no player made anywhere in the scripts: it has no ship (told at the
    // function, for the first such stage).
    bool playerMade = std::any_of(luaCalls_.begin(), luaCalls_.end(), [](const LuaCall& c) {
        return c.name == "StgPlayer_Create" || c.name == "StgPlayer_CreateStaffRoll";
    });
    for (const StageCall& c : stageCalls_) {
        if (playerMade) break;
        for (int n = 1; n <= std::min(c.stages, 9); ++n) {
            const auto at = luaFunctionAt_.find(tolvimar::StageFunctionName(n, false));
            if (at == luaFunctionAt_.end()) continue;
            Add(at->second.first, at->second.second,
                at->first +
                    " is played by TOLVIMAREX, but no stage script calls StgPlayer_Create: the stage has no "
                    "ship to play; call StgPlayer_Create() first in each stage function");
            playerMade = true;  // told once
            break;
        }
    }
    // A function name given to a creator that the scripts do not define: the game reports it when
    // the call runs, and nothing is made.
    std::vector<std::string> defined(luaDefined_.begin(), luaDefined_.end());
    std::set<std::string> toldNames;
    for (const LuaCall& c : luaNamesGiven_) {
        const std::string function = c.name.substr(0, c.name.find('\n')),
                          given = c.name.substr(c.name.find('\n') + 1);
        if (luaDefined_.count(given) || !toldNames.insert(given).second) continue;
        const std::string nearest = NearestName(given, defined, 3);
        Add(c.file, c.line,
            function + "(\"" + given + "\"): the stage scripts define no function " + given +
                ", so nothing runs it and the game reports it when the call runs" +
                (nearest.empty() ? "" : " (did you mean " + nearest + "?)"));
    }
    std::set<std::string> known(luaDefined_);
    for (const ScriptApiFamily& family : ScriptApiFamilies())
        for (const luaL_Reg* r = family.functions; r->name; ++r) known.insert(r->name);
    for (const char* base : {"assert",     "collectgarbage", "error",  "getmetatable", "ipairs",   "load",
                             "loadstring", "next",           "pairs",  "pcall",        "print",    "rawequal",
                             "rawget",     "rawset",         "select", "setmetatable", "tonumber", "tostring",
                             "type",       "unpack",         "xpcall", "getfenv",      "setfenv",  "function",
                             "if",         "while",          "until",  "return",       "and",      "or",
                             "not",        "elseif",         "in",     "do",           "then"})
        known.insert(base);
    std::set<std::string> told;
    for (const LuaCall& c : luaCalls_) {
        if (known.count(c.name) || !told.insert(c.name).second) continue;
        // The API function nearest in spelling (three letters changed, added or dropped at most).
        std::vector<std::string> names;
        for (const ScriptApiFamily& family : ScriptApiFamilies())
            for (const luaL_Reg* r = family.functions; r->name; ++r) names.push_back(r->name);
        const std::string nearest = NearestName(c.name, names, 3);
        Add(c.file, c.line,
            "a call to " + c.name +
                ", which is no function of the script API and is not defined in the stage "
                "scripts: the engine stops that coroutine with an error" +
                (nearest.empty() ? "" : " (did you mean " + nearest + "?)"));
    }
}

void Checker::TakeBoxes(const std::string& file, const std::string& skipContaining) {
    for (const auto& box : plat::test::MessageBoxes()) {
        std::string text = box.text;
        if (!skipContaining.empty() && text.find(skipContaining) != std::string::npos) continue;
        std::string where = file;
        int line = 0;
        // "ERROR : <path>(<n>行目)\n..." and "<path>(<n>行目)\n...": the path and line it names.
        const std::string mark = "行目)";
        const size_t at = text.find(mark);
        if (at != std::string::npos) {
            size_t open = text.rfind('(', at);
            if (open != std::string::npos && open < at) {
                line = std::atoi(text.c_str() + open + 1);
                std::string path = text.substr(0, open);
                if (path.rfind("ERROR : ", 0) == 0) path = path.substr(8);
                if (!path.empty()) where = Shown(plat::SjisToUtf8(path));
                text = text.substr(at + mark.size());
                while (!text.empty() && text.front() == '\n') text.erase(text.begin());
            }
        }
        std::string message = plat::SjisToUtf8(text);
        while (!message.empty() && (message.back() == '\n' || message.back() == '.')) message.pop_back();
        for (char& c : message)
            if (c == '\n') c = ' ';
        Add(where, line, "the engine reports: " + message);
    }
    plat::test::ClearMessageBoxes();
}

bool Checker::ReadDefinition() {
    plat::test::ClearMessageBoxes();
    definition_ = std::make_unique<CDefaultSettings>("vestrigal.xml");
    TakeBoxes("vestrigal.xml");
    if (!definition_->loaded) {
        if (out_.empty()) Add("vestrigal.xml", 0, "the game definition cannot be read");
        return false;
    }
    SetArchiveKeyString(definition_->archiveKey.c_str());
    g_DataFolder = definition_->GetDataFolder() + "\\";
    layoutPath_ = NormalizePath(g_DataFolder + definition_->GetSettingFile());
    return true;
}

void Checker::CheckLayout() {
    const std::string shown = Shown(layoutPath_);
    CLayoutDocument layout;
    auto bytes = plat::ReadWholeFile(layoutPath_, kMaxFileBytes);
    if (!bytes.ok()) {
        Add("vestrigal.xml", 0, "the system layout " + shown + " (named by <setting file=...>) is missing");
        return;
    }
    plat::test::ClearMessageBoxes();
    if (!layout.Load(layoutPath_)) {
        // The engine's box: the line and the parser's reason.
        TakeBoxes(shown);
        return;
    }
    layoutText_.assign(bytes.value.begin(), bytes.value.end());
    if (!plat::IsWellFormedUtf8(layoutText_))
        Add(shown, 0,
            "the system layout must be UTF-8; convert it with: iconv -f CP932 -t UTF-8 " + shown +
                " > system-utf8.xml");
    layout_ = ReadSystemLayout(layout);
    cgFolder_ = plat::Utf8ToSjis(CLayoutDocument::Attr(layout.Top("cgmode"), "cgfolder"));
    if (layout_.scenarioFiles.empty())
        Add(shown, 0,
            "no scenario file is listed: add <script><scenario>scenario\\main.txt</scenario></script>");
    if (!layout_.hasNameList)
        Add(shown, 0,
            "no <name> element with a <plate>: the script does not start (\"" +
                plat::SjisToUtf8("初期化中:ネームリストの取得に失敗しました") + "\")");
    // The window elements the engine cannot start the story without, at the element that lacks them,
    // with the box the game shows.
    const auto rowOf = [&layout](const char* element) {
        const TiXmlElement* e = layout.Top(element);
        return e ? e->Row() : 0;
    };
    const auto box = [](const char* sjis) { return "\"" + plat::SjisToUtf8(sjis) + "\""; };
    if (!layout_.hasTextFont)
        Add(shown, rowOf("messagewindow"),
            "<messagewindow> has no <font> for its text: the game shows the box " +
                box("初期化中エラー:ファイルの読み込みに失敗->text/font") +
                " and the screen stays black; add e.g. <font x=\"24\" y=\"26\" size=\"26\" "
                "color=\"#FFFFFF\"/> "
                "inside <messagewindow>");
    if (layout_.hasBacklog && !layout_.backlog.hasFont)
        Add(shown, rowOf("backlogwindow"),
            "<backlogwindow> has no <font> for its text: the game shows the box " +
                box("初期化中エラー:ファイルの読み込みに失敗->text/font") + " at its start");
    if (layout_.hasBacklog && !layout_.hasBacklogSlider)
        Add(shown, rowOf("backlogwindow"),
            "<backlogwindow> has no <verticalSlider>: the game shows the box " +
                box("初期化中エラー:ファイルの読み込みに失敗->backlogWindow/verticalSlider") +
                " and the script does not start");

    // Every file a layout element names: the scenario list's texts, and each attribute whose value
    // is a file name. Element rows are the file's lines.
    struct Walk {
        Checker& c;
        const std::string& shown;
        void Element(const TiXmlElement* e) {
            for (; e; e = e->NextSiblingElement()) {
                const bool scenario = std::strcmp(e->Value(), "scenario") == 0;
                for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
                    const std::string value = a->Value() ? a->Value() : "";
                    const std::string what = std::string("<") + e->Value() + " " + a->Name() + "=>";
                    if (std::strcmp(e->Value(), "datano") == 0 && std::strcmp(a->Name(), "file") == 0) {
                        // The slot screens' number pictures: a name with one integer conversion,
                        // filled with the slot's number; the first slot's picture stands for all.
                        std::string first;
                        if (FormatSlotNumber(value, 1, first))
                            Check(first, e->Row(), what);
                        else
                            c.Add(shown, e->Row(), what + ": " + value + " is not a slot-number format");
                    } else if (LooksLikeFile(value)) {
                        Check(value, e->Row(), what);
                    }
                }
                if (scenario && e->GetText()) {
                    const std::string value = e->GetText();
                    if (!c.Exists(plat::Utf8ToSjis(value)))
                        c.Add(shown, e->Row(),
                              "the scenario file " + c.DataPath(plat::Utf8ToSjis(value)) + " is missing");
                }
                Element(e->FirstChildElement());
            }
        }
        void Check(const std::string& utf8, int row, const std::string& what) {
            const std::string name = plat::Utf8ToSjis(utf8);
            if (!c.Exists(name))
                c.Add(shown, row, what + ": the file " + c.DataPath(name) + " is missing");
            else
                c.CheckSprite(name);
        }
    };
    Walk walk{*this, shown};
    walk.Element(layout.Root());
}

void Checker::CheckScenario() {
    for (const std::string& name : layout_.scenarioFiles) {
        auto bytes = plat::ReadWholeFile(g_DataFolder + name, kMaxFileBytes);
        if (!bytes.ok()) continue;  // told with the layout
        scenarioFiles_.push_back(name);
        const std::string_view text(reinterpret_cast<const char*>(bytes.value.data()), bytes.value.size());
        const bool utf8 = ScenarioLooksUtf8(text);
        if (!utf8 && plat::IsWellFormedSjis(text)) continue;
        const std::string shown = DataPath(name);
        size_t bad = 0;
        while (bad < text.size() && uint8_t(text[bad]) < 0x80) ++bad;
        if (utf8) {
            Add(shown, LineAt(text, bad),
                "the scenario is UTF-8, but scenarios must be Shift-JIS (CP932): the game refuses it at "
                "start. "
                "Convert it with: " +
                    ScenarioConversionCommand(text, shown) + " (then replace the file with converted.txt)");
        } else {
            // The first byte that breaks the Shift-JIS rules.
            size_t i = 0;
            for (; i < text.size(); ++i) {
                const uint8_t b = uint8_t(text[i]);
                if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) continue;
                if (plat::IsSjisLead(b) && i + 1 < text.size() && plat::IsWellFormedSjis(text.substr(i, 2))) {
                    ++i;
                    continue;
                }
                break;
            }
            Add(shown, LineAt(text, i),
                "this line holds bytes that are not Shift-JIS (CP932); save the scenario as Shift-JIS, e.g. "
                "iconv -f <its encoding> -t CP932");
        }
    }
    if (scenarioFiles_.empty()) return;

    // The scenario as the engine loads it: joined, pre-scanned (labels, macros, scenes entered;
    // a label defined twice and a stray "NAME:" reported), then every statement walked once.
    CGameData record;
    CGameData* savedRecord = g_GameData;
    g_GameData = &record;
    const AdvScreenFactories savedFactories = g_AdvScreenFactories;
    g_AdvScreenFactories = AdvScreenFactories{};
    const std::string savedUser = g_UserFolder;
    g_UserFolder = "\\nonexistent-vgcheck\\";
    {
        CAdvScript engine;
        engine.scenarioFiles = scenarioFiles_;
        plat::test::ClearMessageBoxes();
        const bool loaded = engine.LoadScenario();
        // The encoding was told above, with the way to convert.
        TakeBoxes(DataPath(scenarioFiles_.front()), "Shift-JIS");
        // A scenario the game refuses at start (a string without its closing quote, a label
        // defined twice) is told by that one fault: the walk would read the rest as the stopped
        // pre-scan left it, and tell its labels missing.
        if (loaded) {
            WalkStatements(engine);
            CheckVariables(engine);
            TakeBoxes(DataPath(scenarioFiles_.front()));
        }
    }
    g_UserFolder = savedUser;
    g_AdvScreenFactories = savedFactories;
    g_GameData = savedRecord;
}

void Checker::CheckVariables(CAdvScript& engine) {
    const std::string_view text(engine.TextStart(), engine.TextLength());
    auto report = [&](const char* tokenEnd, const std::string& message) {
        const size_t offset = size_t(std::max<std::ptrdiff_t>(0, tokenEnd - 1 - engine.TextStart()));
        std::string shownSjis;
        const int line = engine.LocateLine(LineAt(text, offset), shownSjis);
        Add(shownSjis.empty() ? DataPath(scenarioFiles_.front()) : Shown(plat::SjisToUtf8(shownSjis)), line,
            message);
    };
    const int32_t kThen = KeywordCode("THEN"), kFor = KeywordCode("FOR");
    std::set<std::string> set;
    struct Read {
        std::string name;
        const char* at;
    };
    std::vector<Read> reads;
    // At a token GLOBAL: GLOBAL(n) with a number outside the flags is reported (the scan moves on).
    auto checkGlobal = [&](const char* at) {
        if (engine.Scan() != tok::kOpenParen || engine.Scan() != tok::kNumber) return;
        const double flag = engine.tokenValue();
        if (engine.Scan() != tok::kCloseParen || (flag >= 0 && flag < double(globalflag::kGlobalCount)))
            return;
        report(at, "GLOBAL(" + std::to_string(long(flag)) +
                       ") is no global flag: they are GLOBAL(0) to GLOBAL(" +
                       std::to_string(globalflag::kGlobalCount - 1) + "); the game stops the script here");
    };
    // The variables of the rest of the statement (to THEN or '{' for an IF's condition): each
    // read, or set.
    auto rest = [&](bool untilThen, bool setting) {
        while (engine.Scan() != tok::kEol && !engine.AtTextEnd()) {
            const int32_t t = engine.token();
            if (untilThen && (t == kThen || t == '{')) return;
            if (t != tok::kVariable) continue;
            const std::string name = engine.tokenText();
            const char* at = engine.ReadPosition();
            if (name == "GLOBAL") {
                checkGlobal(at);
                engine.ScanFrom(at);  // on at the token after the name
                continue;
            }
            if (setting)
                set.insert(name);
            else
                reads.push_back({name, at});
        }
    };
    engine.ScanFrom(engine.TextStart());
    bool start = true;
    while (!engine.AtTextEnd()) {
        const int32_t t = engine.token();
        if (t == tok::kEol || t == kThen || t == '{' || t == '}') {
            start = true;
            engine.Scan();
            continue;
        }
        if (!start) {
            engine.Scan();
            continue;
        }
        start = false;
        if (t == tok::kVariable) {
            // NAME = value, NAME(i) = value.
            const std::string name = engine.tokenText();
            const char* from = engine.ReadPosition();
            if (name == "GLOBAL") checkGlobal(from);
            engine.ScanFrom(from);  // the token after the name
            int depth = 0;
            while (engine.token() == tok::kOpenParen || depth > 0) {
                if (engine.token() == tok::kOpenParen) ++depth;
                if (engine.token() == tok::kCloseParen) --depth;
                if (engine.token() == tok::kEol || engine.AtTextEnd()) break;
                engine.Scan();
            }
            if (engine.token() == tok::kEquals) {
                set.insert(name);
                rest(false, false);
                start = true;
            }
            continue;
        }
        if (t == tok::kIf) {
            rest(true, false);
            start = true;  // the statement after THEN
            continue;
        }
        if (t == kFor) {
            if (engine.Scan() == tok::kVariable) set.insert(engine.tokenText());
            continue;
        }
        // A statement that sets a variable (SELECT V, ...): its variables count as set.
        const auto rule = KeywordRules().find(t);
        if (rule != KeywordRules().end() && rule->second.rule.kinds.find('v') != std::string::npos) {
            rest(false, true);
            start = true;
            continue;
        }
        engine.Scan();
    }
    std::vector<std::string> setNames(set.begin(), set.end());
    std::set<std::string> told;
    for (const Read& r : reads) {
        // Set by the engine (_STGCLEAR, the date: every such name starts with '_'), or a label's
        // name: no variable of the maker's to set.
        if (set.count(r.name) || r.name.front() == '_' || engine.LookUpSymbol(r.name + ":") ||
            !told.insert(r.name).second)
            continue;
        const std::string nearest = NearestName(r.name, setNames, 2);
        report(r.at, plat::SjisToUtf8(r.name) + " is read but never set in the scenario, so it reads 0" +
                         (nearest.empty() ? "" : " (did you mean " + plat::SjisToUtf8(nearest) + "?)"));
    }
}

void Checker::WalkStatements(CAdvScript& engine) {
    const int32_t kGoto = KeywordCode("GOTO"), kGosub = KeywordCode("GOSUB"),
                  kSceneOpen = KeywordCode("SCENEOPEN"), kThen = KeywordCode("THEN"),
                  kShooting = KeywordCode("TOLVIMAREX"), kCharaFolder = KeywordCode("CHARA_FOLDER"),
                  kChara = KeywordCode("CHARA"), kVoice = KeywordCode("VOICE"),
                  kBgVoice = KeywordCode("BGVOICE");
    // Statements whose string arguments with an extension are files of the data folder.
    std::set<int32_t> fileStatements;
    for (const char* word : {"BG",
                             "BGFAST",
                             "CG",
                             "CGFAST",
                             "CHARA",
                             "LAYERLOAD",
                             "LAYER_LOAD",
                             "LAYER_LOAD_OVERLAP",
                             "LAYER_LOAD_PASTE",
                             "LAYER_LOAD_PASTE_MUL",
                             "LAYER_LOAD_PARTS",
                             "LAYER_MOVIE_LOAD",
                             "LAYER_ANIME_LOAD",
                             "LAYER_PARTS_LOAD",
                             "MOVIE",
                             "BGM",
                             "BGMONCE",
                             "SE",
                             "LOOPSE",
                             "BGSE",
                             "HSE",
                             "BGHSE",
                             "TRANSITION"})
        fileStatements.insert(KeywordCode(word));
    std::set<int32_t> soundStatements;
    for (const char* word : {"BGM", "BGMONCE", "SE", "LOOPSE", "BGSE", "HSE", "BGHSE"})
        soundStatements.insert(KeywordCode(word));
    bool charaFolder = false;
    // The gallery's and the scene menu's tables, checked once it is known which screens show them.
    const int32_t kAddGallery = KeywordCode("ADDGALLERYDATA"), kSetGallery = KeywordCode("SETGALLERYDATA"),
                  kSetGalleryAll = KeywordCode("SETGALLERYDATAALL"), kAddScene = KeywordCode("ADDSCENEDATA"),
                  kGalleryOpen = KeywordCode("GALLERYOPEN"), kGallerySystem = KeywordCode("GALLERYSYSTEM");
    struct TableRow {
        int32_t statement;
        std::string file;
        int line;
        std::vector<std::string> names;  // its string arguments
    };
    std::vector<TableRow> tables;
    bool galleryOpen = false, gallerySystem = false;

    const std::string_view text(engine.TextStart(), engine.TextLength());
    auto where = [&](const char* tokenEnd, std::string& file) {
        const size_t offset = size_t(std::max<std::ptrdiff_t>(0, tokenEnd - 1 - engine.TextStart()));
        std::string shownSjis;
        const int line = engine.LocateLine(LineAt(text, offset), shownSjis);
        file = shownSjis.empty() ? DataPath(scenarioFiles_.front()) : Shown(plat::SjisToUtf8(shownSjis));
        return line;
    };
    auto report = [&](const char* tokenEnd, const std::string& message) {
        std::string file;
        const int line = where(tokenEnd, file);
        Add(file, line, message);
    };
    auto checkLabel = [&](const char* tokenEnd, const char* statement) {
        if (engine.token() != tok::kVariable) {
            report(engine.ReadPosition(), std::string(statement) + " needs a label name");
            return;
        }
        const std::string name = engine.tokenText();
        const ScriptSymbol* s = engine.LookUpSymbol(name + ":");
        if (!s)
            report(tokenEnd, std::string(statement) + " " + plat::SjisToUtf8(name) + ": there is no LABEL " +
                                 plat::SjisToUtf8(name) + " (or MACRO) in the scenario files");
    };

    // A voice name plays voice\<name>.ogg, or voice2\<name>.ogg when the first is missing.
    auto checkVoice = [&](const char* tokenEnd, const std::string& what, const std::string& name) {
        const std::string file = "voice\\" + name + ".ogg";
        if (Exists(file) || Exists("voice2\\" + name + ".ogg")) return;
        report(tokenEnd,
               what + " " + plat::SjisToUtf8(name) + ": the file " + DataPath(file) + " is missing");
    };

    // The sound markup of a page (<SE file="...">, and the same for HSE, BGSE, BGHSE, BGMONCE and
    // BGM) plays a file of the data folder; each is reported at its own line.
    auto checkSoundMarkup = [&](const char* pageEnd, const std::string& page) {
        const std::string first = page.substr(0, page.find('\n'));
        const size_t startOffset = text.rfind(first, size_t(pageEnd - engine.TextStart()));
        for (const char* p = page.c_str(); *p; p += SjisCharLen(p)) {
            if (*p != '<') continue;
            const char* q = p;
            const char* tag = nullptr;
            for (const char* t : {"<SE", "<HSE", "<BGSE", "<BGHSE", "<BGMONCE", "<BGM"})
                if (!tag && MatchKeyword(q, t)) tag = t;
            if (!tag) continue;
            const char* close = std::strchr(q, '>');
            const std::string inside(q, close ? size_t(close - q) : std::strlen(q));
            std::string upper = inside;
            for (char& c : upper)
                if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            const size_t attr = upper.find("FILE=");
            if (attr == std::string::npos) continue;
            const char* value = inside.c_str() + attr + 5;
            const std::string name = ReadStringToken(value);
            if (name.empty() || Exists(name)) continue;
            const size_t offset = size_t(p - page.c_str());
            const char* tagEnd =
                startOffset == std::string::npos ? pageEnd : engine.TextStart() + startOffset + 1 + offset;
            report(tagEnd, std::string(tag) + " file=\"" + plat::SjisToUtf8(name) + "\">: the file " +
                               DataPath(name) + " is missing");
        }
    };

    // A statement written in a page's lines (the empty line that ends the page left out) is shown
    // as text: a line after the page's first that starts with a keyword written in capitals.
    auto checkStatementInPage = [&](const char* pageEnd, const std::string& page) {
        // The page's place: the whole page as it stands in the text (its first line alone may be a
        // speaker's that many pages share).
        const size_t before = size_t(pageEnd - engine.TextStart());
        std::string crlf;
        for (char c : page) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        size_t startOffset = text.rfind(page, before);
        const bool crlfLines = startOffset == std::string::npos;
        if (crlfLines) startOffset = text.rfind(crlf, before);
        for (size_t from = page.find('\n'); from != std::string::npos; from = page.find('\n', from)) {
            const size_t start = ++from;
            size_t end = start;
            while (end < page.size() && ((page[end] >= 'A' && page[end] <= 'Z') || page[end] == '_')) ++end;
            if (end == start || KeywordCode(std::string_view(page).substr(start, end - start)) < 0) continue;
            if (end < page.size() && page[end] != ' ' && page[end] != '\t' && page[end] != '\r' &&
                page[end] != '\n')
                continue;
            std::string line = page.substr(start, page.find('\n', start) - start);
            while (!line.empty() && line.back() == '\r') line.pop_back();
            const size_t shift =
                crlfLines ? size_t(std::count(page.begin(), page.begin() + std::ptrdiff_t(start), '\n')) : 0;
            report(startOffset == std::string::npos ? pageEnd
                                                    : engine.TextStart() + startOffset + shift + start + 1,
                   plat::SjisToUtf8(line) +
                       ": the page above has no empty line after it, so this statement is shown as text of "
                       "the page; leave an empty line before it");
            return;
        }
    };

    // The rest of the line's tokens (up to THEN for an IF).
    auto lineTokens = [&](bool untilThen) {
        std::vector<LineToken> tokens;
        while (engine.Scan() != tok::kEol && !engine.AtTextEnd()) {
            if (untilThen && (engine.token() == kThen || engine.token() == '{')) break;
            tokens.push_back(LineToken{engine.token(), engine.tokenText()});
        }
        return tokens;
    };
    int openLoops = 0;  // FOR statements read without their NEXT
    const int32_t kFor = KeywordCode("FOR"), kNext = KeywordCode("NEXT");
    // A statement's arguments against its form; the scan is left at the keyword again.
    auto checkArguments = [&](int32_t t, const char* at) {
        if (t == tok::kIf) {
            const char* keywordStart = at - 1;
            while (keywordStart > engine.TextStart() && std::isalpha(uint8_t(keywordStart[-1])))
                --keywordStart;
            std::vector<std::vector<LineToken>> args;
            const std::vector<LineToken> condition = lineTokens(true);
            const bool ended = engine.token() == kThen || engine.token() == '{';
            std::string problem = ArgumentProblem(condition, args);
            if (condition.empty())
                problem = "IF needs a condition";
            else if (!ended)
                problem = "IF needs THEN and a statement, or { and a block, after its condition";
            else if (args.size() > 1)
                problem = "a condition holds no comma";
            if (!problem.empty()) report(at, "IF: " + problem);
            engine.ScanFrom(keywordStart);
            return;
        }
        const auto& rules = KeywordRules();
        const auto found = rules.find(t);
        if (found == rules.end() || !found->second.rule.checked) {
            if (t == kFor) ++openLoops;
            return;
        }
        const KeywordRule& k = found->second;
        const char* keywordStart = at - 1;
        while (keywordStart > engine.TextStart() &&
               (std::isalnum(uint8_t(keywordStart[-1])) || keywordStart[-1] == '_'))
            --keywordStart;
        std::vector<std::vector<LineToken>> args;
        std::string problem = ArgumentProblem(lineTokens(false), args);
        const int count = int(args.size());
        // The keyword as written (CHARA and CHARA_AUTO are one statement), the form without backticks.
        std::string word(keywordStart, size_t(std::max<std::ptrdiff_t>(0, at - 1 - keywordStart)));
        for (char& c : word) c = char(std::toupper(uint8_t(c)));
        std::string form = k.form == "none" ? "with no arguments" : k.form;
        form.erase(std::remove(form.begin(), form.end(), '`'), form.end());
        if (problem.empty() && count < k.rule.min)
            problem = count == 0 ? "its arguments are missing" : "an argument is missing";
        if (problem.empty() && k.rule.max >= 0 && count > k.rule.max) problem = "it takes fewer arguments";
        for (size_t i = 0; problem.empty() && i < k.rule.kinds.size() && i < args.size(); ++i) {
            const std::vector<LineToken>& a = args[i];
            if (k.rule.kinds[i] == 's' && (a.size() != 1 || a[0].code != tok::kString))
                problem = "argument " + std::to_string(i + 1) + " must be a text in double quotes";
            if (k.rule.kinds[i] == 'v' && a[0].code != tok::kVariable)
                problem = "argument " + std::to_string(i + 1) + " must be a variable";
        }
        // A text choice with no text could be neither seen nor chosen (the game stops with a box).
        for (size_t i = 1; problem.empty() && word == "SELECT" && i < args.size(); ++i)
            if (args[i].size() == 1 && args[i][0].code == tok::kString && args[i][0].text.empty())
                problem = "option " + std::to_string(i) + " is empty: it could be neither seen nor chosen";
        if (problem.empty() && t == kNext && --openLoops < 0) {
            problem = "there is no FOR before it";
            openLoops = 0;
        }
        if (!problem.empty())
            report(at, word + ": " + problem + " (the statement reads: " + word + " " + form + ")");
        engine.ScanFrom(keywordStart);
    };

    engine.ScanFrom(engine.TextStart());
    bool start = true;
    while (!engine.AtTextEnd()) {
        const int32_t t = engine.token();
        if (t == tok::kEol) {
            start = true;
            engine.Scan();
            continue;
        }
        if (!start) {
            if (t == kThen) start = true;
            engine.Scan();
            continue;
        }
        start = false;
        const char* at = engine.ReadPosition();
        if (t == tok::kVariable) {
            const std::string name = engine.tokenText();
            const int32_t next = engine.Scan();
            if (next != tok::kEquals && next != '(')
                report(at,
                       "unknown statement " + plat::SjisToUtf8(name) +
                           ": it is no keyword of the scenario language, and as an assignment it lacks '=' "
                           "(a page of text must start with a full-width character)");
            if (next == tok::kEquals) {
                std::vector<std::vector<LineToken>> args;
                std::string problem = ArgumentProblem(lineTokens(false), args);
                if (problem.empty() && args.size() != 1)
                    problem = args.empty() ? "the value is missing after '='" : "a value holds no comma";
                if (!problem.empty()) report(at, plat::SjisToUtf8(name) + " = ...: " + problem);
                start = true;
            }
            continue;
        }
        if (t >= tok::kFirstKeyword && t <= tok::kLastKeyword && t != kThen && t != tok::kMessage &&
            t != tok::kMacroCall)
            checkArguments(t, at);
        if (t == kGoto || t == kGosub || t == tok::kMacroCall || t == kSceneOpen) {
            engine.Scan();
            checkLabel(at, t == kGoto ? "GOTO" : t == kGosub ? "GOSUB" : t == kSceneOpen ? "SCENEOPEN" : "@");
            continue;
        }
        if (t == tok::kMessage) {
            // A page's voice: "【name,voice】" on its first line plays voice\<voice>.ogg.
            const std::string page = engine.tokenText();
            const std::string open = "【", close = "】";
            const size_t end = page.find(close);
            const size_t comma = page.rfind(',', end);
            if (page.rfind(open, 0) == 0 && end != std::string::npos && comma != std::string::npos &&
                comma > open.size()) {
                std::string voice = page.substr(comma + 1, end - comma - 1);
                while (!voice.empty() && voice.front() == ' ') voice.erase(voice.begin());
                // The page's first line, for its line number.
                const std::string first = page.substr(0, page.find('\n'));
                const size_t startOffset = text.rfind(first, size_t(at - engine.TextStart()));
                const char* pageStart =
                    startOffset == std::string::npos ? at : engine.TextStart() + startOffset + 1;
                if (!voice.empty()) checkVoice(pageStart, "the page's voice", voice);
            }
            checkSoundMarkup(at, page);
            checkStatementInPage(at, page);
            engine.Scan();
            continue;
        }
        if (t == kAddGallery || t == kSetGallery || t == kSetGalleryAll || t == kAddScene) {
            TableRow row{t, "", 0, {}};
            row.line = where(at, row.file);
            while (engine.Scan() != tok::kEol && !engine.AtTextEnd())
                if (engine.token() == tok::kString) row.names.push_back(engine.tokenText());
            tables.push_back(std::move(row));
            continue;
        }
        galleryOpen = galleryOpen || t == kGalleryOpen;
        gallerySystem = gallerySystem || t == kGallerySystem;
        if (t == kVoice || t == kBgVoice) {
            if (engine.Scan() == tok::kString && *engine.tokenText())
                checkVoice(at, t == kVoice ? "VOICE" : "BGVOICE", engine.tokenText());
            continue;
        }
        if (t == kShooting) {
            if (shootingFile_.empty()) shootingLine_ = where(at, shootingFile_);
            StageCall call{"", 0, 0};
            call.line = where(at, call.file);
            if (engine.Scan() == tok::kNumber) call.stages = int(engine.tokenValue());
            if (call.stages > 0) stageCalls_.push_back(call);
            start = engine.token() == tok::kEol;
            if (!start) engine.Scan();
            continue;
        }
        if (t == kCharaFolder) charaFolder = true;
        if (fileStatements.count(t) && !(t == kChara && charaFolder)) {
            const std::string statement = [&] {
                for (const KeywordEntry& k : KeywordTable())
                    if (k.code == t) return std::string(k.word);
                return std::string();
            }();
            while (engine.Scan() != tok::kEol && !engine.AtTextEnd()) {
                if (engine.token() != tok::kString) continue;
                const std::string name = engine.tokenText();
                if (!LooksLikeFile(name)) continue;
                if (!Exists(name)) {
                    report(at, statement + " \"" + plat::SjisToUtf8(name) + "\": the file " + DataPath(name) +
                                   " is missing");
                } else if (soundStatements.count(t)) {
                    auto bytes = plat::ReadWholeFile(g_DataFolder + name, kMaxFileBytes);
                    const bool music = t == KeywordCode("BGM") || t == KeywordCode("BGMONCE");
                    const std::string problem = bytes.ok() ? AudioProblem(bytes.value, music) : "";
                    if (!problem.empty())
                        report(at, statement + " \"" + plat::SjisToUtf8(name) + "\": " + DataPath(name) +
                                       ": " + problem);
                } else if (IsPictureName(name)) {
                    auto bytes = plat::ReadWholeFile(g_DataFolder + name, kMaxFileBytes);
                    const std::string problem = bytes.ok() ? PictureProblem(bytes.value) : "";
                    if (!problem.empty())
                        report(at, statement + " \"" + plat::SjisToUtf8(name) + "\": " + DataPath(name) +
                                       ": " + problem);
                } else {
                    CheckSprite(name);
                }
            }
            continue;
        }
        engine.Scan();
    }

    // A cell shows thumbnail\<the first picture's file name> (a movie's as .png in the laid-out
    // gallery); the laid-out gallery's viewer shows the later pictures from the layout's cgfolder,
    // the fixed gallery every picture from cg\.
    auto need = [&](const TableRow& row, const std::string& what, const std::string& name) {
        if (name.empty() || Exists(name)) return;
        Add(row.file, row.line, what + ": the file " + DataPath(name) + " is missing");
    };
    for (const TableRow& row : tables) {
        const std::string statement = row.statement == kAddScene     ? "ADDSCENEDATA"
                                      : row.statement == kAddGallery ? "ADDGALLERYDATA"
                                      : row.statement == kSetGallery ? "SETGALLERYDATA"
                                                                     : "SETGALLERYDATAALL";
        auto thumbnail = [&](const std::string& picture) {
            std::string name = "thumbnail\\" + GetFileNamePart(picture);
            if (galleryOpen && row.statement != kAddScene && EndsWithNoCase(name, ".ogv"))
                name.replace(name.size() - 4, 4, ".png");
            need(row, statement + " \"" + plat::SjisToUtf8(picture) + "\" (its cell's picture)", name);
        };
        if (row.statement == kAddScene) {
            if (row.names.size() > 1) thumbnail(row.names[1]);
            continue;
        }
        // Each picture of SETGALLERYDATAALL is an entry of its own.
        const bool each = row.statement == kSetGalleryAll;
        for (size_t i = 0; i < row.names.size(); ++i) {
            const std::string& picture = row.names[i];
            if (i == 0 || each) thumbnail(picture);
            const std::string shown = statement + " \"" + plat::SjisToUtf8(picture) + "\"";
            if (galleryOpen && i > 0 && !each)
                need(row, shown + " (shown by GALLERYOPEN)", cgFolder_ + picture);
            if (gallerySystem) need(row, shown + " (shown by GALLERYSYSTEM)", "cg\\" + picture);
        }
    }
}

void Checker::CheckSprite(const std::string& name) {
    std::string key = name;
    ToLowerSjis(key);
    if (!EndsWithNoCase(name, ".ssf") || !spritesFollowed_.insert(key).second) return;
    const std::string full = g_DataFolder + name;
    auto bytes = plat::ReadWholeFile(full, kMaxFileBytes);
    if (!bytes.ok() || !OpenProfile(full.c_str())) return;  // a missing profile is told by who names it
    const std::string text(bytes.value.begin(), bytes.value.end());
    // The profile's pictures are named relative to the profile's name, its motions to its path; both
    // are checked in the data folder.
    const std::string folder = FolderPart(name);
    for (const char* section : {"Source", "Motion"}) {
        const bool pictures = *section == 'S';
        const int32_t slots = pictures ? CSprite::kSurfaceSlots : CSprite::kMotionSlots;
        const int32_t count = GetProfileKeyCount(section);
        if (count >= slots) {
            // The loader refuses the whole sprite ("SizeOver"); a section without list_max counts 100.
            Add(DataPath(name), 0,
                "[" + std::string(section) + "] lists " + std::to_string(count) + " " +
                    (pictures ? "pictures" : "motions") +
                    " (a section without list_max counts as 100); a sprite " + "holds at most " +
                    std::to_string(slots - 1) + ", so the engine refuses it");
            continue;
        }
        for (int32_t i = 1; i <= count; ++i) {
            const std::string value = GetProfileString(section, std::to_string(i).c_str());
            if (value.empty()) continue;
            const std::string file = ResolveProfileFileName(folder, value);
            if (Exists(file)) continue;
            const size_t at = text.find(value);
            Add(DataPath(name), at == std::string::npos ? 0 : LineAt(text, at),
                std::string("the sprite's ") + (pictures ? "picture " : "motion ") + DataPath(file) +
                    " is missing");
        }
    }
    CloseProfile();
}

void Checker::CheckLuaScript(const std::string& name) {
    CFile file;
    if (file.Load((g_DataFolder + name).c_str(), true)) {
        Add(shootingFile_, shootingLine_, "the shooting world runs " + DataPath(name) + ", which is missing");
        return;
    }
    static std::string captured;
    captured.clear();
    SetLuaMessageSink([](const char* text) { captured += text; });
    CLua lua;
    const bool ok = lua.CheckSyntax(file.data, size_t(file.size), name);
    SetLuaMessageSink(nullptr);
    if (ok) {
        // The files the script loads by their literal names.
        const std::string_view source(reinterpret_cast<const char*>(file.data), size_t(file.size));
        ReadLuaNames(DataPath(name), source);
        CheckLuaFlagNumbers(DataPath(name), source);
        for (const LuaFileName& f : LuaFileNames(source, true))
            luaNamesGiven_.push_back({DataPath(name), f.line, f.function + "\n" + f.name});
        for (const LuaFileName& f : LuaFileNames(source)) {
            if (!Exists(f.name))
                Add(DataPath(name), f.line,
                    f.function + " \"" + plat::SjisToUtf8(f.name) + "\": the file " + DataPath(f.name) +
                        " is missing" +
                        (f.loneBackslash ? " (in a Lua string a backslash starts an escape and is dropped: "
                                           "write each one twice, as in \"enemy\\\\zako.ssf\")"
                                         : ""));
            else
                CheckSprite(f.name);
        }
        return;
    }
    // "ERROR: [string "scripts\script.x"]:12: message\n\nBacktrace: ..."
    std::string message = captured.substr(0, captured.find("\n\n"));
    int line = 0;
    const size_t close = message.find("]:");
    if (close != std::string::npos) {
        line = std::atoi(message.c_str() + close + 2);
        const size_t colon = message.find(':', close + 2);
        if (colon != std::string::npos) message = message.substr(colon + 1);
    } else if (message.rfind("ERROR: ", 0) == 0) {
        message = message.substr(7);
    }
    while (!message.empty() && message.front() == ' ') message.erase(message.begin());
    Add(DataPath(name), line, "Lua syntax error: " + plat::SjisToUtf8(message));
}

void Checker::CheckBulletDocument(const std::string& name) {
    CFile file;
    if (file.Load((g_DataFolder + name).c_str(), true)) {
        Add(shootingFile_, shootingLine_,
            "the shooting world needs the BulletML document " + DataPath(name) + ", which is missing");
        return;
    }
    std::string error;
    if (!CBulletDocument::Parse(reinterpret_cast<const char*>(file.data), size_t(file.size), name, &error)) {
        // The element's line, "(line n)" at the end of the reason.
        const size_t at = error.rfind("(line ");
        const int line = at == std::string::npos ? 0 : std::atoi(error.c_str() + at + 6);
        Add(DataPath(name), line, "the engine refuses this BulletML document: " + plat::SjisToUtf8(error));
    }
}

void Checker::CheckShootingWorld() {
    using shooting_data::Kind;
    std::set<std::string> told;
    auto need = [&](const std::string& name) {
        if (Exists(name)) CheckSprite(name);
        if (Exists(name) || !told.insert(name).second) return;
        Add(shootingFile_, shootingLine_,
            "TOLVIMAREX starts the shooting world, which loads " + DataPath(name) + ": the file is missing");
    };
    for (const auto* list : {&shooting_data::FirstList(), &shooting_data::SecondList()}) {
        for (const shooting_data::Entry& e : *list) {
            if (e.kind == Kind::kBulletML)
                CheckBulletDocument(e.name);
            else
                need(e.name);
        }
    }
    // The player types the game has pictures for (the first at least).
    for (int type = 0; const shooting_data::Character* c = shooting_data::CharacterOf(type); ++type) {
        if (type > 0 && !Exists(c->player)) continue;
        need(c->player);
        need(c->option);
        for (const char* actor : c->actors)
            if (actor) need(actor);
        char picture[256];
        for (int i = 1; i <= CShootingWorld::kBombPictures; ++i) {
            std::snprintf(picture, sizeof picture, c->bombPictureFormat, i);
            need(picture);
        }
        need(c->cutIn);
        need(c->exCombo);
        for (const shooting_data::VoiceFile& v : shooting_data::VoicesOf(type)) need(v.path);
    }
    need("system\\combo\\combo.ssf");  // the score display's combo label
    const auto& mods = shooting_data::ModScripts();
    if (Exists(mods.front())) {
        for (const char* name : mods) CheckLuaScript(name);
    } else {
        CheckLuaScript(shooting_data::kScript);
    }
    CheckStageFunctionsAndCalls();
}

std::vector<Finding> Checker::Run() {
    // Folder listings are cached by the platform; a game changed since the last check is read anew.
    plat::InvalidatePathCache();
    SetArchiveExtension("bin");
    InstallArchiveReader();
    if (ReadDefinition()) {
        CheckLayout();
        CheckSharedFiles();
        CheckCaseTwins();
        if (!layout_.scenarioFiles.empty()) CheckScenario();
        if (!shootingFile_.empty()) CheckShootingWorld();
    }
    plat::SetFileSource(nullptr);
    plat::test::ClearMessageBoxes();
    return out_;
}

}  // namespace

std::vector<Finding> CheckGameFolder(const std::string& folder) {
    char before[4096];
    if (!getcwd(before, sizeof before)) before[0] = '\0';
    if (chdir(folder.c_str()) != 0) return {Finding{folder, 0, "the game folder cannot be opened"}};
    char here[4096];
    std::string root = getcwd(here, sizeof here) ? here : folder;
    if (root.empty() || root.back() != '/') root += '/';
    // The engine keeps the working folder it started in (paths are made absolute against it).
    const std::string savedData = g_DataFolder, savedWorking = WorkingDirectoryText();
    SetWorkingDirectoryText(plat::GetCurrentDir());
    std::vector<Finding> out = Checker(root).Run();
    SetWorkingDirectoryText(savedWorking);
    g_DataFolder = savedData;
    if (before[0] && chdir(before) != 0)
        out.push_back(Finding{folder, 0, "the working folder cannot be restored"});
    return out;
}

const std::vector<std::string>& LuaLoadingFunctions() {
    static const std::vector<std::string> kFunctions = {"Sprite_Load",
                                                        "System_PreloadSprite",
                                                        "Layer_Create",
                                                        "BackGround_LoadPicture",
                                                        "BackGround_LoadAdvPicture",
                                                        "StgEnemy_LoadLifeGauge",
                                                        "Shooting_ReadyGo",
                                                        "SE_Load",
                                                        "SE_SetFile",
                                                        "SE_PlayFile",
                                                        "SE_LoopFile",
                                                        "BGM_Play",
                                                        "Voice_Load"};
    return kFunctions;
}

const std::vector<std::string>& LuaFunctionNamingFunctions() {
    static const std::vector<std::string> kFunctions = {"StgEnemy_Create",
                                                        "StgEnemy_Create3D",
                                                        "StgEnemy_CreateChild",
                                                        "StgEnemy_CreateChild3D",
                                                        "StgEnemy_CreateSnake",
                                                        "StgEnemy_CreateSnake3D",
                                                        "StgEnemy_CreateLarge",
                                                        "StgEnemy_CreateLarge3D",
                                                        "StgEnemy_CreateBoss",
                                                        "StgEnemy_CreateBoss3D",
                                                        "StgEnemy_CreateWorker",
                                                        "StgEnemy_CreateWorker3D",
                                                        "StgEnemy_CreateDynamicCircleBody",
                                                        "StgEnemy_CreateDynamicBody",
                                                        "StgEnemy_CreateDynamicBigBody",
                                                        "StgEnemy_CreateStaticBigBody",
                                                        "StgEnemy_SetNextFunction",
                                                        "StgEnemy_SetTimeOverFunction",
                                                        "System_CreateThread",
                                                        "System_SetFeverFunction",
                                                        "Adventure_Create",
                                                        "Adventure_CreateThread"};
    return kFunctions;
}

std::string FormatFinding(const Finding& f) {
    return f.line > 0 ? f.file + ":" + std::to_string(f.line) + ": " + f.message : f.file + ": " + f.message;
}

}  // namespace vgcheck
