// The scenario text: the listed files joined into one text with a record per file, the
// read-text bitmap's size and file, the pre-scan that enters labels, macros and scenes, and the
// scene table.
#include <algorithm>
#include <string>

#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/base/messages.h"
#include "core/file/cfile.h"
#include "core/save/game_data.h"
#include "platform/files/files.h"
#include "platform/text/encoding.h"

namespace {

// The joined text is kept well inside 32-bit offsets.
constexpr uint64_t kMaxTextBytes = uint64_t(1) << 30;

}  // namespace

bool ScenarioLooksUtf8(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) return true;  // the byte-order mark
    return !plat::IsWellFormedSjis(text) && plat::IsWellFormedUtf8(text);
}

std::string ScenarioConversionCommand(std::string_view text, const std::string& shown) {
    if (text.starts_with("\xEF\xBB\xBF"))
        return "sed '1s/^\\xEF\\xBB\\xBF//' " + shown + " | iconv -f UTF-8 -t CP932 > converted.txt";
    return "iconv -f UTF-8 -t CP932 " + shown + " > converted.txt";
}

uint32_t CAdvScript::ReadTextBitmapSize(uint32_t textLength) {
    return (textLength / 10000) * 1250 + 1250;
}

bool CAdvScript::LoadScenario() {
    fileRecords_.clear();
    readTextBitmap.clear();

    std::string joined;
    int32_t lines = 0;
    // The stamp a slot keeps of this scenario: the joined size and a hash (FNV-1a) of each file's
    // listed name, size and bytes, so text moved between files counts as a change too.
    uint32_t hash = 2166136261u;
    auto mix = [&hash](const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i) hash = (hash ^ p[i]) * 16777619u;
    };
    for (const std::string& name : scenarioFiles) {
        CFile file;
        const std::string path = g_DataFolder + name;
        if (file.Load(path.c_str(), true) || joined.size() + uint64_t(file.size) > kMaxTextBytes) {
            ShowFatalError("スクリプトファイル「%s」の読み込みに失敗しました", name.c_str());
            return false;
        }
        const char* bytes = reinterpret_cast<const char*>(file.GetData());
        // A scenario saved as UTF-8 reads as broken text whose lines run into each other (a page
        // swallowing the statements after it): it is refused, naming the file and the way to
        // convert it, and the game ends.
        const std::string_view text(bytes, size_t(file.size));
        if (ScenarioLooksUtf8(text)) {
            const std::string shown = ShownPath(path);
            ShowFatalError(
                "%s\nThe scenario is saved as UTF-8, but scenarios must be Shift-JIS (CP932). Convert "
                "it with:\n%s\n(then replace the file with converted.txt)",
                shown.c_str(), ScenarioConversionCommand(text, shown).c_str());
            return false;
        }
        // A zero byte (even in a comment) ended the text there: every later line was lost without a
        // word. It is told once for the file, at its line, and read as a blank.
        if (const size_t zero = text.find('\0'); zero != std::string_view::npos) {
            const int line = 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(zero), '\n'));
            const size_t zeros = size_t(std::count(text.begin() + std::ptrdiff_t(zero), text.end(), '\0'));
            ShowInformation(
                "%s(%d行目)\nNULバイト(0x00)があります(ファイル全体で%zu個)。"
                "空白として読み、続きも読みます。",
                ShownPath(path).c_str(), line, zeros);
        }
        ScenarioFileRecord record;
        record.path = path;
        record.firstLine = lines;
        lines += static_cast<int32_t>(std::count(bytes, bytes + file.size, '\n'));
        record.endLine = lines;
        fileRecords_.push_back(std::move(record));
        joined.append(bytes, size_t(file.size));
        const uint8_t size[4] = {uint8_t(file.size), uint8_t(file.size >> 8), uint8_t(file.size >> 16),
                                 uint8_t(file.size >> 24)};
        mix(name.c_str(), name.size() + 1);
        mix(size, 4);
        mix(bytes, size_t(file.size));
    }
    SetScenarioText(joined);
    g_ScenarioStamp = ScenarioStamp{uint32_t(joined.size()), hash};

    readTextBitmap.assign(ReadTextBitmapSize(textLength_), 0);
    const size_t bitmapSize = readTextBitmap.size();
    auto saved = plat::ReadWholeFile(g_UserFolder + kReadTextFile, bitmapSize + 1);
    if (saved.ok() && saved.value.size() == bitmapSize)
        std::copy(saved.value.begin(), saved.value.end(), readTextBitmap.begin());

    ScanFrom(TextStart());
    if (!PreScan(kDefine)) return false;
    if (g_GameData)
        for (size_t k = 0; k < 3; ++k) g_GameData->SetInt(gameblock::kStackDepths + 4 * k, 0);
    ScanFrom(TextStart());
    // A flag set in an earlier run (an ending seen) reads as it was left; its entry is made now,
    // before the script runs, so a table the script fills still holds every global flag.
    LoadGlobalFlags();
    NoteReservedNames();
    return true;
}

bool CAdvScript::PreScan(int mode) {
    labelMarks_.clear();
    while (!AtTextEnd() && runFlag_) {
        if (token_ == tok::kLabel || token_ == tok::kMacro) {
            const bool label = token_ == tok::kLabel;
            Scan();
            if (token_ != tok::kVariable) {
                // A label or macro without a name (a stray byte, a lead byte without its pair) is
                // pointed out with its place and left out; the scan and the game go on.
                std::string file;
                const int32_t line = LocateLine(GetLineNumber(readPtr_ - 1), file);
                ShowInformation("%s(%d行目)\n%sの後に名前がありません。この%sは使われません。", file.c_str(), line,
                                label ? "LABEL" : "MACRO", label ? "ラベル" : "マクロ");
            } else {
                std::string name = tokenText_.data();
                if (name.size() + 1 > ScriptSymbol::kNameSize - 1)
                    ShowFatalError("名前が長すぎます\n%s%s\n", name.c_str(), ":");
                const int32_t start = GetLineNumber(readPtr_ - 1) + 2;
                labelMarks_.push_back(LabelMark{name, start});
                name += ':';
                ScriptSymbol* s = FindSymbol(name, mode);
                s->value = start;
            }
        } else if (token_ == tok::kScene) {
            Scan();
            AddScene(tokenText_.data(), GetLineNumber(readPtr_ - 1) + 2);
        } else if (token_ == tok::kEnd && !strayLabelReported_) {
            // A name followed by ":" in code is no label. It used to end the scan here, leaving
            // every later label unknown; now it is pointed out once and the scan goes on.
            strayLabelReported_ = true;
            std::string file;
            const int32_t line = LocateLine(GetLineNumber(readPtr_ - 1), file);
            ShowInformation(
                "%s(%d行目)\n「%s」はラベルになりません。ラベルは「LABEL 名前」と書いてください。",
                file.c_str(), line, tokenText_.data());
        }
        if (mode != kFindOrCreate && textLength_ > 0) {
            const float done = float(readPtr_ - text_.data()) / float(textLength_);
            if (!ShowProgressScreen(done, "start")) return false;
        }
        Scan();
    }
    return runFlag_ != 0;
}

void CAdvScript::AddScene(std::string_view name, int32_t resumeNumber) {
    for (SceneRecord& s : scenes_) {
        if (s.name.empty()) {
            s.name = name;
            s.resumeNumber = resumeNumber;
            return;
        }
    }
}

int32_t CAdvScript::FindScene(std::string_view name) const {
    for (const SceneRecord& s : scenes_)
        if (s.name == name) return s.resumeNumber;
    return 0;
}
