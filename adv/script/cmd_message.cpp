// Message text: the message statement (a paragraph of Shift-JIS lines) with its substitutions and
// name line, the page it shows (window, voice, backlog, name plate), the wait that ends the page,
// and the small window operations the other screens use.
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "core/util/sjis.h"
#include "core/util/text.h"
#include "media/functions/media_functions.h"

namespace {

// The working copy of a paragraph never grows past what a page holds; every substitution is
// followed by a cut at a character boundary.
constexpr size_t kPageLimit = CAdvScript::kTokenTextSize - 1;
constexpr size_t kPlainTextField = 1024;  // the game record's copy of the page
constexpr size_t kStrippedLimit = 4095;
constexpr uint32_t kWhite = 0xFFFFFF;

constexpr std::string_view kNameOpen = "【";
constexpr std::string_view kNameClose = "】";
constexpr std::string_view kAtMark = "＠";

void CutToPage(std::string& text) {
    if (text.size() > kPageLimit) text.resize(SjisCutLength(text, kPageLimit));
}

// Truncated toward zero; NaN and values outside the 64-bit range give INT64_MIN, as the x86
// conversion does.
int64_t TruncateToInt64(double v) {
    if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(v);
}

bool VoiceKeep() {
    return g_GlobalConfig && g_GlobalConfig->voiceKeep != 0;
}

bool DramaticMode() {
    return g_GlobalConfig && g_GlobalConfig->dramaticMode != 0;
}

}  // namespace

void EnterCommand(CAdvScript::CommandTable& table, int32_t code, CAdvScript::Command command);

void RegisterMessageCommands(CAdvScript::CommandTable& t) {
    EnterCommand(t, tok::kMessage, &CAdvScript::CmdMessage);
    EnterCommand(t, tok::kWaitMessage, &CAdvScript::ContWaitMessage);
}

std::string StripTextTags(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            const size_t close = text.find('>', i);
            i = close == std::string_view::npos ? text.size() : close + 1;
            continue;
        }
        const size_t n = IsSjisLeadByte(uint8_t(text[i])) && i + 1 < text.size() ? 2 : 1;
        if (out.size() + n > kStrippedLimit) break;
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

// Every "[NAME]" of the working copy becomes the variable's value truncated to an integer; the
// scan goes on right after each inserted number, and a "[" without a later "]" is passed over.
void CAdvScript::SubstituteVariables(std::string& work) {
    size_t pos = 0;
    while (pos < work.size()) {
        const char* start = work.c_str();
        const char* cursor = start + pos;
        if (SkipPastToken(cursor, "[") != 0) break;
        const size_t open = size_t(cursor - start) - 1;
        std::string name;
        if (ReadUntilBracket(cursor, name) != 0) {
            pos = open + 1;
            continue;
        }
        const std::string digits = IntToStringValue(TruncateToInt64(GetVariable(name)));
        ReplaceString(work, "[" + name + "]", digits, true);
        CutToPage(work);
        pos = open + digits.size();
    }
}

StepResult CAdvScript::CmdMessage() {
    resumePos_ = readPtr_;
    std::string work(tokenText_.data());
    SubstituteVariables(work);

    // Run-time pairs; each one in use writes the working copy back into the token text.
    if (g_GameData)
        for (int i = 0; i < int(gameblock::kReplacePairCount); ++i) {
            const std::string from = g_GameData->GetReplaceFrom(i);
            if (from.empty()) continue;
            ReplaceString(work, from, g_GameData->GetReplaceTo(i), true);
            CutToPage(work);
            std::memcpy(tokenText_.data(), work.c_str(), work.size() + 1);
        }

    // The name line is read from the token text (an empty name mark opens none).
    const std::string_view token(tokenText_.data());
    std::string name, voice, page;
    const bool markLine = !nameMark.empty() && std::strncmp(token.data(), nameMark.c_str(), 2) == 0;
    if (markLine || token.substr(0, kNameOpen.size()) == kNameOpen) {
        const size_t lineEnd = token.find('\n');
        name = std::string(token.substr(2, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - 2));
        ReplaceString(name, kNameClose, "", true);
        const size_t workEnd = work.find('\n');
        page = workEnd == std::string::npos ? work : work.substr(workEnd + 1);
        const size_t comma = name.find(',');
        if (comma != std::string::npos) {
            for (char c : name.substr(comma + 1))
                if (c != ' ') voice += c;
            name.resize(comma);
        }
    } else {
        page = work;
    }
    ReplaceString(page, kAtMark, "", true);
    for (const AdvReplacePair& pair : replacePairs) {
        ReplaceString(page, pair.target, pair.replacement, true);
        CutToPage(page);
    }
    ShowMessage(name, page, voice);
    token_ = tok::kWaitMessage;
    return StepResult::kFinish;
}

void CAdvScript::ShowMessage(std::string name, const std::string& text, const std::string& voice) {
    autoCounter = 0;
    ReplaceString(name, kAtMark, "", true);
    IAdvTextWindow* window = textWindow.Get();
    if (window) {
        window->OpenAndClear();
        window->ShowCompanion();
    }
    const uint32_t color = name.empty() ? defaultNameColor : uint32_t(GetNameColor(name));
    const bool dramatic = DramaticMode() && !voice.empty();
    if (window) {
        window->SetTextHidden(dramatic);
        window->SetPageText(color, dramatic ? std::string() : text);
    }
    const std::string plain = StripTextTags(text);
    if (g_GameData) g_GameData->SetText(gameblock::kMessageText, kPlainTextField, plain);
    if (!VoiceKeep()) StopVoiceFile();

    std::string voicePath;
    if (!voice.empty()) {
        voicePath = "voice\\" + voice + ".ogg";
        if (!IsSkipping()) PlayVoiceFile(voicePath, GetVoiceVolume(voicePath));
        if (DramaticMode() && window) window->CloseAndClear();
    }

    if (IBacklogWindow* backlog = backlogWindow.Get()) {
        if (!name.empty()) backlog->AddLine(name, voicePath);
        backlog->AddLine(plain, "");
        backlog->AddLine("", "");
    }

    if (window) {
        if (dramatic) {
            window->SetNameImage("");
        } else {
            const std::string plate = GetNamePlateFile(name);
            if (plate.empty())
                window->SetNameText(name, color);
            else if (plate != "empty")
                window->SetNameImage(plate);
        }
    }
    lastVoice = voicePath;
}

std::string CAdvScript::GetNamePlateFile(const std::string& name) const {
    for (int i = 0; i < speakerCount; ++i)
        if (speakers[size_t(i)].name == name) return speakers[size_t(i)].plateFile;
    return std::string();
}

int32_t CAdvScript::GetNameColor(const std::string& name) const {
    for (int i = 0; i < speakerCount; ++i)
        if (speakers[size_t(i)].name == name) return speakers[size_t(i)].color;
    return int32_t(defaultNameColor);
}

void CAdvScript::HideMessageWindow() {
    if (textWindow) textWindow->Close();
}

void CAdvScript::ShowMessageWindow() {
    if (IAdvTextWindow* window = textWindow.Get()) {
        window->Open();
        window->ShowCompanion();
    }
}

// The message wait: skipping passes one page per frame (and draws it); an unfinished page is
// completed by a request; a finished page waits for the request.
StepResult CAdvScript::ContWaitMessage() {
    IAdvTextWindow* window = textWindow.Get();
    if (IsSkipping()) {
        if (window) window->SkipToPageEnd();
        Scan();
        if (!VoiceKeep()) StopVoiceFile();
        if (window) window->SetFaceSprite("");
        resumePos_ = nullptr;
        if (g_Main) g_Main->drawRequest = 1;
        return StepResult::kYield;
    }
    if (window && !window->IsTextHidden() && !window->IsPageFinished()) {
        if (IsAdvanceRequested()) window->SkipToPageEnd();
        return StepResult::kYield;
    }
    if (!IsAdvanceRequested()) return StepResult::kYield;
    if (!VoiceKeep()) StopVoiceFile();
    if (window) {
        window->SetPageText(kWhite, "");
        window->SetNameImage("");
        window->SetFaceSprite("");
    }
    Scan();
    resumePos_ = nullptr;
    return StepResult::kFinish;
}
