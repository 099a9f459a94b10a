// Reading the system layout into plain values (see system_layout.h).
#include "adv/script/system_layout.h"

#include <cstdio>

#include "adv/script/layout_reader.h"
#include "core/util/text.h"
#include "platform/gfx/image.h"
#include "platform/text/encoding.h"

namespace {

using L = CLayoutDocument;

// A null element gives a null attribute, which ConvertUtf8ToAnsi turns into an empty string; the
// limit counts Shift-JIS bytes after conversion, not the UTF-8 input.
std::string Text(const TiXmlElement* e, const char* name, size_t limit = SystemLayout::kTextLimit) {
    return ConvertUtf8ToAnsi(e ? e->Attribute(name) : nullptr, limit);
}

// "#RRGGBB" as the kit's 0x00RRGGBB (black when absent or malformed).
uint32_t Colour(const TiXmlElement* e, const char* name) {
    return ParseHexColorRgb(e ? e->Attribute(name) : nullptr);
}

// A found element always yields present = true, even when all its attributes are absent; only a
// null element leaves the default button with present false.
AdvLayoutButton Button(const TiXmlElement* e) {
    AdvLayoutButton b;
    if (!e) return b;
    b.present = true;
    b.x = L::IntAttr(e, "x");
    b.y = L::IntAttr(e, "y");
    b.normal = Text(e, "normal");
    b.over = Text(e, "over");
    b.on = Text(e, "on");
    return b;
}

// Starts at the first `scenario` child and then takes every following sibling element whatever its
// tag, skipping those without text; a first `scenario` without text stops the whole list, leaving
// it empty.
void ReadScenarioList(const CLayoutDocument& layout, SystemLayout& out) {
    const TiXmlElement* first = L::Child(layout.Top("script"), "scenario");
    if (!first || !first->GetText()) return;
    for (const TiXmlElement* e = first; e; e = e->NextSiblingElement())
        if (e->GetText())
            out.scenarioFiles.push_back(ConvertUtf8ToAnsi(e->GetText(), SystemLayout::kTextLimit));
}

// Reads two things from `name`: the speaker list under `plate`, and the plate's place and font
// from `name`'s first child element.
void ReadNames(const CLayoutDocument& layout, SystemLayout& out) {
    const TiXmlElement* name = layout.Top("name");
    const TiXmlElement* plate = L::Child(name, "plate");
    out.hasNameList = plate != nullptr;
    if (!plate) return;
    // Each child of `plate` is one speaker whatever its tag; the 129th child sets speakersOverflow
    // and ends the loop, so the list keeps the first 128.
    for (const TiXmlElement* e = plate->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (int(out.speakers.size()) >= SystemLayout::kMaxSpeakers) {
            out.speakersOverflow = true;
            break;
        }
        AdvSpeakerLayout s;
        s.name = Text(e, "name");
        s.plateFile = Text(e, "file");
        // A missing `file`, or one that converts to an empty string, becomes the literal name
        // "empty".
        if (s.plateFile.empty()) s.plateFile = "empty";
        s.color = Colour(e, "color");
        out.speakers.push_back(std::move(s));
    }
    // Only reached when `plate` was found, so `name` is non-null here; its first child element,
    // which is `plate` itself when `plate` comes first, supplies the plate geometry.
    const TiXmlElement* first = name->FirstChildElement();
    out.hasNamePlate = first != nullptr;
    if (!first) return;
    AdvNamePlateLayout& p = out.namePlate;
    p.x = L::IntAttr(first, "x");
    p.y = L::IntAttr(first, "y");
    out.nameMark = Text(first, "mark");
    p.defaultPlate = Text(first, "default");
    p.textX = L::IntAttr(first, "textx");
    p.textY = L::IntAttr(first, "texty");
    const int32_t size = L::IntAttr(first, "fontsize");
    // Values outside 1..255 store 0, e.g. fontsize=300 or fontsize=-4 both give 0, which leaves
    // the window's size.
    p.fontSize = size >= 1 && size <= 255 ? size : 0;
    p.color = Colour(first, "color");
}

void ReadMessageWindow(const CLayoutDocument& layout, SystemLayout& out) {
    const TiXmlElement* window = layout.Top("messagewindow");
    if (const TiXmlElement* font = L::Child(window, "font")) {
        out.hasTextFont = true;
        AdvTextFontLayout& f = out.textFont;
        f.x = L::IntAttr(font, "x");
        f.y = L::IntAttr(font, "y");
        f.lineBytes = L::IntAttr(font, "width");
        f.size = L::IntAttr(font, "size");
        f.weight = L::IntAttr(font, "weight");
        // The font's `color` fills defaultNameColor, not a field of textFont; without a `font`
        // element it keeps 0xFFFFFF.
        out.defaultNameColor = Colour(font, "color");
        // Presence is kept apart from the colour because Colour gives black both for an absent
        // attribute and for an explicit "#000000".
        f.hasEdge = L::Has(font, "edgecolor");
        f.edgeColor = Colour(font, "edgecolor");
        f.hasShadow = L::Has(font, "shadowcolor");
        f.shadowColor = Colour(font, "shadowcolor");
    }
    if (const TiXmlElement* prompt = L::Child(window, "prompt")) {
        out.hasPrompt = true;
        out.promptFile = Text(prompt, "file");
        out.promptX = L::IntAttr(prompt, "x");
        out.promptY = L::IntAttr(prompt, "y");
    }
    // Each of the ten row buttons is looked up by tag in AdvRowButton order, so kRow[i] must stay
    // aligned with that enum; a tag not found leaves that slot with present false.
    const TiXmlElement* row = L::Child(window, "button");
    static constexpr const char* kRow[kRowButtonCount] = {
        "quicksave",  "quickload",   "skip",        "automode", "backlog",
        "systemmenu", "soundvolume", "alphavolume", "color",    "calendar"};
    for (int i = 0; i < kRowButtonCount; ++i) out.rowButtons[size_t(i)] = Button(L::Child(row, kRow[i]));
    if (const TiXmlElement* sound = L::Child(row, "sound")) {
        out.hasRowSounds = true;
        out.rowClick = Text(sound, "click");
        out.rowOver = Text(sound, "over");
        out.rowCancel = Text(sound, "cancel");
    }
}

// hasBacklog tracks only `backlogwindow` itself; the font, slider, close button, voice switch and
// sounds each keep their own flag and are read only when their element exists.
void ReadBacklog(const CLayoutDocument& layout, SystemLayout& out) {
    const TiXmlElement* window = layout.Top("backlogwindow");
    out.hasBacklog = window != nullptr;
    if (!window) return;
    out.backlogFile = Text(window, "file");
    AdvBacklogLayout& b = out.backlog;
    b.x = L::IntAttr(window, "x");
    b.y = L::IntAttr(window, "y");
    b.alpha = L::IntAttr(window, "alpha", 100);  // percent; an absent alpha draws the base whole
    if (const TiXmlElement* font = L::Child(window, "font")) {
        b.hasFont = true;
        b.textX = L::IntAttr(font, "x");
        b.textY = L::IntAttr(font, "y");
        b.width = L::IntAttr(font, "width");
        b.height = L::IntAttr(font, "height");
        b.size = L::IntAttr(font, "size");
        b.color = Colour(font, "color");
        b.hasEdge = L::Has(font, "edgecolor");
        b.edgeColor = Colour(font, "edgecolor");
        b.hasShadow = L::Has(font, "shadowcolor");
        b.shadowColor = Colour(font, "shadowcolor");
    }
    if (const TiXmlElement* slider = L::Child(window, "verticalSlider")) {
        out.hasBacklogSlider = true;
        out.sliderX = L::IntAttr(slider, "x");
        out.sliderY = L::IntAttr(slider, "y");
        out.sliderWidth = L::IntAttr(slider, "width");
        out.sliderHeight = L::IntAttr(slider, "height");
    }
    // The close button reads x, y, normal and over but not `on`, unlike Button, so close.on stays
    // empty.
    if (const TiXmlElement* close = L::Child(L::Child(window, "button"), "close")) {
        b.close.present = true;
        b.close.x = L::IntAttr(close, "x");
        b.close.y = L::IntAttr(close, "y");
        b.close.normal = Text(close, "normal");
        b.close.over = Text(close, "over");
    }
    if (const TiXmlElement* voice = L::Child(L::Child(window, "button"), "voiceswitch")) {
        out.hasVoiceSwitch = true;
        out.voiceSwitchOver = Text(voice, "over");
        out.voiceSwitchNormal = Text(voice, "normal");
    }
    if (const TiXmlElement* sound = L::Child(window, "sound")) {
        out.hasBacklogSounds = true;
        out.backlogOpen = Text(sound, "open");
        out.backlogClose = Text(sound, "close");
    }
}

void ReadDialog(const CLayoutDocument& layout, SystemLayout& out) {
    const TiXmlElement* dialog = layout.Top("dialog");
    // systemMenuButtons are filled only inside this branch, so without `systemmenu` all six keep
    // present false.
    if (const TiXmlElement* menu = L::Child(dialog, "systemmenu")) {
        out.hasSystemMenu = true;
        out.systemMenuFile = Text(menu, "file");
        out.systemMenuX = L::IntAttr(menu, "x");
        out.systemMenuY = L::IntAttr(menu, "y");
        static constexpr const char* kButtons[6] = {"close", "title", "save", "load", "config", "exit"};
        for (size_t i = 0; i < 6; ++i) out.systemMenuButtons[i] = Button(L::Child(menu, kButtons[i]));
    }
    if (const TiXmlElement* pause = L::Child(dialog, "pause")) {
        AdvPauseMenuLayout& p = out.pauseMenu;
        p.present = true;
        p.file = Text(pause, "file");
        p.x = L::IntAttr(pause, "x");
        p.y = L::IntAttr(pause, "y");
        static constexpr const char* kButtons[3] = {"resume", "retry", "quit"};
        for (size_t i = 0; i < 3; ++i) p.buttons[i] = Button(L::Child(pause, kButtons[i]));
    }
    if (const TiXmlElement* sound = L::Child(dialog, "sound")) {
        // Dialog sounds take slots 11..15 in the order open, close, click, over, cancel; slots
        // 0..5 and 6..10 are written elsewhere, so the ranges never overlap.
        size_t i = 11;
        for (const char* a : {"open", "close", "click", "over", "cancel"}) out.sounds[i++] = Text(sound, a);
    }
}

// Unlike the other readers, nothing here records whether `select` or its children exist; an absent
// part leaves AdvChoiceLayout's zero and empty defaults.
void ReadChoice(const CLayoutDocument& layout, SystemLayout& out) {
    const TiXmlElement* select = layout.Top("select");
    AdvChoiceLayout& c = out.choice;
    if (const TiXmlElement* base = L::Child(select, "base")) {
        c.baseFile = Text(base, "file");
        c.baseX = L::IntAttr(base, "x");
        c.baseY = L::IntAttr(base, "y");
        c.topX = L::IntAttr(base, "topx");
        c.topY = L::IntAttr(base, "topy");
        c.stepX = L::IntAttr(base, "stepx");
        c.stepY = L::IntAttr(base, "stepy");
    }
    if (const TiXmlElement* text = L::Child(select, "text")) {
        c.textX = L::IntAttr(text, "x");
        c.textY = L::IntAttr(text, "y");
        c.textSize = L::IntAttr(text, "size");
        c.textColor = Colour(text, "color");
    }
    if (const TiXmlElement* bar = L::Child(select, "bar")) {
        c.barFile = Text(bar, "file");
        c.barOver = Text(bar, "over");
    }
    if (const TiXmlElement* sound = L::Child(select, "sound")) {
        // Choice sounds fill slots 6..10; the order here is over, click, whereas the dialog's is
        // click, over.
        size_t i = 6;
        for (const char* a : {"open", "close", "over", "click", "cancel"}) out.sounds[i++] = Text(sound, a);
    }
}

}  // namespace

// Null input gives an empty string; otherwise the whole text is converted first and then cut, so
// the limit bounds Shift-JIS bytes, and SjisCutLength picks a length that does not split a
// double-byte character.
std::string ConvertUtf8ToAnsi(const char* utf8, size_t limit) {
    if (!utf8) return std::string();
    std::string sjis = plat::Utf8ToSjis(utf8);
    sjis.resize(SjisCutLength(sjis, limit));
    return sjis;
}

AdvPauseMenuLayout g_PauseMenuLayout;

// Fills a default SystemLayout section by section; the readers write disjoint fields and sound
// slots, so their call order does not change the result.
SystemLayout ReadSystemLayout(const CLayoutDocument& layout) {
    SystemLayout out;
    ReadScenarioList(layout, out);

    if (const TiXmlElement* adv = layout.Top("advsystem")) {
        if (const TiXmlElement* cg = L::Child(adv, "cg"))
            out.closeWindowOnCg = L::IntAttr(cg, "closewindow") ? 1 : 0;
        if (const TiXmlElement* bg = L::Child(adv, "bg"))
            out.closeWindowOnBg = L::IntAttr(bg, "closewindow") ? 1 : 0;
    }
    // As with the scenario list, every sibling after the first `target` is taken whatever its tag,
    // each side cut to 1023 bytes.
    if (const TiXmlElement* first = L::Child(layout.Top("replace"), "target"))
        for (const TiXmlElement* e = first; e; e = e->NextSiblingElement())
            out.replacePairs.push_back({Text(e, "text", SystemLayout::kReplaceLimit),
                                        Text(e, "replace", SystemLayout::kReplaceLimit)});
    if (const TiXmlElement* first = L::Child(layout.Top("gaiji"), "file"))
        for (const TiXmlElement* e = first; e; e = e->NextSiblingElement()) {
            // Slots are 0..19: no=5 fills gaijiFiles[5], while no=20 or no=-1 goes to
            // refusedGaiji; a repeated number overwrites, so the later element wins.
            const int32_t no = L::IntAttr(e, "no");
            if (no < 0 || no >= SystemLayout::kGaijiSlots)
                out.refusedGaiji.push_back(no);
            else
                out.gaijiFiles[size_t(no)] = Text(e, "filename");
        }

    ReadNames(layout, out);
    ReadMessageWindow(layout, out);
    ReadBacklog(layout, out);
    ReadDialog(layout, out);
    ReadChoice(layout, out);

    const TiXmlElement* voice = layout.Top("voice");
    // Looks up character00 to character19, e.g. n=7 gives "character07"; the keyword is
    // lower-cased after the 255-byte cut.
    for (int n = 0; n < SystemLayout::kVoiceCharacters; ++n) {
        char element[24];  // room for any int
        std::snprintf(element, sizeof element, "character%02d", n);
        const TiXmlElement* e = L::Child(voice, element);
        AdvVoiceCharacter& v = out.voiceCharacters[size_t(n)];
        v.volume = float(L::IntAttr(e, "volume"));
        v.keyword = Text(e, "keyword");
        ToLowerSjis(v.keyword);
    }
    const TiXmlElement* holder = layout.Top("medalholder");
    out.medalCaptionSize = L::IntAttr(holder, "captionsize");
    // Looks up medal00 to medal99; a missing medal only clears defined and leaves its strings
    // empty.
    for (int n = 0; n < SystemLayout::kMedals; ++n) {
        char element[24];
        std::snprintf(element, sizeof element, "medal%02d", n);
        const TiXmlElement* e = L::Child(holder, element);
        AdvMedalLayout& m = out.medals[size_t(n)];
        m.defined = e != nullptr;
        if (!e) continue;
        m.file = Text(e, "file");
        m.title = Text(e, "title");
        m.on = Text(e, "on");
        m.off = Text(e, "off");
        m.data = Text(e, "data");
    }
    const TiXmlElement* sound = layout.Top("sound");
    // i runs 0..5: system over, click, cancel land in 0..2 and button over, click, cancel in 3..5,
    // each taken from that child's `file` attribute.
    size_t i = 0;
    for (const char* group : {"system", "button"}) {
        const TiXmlElement* g = L::Child(sound, group);
        for (const char* which : {"over", "click", "cancel"})
            out.sounds[i++] = Text(L::Child(g, which), "file");
    }
    // The gauge keeps its empty and zero defaults unless `dvs` has a `base` child.
    if (const TiXmlElement* base = L::Child(layout.Top("dvs"), "base")) {
        out.gauge.file = Text(base, "file");
        out.gauge.effect = Text(base, "effect");
        out.gauge.x = L::IntAttr(base, "x");
        out.gauge.y = L::IntAttr(base, "y");
    }
    return out;
}
