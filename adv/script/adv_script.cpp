#include "adv/script/adv_script.h"

#include <algorithm>

#include "core/app/cmain.h"
#include "core/save/game_data.h"

CAdvScript::CAdvScript() {
    SetScenarioText({});
    CScriptSymbolTable& table = Symbols();
    for (int32_t i = 0; i < CScriptSymbolTable::kCount; ++i) {
        table.at(i) = ScriptSymbol{};
        table.at(i).code = tok::kVariable;
    }
    table.freeIndex = CScriptSymbolTable::kLastIndex;
    RegisterKeywords(kDefine);
}

CAdvScript::~CAdvScript() = default;

bool CAdvScript::Initialize(const std::string& settingFilePath) {
    return LoadScenario();
}

void CAdvScript::SetScenarioText(std::string_view bytes) {
    textLength_ = static_cast<uint32_t>(bytes.size());
    text_.assign(bytes.size() + kTextPadding, '\0');
    std::copy(bytes.begin(), bytes.end(), text_.begin());
    lineFeeds_.clear();
    for (uint32_t i = 0; i < textLength_; ++i)
        if (bytes[i] == '\n') lineFeeds_.push_back(i);
    readPtr_ = text_.data();
    Advance();
    token_ = tok::kEnd;
    tokenText_[0] = '\0';
    tokenValue_ = 0.0;
}

void RegisterAdvScriptEngine() {
    g_EngineSeams.createScenarioEngine = []() -> IScenarioEngine* { return new CAdvScript(); };
}
