// The list of scenario files from the system layout: every <scenario> element inside the top-level
// <script> elements, in order (the layout is UTF-8; the names become Shift-JIS here).
#include <tinyxml.h>

#include <string>
#include <string_view>

#include "adv/script/adv_script.h"
#include "core/base/messages.h"
#include "core/file/cfile.h"
#include "core/util/xml_guard.h"
#include "platform/text/encoding.h"

namespace {

constexpr int32_t kMaxLayoutBytes = 16 << 20;

}  // namespace

bool CAdvScript::ReadScenarioList(const std::string& layoutPath) {
    CFile file;
    TiXmlDocument doc;
    bool parsed = false;
    if (!file.Load(layoutPath.c_str(), true) && file.size <= kMaxLayoutBytes) {
        const std::string text(reinterpret_cast<const char*>(file.GetData()), size_t(file.size));
        if (XmlNestingWithin(text)) {
            doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
            parsed = !doc.Error();
        }
    }
    if (!parsed) {
        ShowFatalError("%s 読み込みに失敗しました", ShownPath(layoutPath).c_str());
        return false;
    }
    scenarioFiles.clear();
    for (const TiXmlElement* script = doc.FirstChildElement("script"); script;
         script = script->NextSiblingElement("script"))
        for (const TiXmlElement* e = script->FirstChildElement("scenario"); e;
             e = e->NextSiblingElement("scenario"))
            if (e->GetText()) scenarioFiles.push_back(plat::Utf8ToSjis(e->GetText()));
    return true;
}
