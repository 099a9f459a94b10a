/*
 * Fills the CDefaultSettings fields from the game definition XML when the object is built, and
 * sets loaded to 0 if Load fails. Load reads the whole file, parses it with a depth-checked
 * parser, then looks up top-level elements by name. A missing title, windowtitle or description
 * shows its message and ends Load with false. A missing datafolder, save, setting, screen or
 * network URL shows its message, keeps the field's default, and lets loading go on. The version,
 * archivekey and ranking elements are optional and only change fields when they are present.
 */
#include "core/app/default_settings.h"

#include <tinyxml.h>

#include <cstdio>
#include <vector>

#include "core/base/messages.h"
#include "core/util/paths.h"
#include "core/util/text.h"
#include "core/util/xml_guard.h"
#include "platform/files/files.h"

CDefaultSettings* g_DefaultSettings = nullptr;

namespace {

// A null element, or an element with no text, gives an empty string.
std::string TextOf(const TiXmlElement* e) {
    const char* t = e ? e->GetText() : nullptr;
    return t ? std::string(t) : std::string();
}

std::string AttrOf(const TiXmlElement* e, const char* name) {
    const char* v = e->Attribute(name);
    return v ? std::string(v) : std::string();
}

// Decimal attribute; an absent attribute or a text without digits reads as 0.
int32_t IntAttrOf(const TiXmlElement* e, const char* name) {
    const char* v = e->Attribute(name);
    if (!v) return 0;
    int64_t out = 0;
    ParseInt64(v, out);
    return static_cast<int32_t>(out);
}

}  // namespace

CDefaultSettings::CDefaultSettings(const std::string& name) : fileName(name) {
    // loaded starts at 1 and is cleared only when Load returns false, so a half-read file whose
    // required elements were all found still counts as loaded.
    loaded = 1;
    if (!Load()) loaded = 0;
}

bool CDefaultSettings::Load() {
    std::string path = NormalizePath(fileName);
    // The read is capped at 16 MiB (16 << 20 bytes).
    auto bytes = plat::ReadWholeFile(path, 16u << 20);
    TiXmlDocument doc;
    if (!bytes.ok()) {
        ShowFatalError("%s 読み込みに失敗しました", fileName.c_str());
        return false;
    }
    // The depth scan keeps a hostile nesting away from the recursive parser; a fault is told with
    // its line and the parser's reason.
    XmlFault fault;
    if (!ParseXmlDocument(
            std::string_view(reinterpret_cast<const char*>(bytes.value.data()), bytes.value.size()), doc,
            fault)) {
        ShowFatalError("%s(%d行目)\n読み込みに失敗しました(XMLの誤り: %s)", fileName.c_str(), fault.line,
                       fault.reason.c_str());
        return false;
    }

    // Each entry pairs a required element with the field it fills and the message shown when it is
    // missing.
    struct Required {
        const char* element;
        std::string* field;
        const char* message;
    } required[] = {
        {"title", &title, "初期化中:ゲームタイトルの読み込みに失敗しました"},
        {"windowtitle", &windowTitle, "初期化中:ゲームタイトルの読み込みに失敗しました"},
        {"description", &description, "初期化中:ゲームの説明の読み込みに失敗しました"},
    };
    // The first missing entry ends Load, but fields filled before it keep their new text.
    for (const auto& r : required) {
        const TiXmlElement* e = doc.FirstChildElement(r.element);
        if (!e) {
            ShowFatalError("%s", r.message);
            return false;
        }
        *r.field = TextOf(e);
    }

    if (const TiXmlElement* e = doc.FirstChildElement("datafolder")) {
        dataFolder = TextOf(e);
    } else {
        ShowFatalError("%s", "初期化中:データフォルダの取得に失敗しました");
    }
    if (const TiXmlElement* e = doc.FirstChildElement("save")) {
        saveFolder = AttrOf(e, "folder");
        saveExtension = AttrOf(e, "extension");
    } else {
        ShowFatalError("%s", "初期化中:セーブ名の取得に失敗しました");
    }
    if (const TiXmlElement* e = doc.FirstChildElement("setting")) {
        settingFile = AttrOf(e, "file");
    } else {
        ShowFatalError("%s", "初期化中:設定ファイル名の取得に失敗しました");
    }
    if (const TiXmlElement* e = doc.FirstChildElement("screen")) {
        width = IntAttrOf(e, "width");
        height = IntAttrOf(e, "height");
        bpp = IntAttrOf(e, "bpp");
        fps = IntAttrOf(e, "fps");
    } else {
        ShowFatalError("%s", "初期化中:画面解像度の取得に失敗しました");
    }

    const TiXmlElement* network = doc.FirstChildElement("network");
    struct NetworkItem {
        const char* element;
        std::string* field;
        const char* message;
    } items[] = {
        {"information", &informationUrl, "初期化中:インフォメーションURLの取得に失敗しました"},
        {"update", &updateUrl, "初期化中:アップデートURLの取得に失敗しました"},
        {"updateinformation", &updateInformationUrl, "初期化中:アップデートインフォメーションの取得に失敗しました"},
        {"updatefile", &updateFileUrl, "初期化中:アップデートファイル情報の取得に失敗しました"},
    };
    for (const auto& item : items) {
        // With no network element, e is null for every item, so all four messages are shown and
        // the four URLs stay empty.
        const TiXmlElement* e = network ? network->FirstChildElement(item.element) : nullptr;
        if (!e) {
            ShowFatalError("%s", item.message);
            continue;
        }
        *item.field = TextOf(e);
        // The SHA-256 digest is read only from the updatefile element's attribute; without that
        // element it stays empty.
        if (item.field == &updateFileUrl) updateFileSha256 = AttrOf(e, "sha256");
    }

    if (const TiXmlElement* e = doc.FirstChildElement("version")) {
        int64_t v = 0;
        ParseInt64(TextOf(e).c_str(), v);
        version = static_cast<int32_t>(v);
        char suffix[64];
        // The version is in hundredths, so text 150 appends " version 1.50" to windowTitle.
        std::snprintf(suffix, sizeof suffix, " version %.2f", version * 0.01);
        windowTitle += suffix;
    }
    // Optional: the key string of the data archives.
    if (const TiXmlElement* e = doc.FirstChildElement("archivekey")) archiveKey = TextOf(e);
    // Optional: the ranking server; a missing or empty host and a port outside 1..65535 keep
    // their defaults.
    if (const TiXmlElement* e = doc.FirstChildElement("ranking")) {
        if (const std::string host = AttrOf(e, "host"); !host.empty()) rankingHost = host;
        if (e->Attribute("port")) {
            const int32_t port = IntAttrOf(e, "port");
            // A port of 0, 70000, or text without digits (which reads as 0) keeps the default of
            // 80.
            if (port >= 1 && port <= 65535) rankingPort = port;
        }
    }
    // The result is true even when non-required elements were missing, since those only showed
    // messages.
    return true;
}
