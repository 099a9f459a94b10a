/*
 * Runs the save and load slot screen. It reads its own layout element and the shared dialog
 * element from the settings file, and it builds one panel task per slot of the current page. The
 * screen slides in from the right, and the player picks a panel by pointer or by keys. That opens
 * a confirmation through a graphic dialog or the engine's plain question, and a yes saves, loads
 * or deletes the slot. The screen and its panels share CMain's modal, dialogOpen and dialogResult
 * along with the pending action and slot set when a question opens. Panels hold a handle to the
 * screen and draw pictures from its cache. Closing slides the screen out, restores the message
 * window and deletes the screen.
 */
#include "adv/screens/slots/data_selector.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "adv/screens/effects/graphic_dialog.h"
#include "adv/screens/plain_dialog.h"
#include "adv/screens/screen_hooks.h"
#include "adv/screens/slots/window_return.h"
#include "adv/script/adv_script.h"
#include "adv/script/layout_reader.h"
#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "core/util/text.h"
#include "media/button/button_ctrl.h"
#include "media/functions/media_functions.h"

namespace {
// The engine's screen sounds the control uses: the dialog's cursor and click sounds.
constexpr int kDialogClickSound = 13, kDialogOverSound = 14;
// The number of frames the input stays locked after a question is answered (see
// LockInputAfterAnswer).
constexpr int kInputLock = 30;
// The slide-in runs over 60 frames of the screen's counter and the slide-out over 30, matching the
// divisors in Slide and Update.
constexpr int kSlideInFrames = 60, kSlideOutFrames = 30;
// A panel fades in over this many of its own counted updates.
constexpr int kPanelFade = 60;
constexpr int kWholeText = 1 << 24;  // a typewriter count past any text: drawn whole
// The engine's own questions, by confirmation (save, load, delete, overwrite), for a layout that
// gives the confirmation no buttons.
constexpr const char* kSlotQuestions[4] = {
    "ここにセーブしますか？",
    "このデータをロードしますか？",
    "このデータを削除しますか？",
    "上書きしてセーブしますか？",
};

SlotPictures ReadPictures(const TiXmlElement* e) {
    return SlotPictures{CLayoutDocument::Attr(e, "file"), CLayoutDocument::Attr(e, "over")};
}

SlotTextLayout ReadText(const TiXmlElement* e) {
    SlotTextLayout t;
    t.x = CLayoutDocument::IntAttr(e, "x");
    t.y = CLayoutDocument::IntAttr(e, "y");
    t.width = CLayoutDocument::IntAttr(e, "width");
    t.height = CLayoutDocument::IntAttr(e, "height");
    t.size = CLayoutDocument::IntAttr(e, "size");
    const std::string color = CLayoutDocument::Attr(e, "color");
    if (!color.empty()) t.color = ParseHexColorRgb(color.c_str());
    return t;
}

SlotDialogLayout ReadDialog(const TiXmlElement* e) {
    SlotDialogLayout d;
    d.file = CLayoutDocument::Attr(e, "file");
    d.x = CLayoutDocument::IntAttr(e, "x");
    d.y = CLayoutDocument::IntAttr(e, "y");
    const auto button = [&](const char* name) {
        const TiXmlElement* b = CLayoutDocument::Child(e, name);
        return SlotDialogLayout::Button{CLayoutDocument::Attr(b, "normal"), CLayoutDocument::Attr(b, "over"),
                                        CLayoutDocument::IntAttr(b, "x"), CLayoutDocument::IntAttr(b, "y")};
    };
    d.yes = button("yes");
    d.no = button("no");
    d.close = button("close");
    return d;
}

// A text of a panel: font size 1..255 replaces the default, line pitch 1.4 times the size.
void SetUpText(CText& text, const SlotTextLayout& layout, const std::string& value) {
    // A size outside 1..255 keeps the text's current size and line pitch. A size of 20 gives a
    // line height of 28.
    if (layout.size >= 1 && layout.size <= 255) {
        text.SetFontSize(layout.size);
        text.lineHeight = layout.size * 14 / 10;
    }
    if (layout.width > 0) {
        text.areaWidth = layout.width;
        // Lines of the area's width: two bytes a character of the font's size.
        text.lineByteLimit = std::max(layout.width * 2 / std::max(text.fontSize, 1) - 2, 2);
    }
    if (layout.height > 0) text.areaHeight = layout.height;
    text.SetColor(layout.color);
    text.ApplyFont();
    text.SetText(value);
}

// Both line breaks are removed, so the saved message is broken into lines only by the panel's
// area.
std::string WithoutNewlines(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }),
               text.end());
    return text;
}
}  // namespace

// ---------------------------------------------------------------- layout

bool FormatSlotNumber(const std::string& format, int n, std::string& out) {
    // Accepts exactly one %d conversion with an optional 0 flag and a width under 100, and %%
    // stands for a literal %. Any other use of % fails. For example, "no%03d.png" with 7 gives
    // "no007.png", while "%2d" with 123 gives "123", because digits are never cut.
    out.clear();
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        const bool zero = j < format.size() && format[j] == '0';
        if (zero) ++j;
        int width = 0;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9' && width < 100)
            width = width * 10 + (format[j++] - '0');
        // The format fails on a conversion without d, on a width that reached 100 (for example
        // "%100d", or "%1000d" which stops at 100 on a digit), or on a second conversion.
        if (j >= format.size() || format[j] != 'd' || width >= 100 || ++conversions > 1) return false;
        std::string digits = std::to_string(n);
        if (int(digits.size()) < width) digits.insert(0, size_t(width) - digits.size(), zero ? '0' : ' ');
        out += digits;
        i = j;
    }
    // A format with no conversion returns false while out still holds its literal text.
    return conversions == 1;
}

void SlotScreenLayout::Read(const TiXmlElement* e, const TiXmlElement* dialog) {
    using L = CLayoutDocument;
    x = L::IntAttr(e, "x");
    y = L::IntAttr(e, "y");
    itemX = L::IntAttr(e, "itemx");
    itemY = L::IntAttr(e, "itemy");
    stepX = L::IntAttr(e, "stepx");
    stepY = L::IntAttr(e, "stepy");
    // The panel table holds 100 slots: the grid and the pages are held to it.
    columns = std::clamp(L::IntAttr(e, "column"), 0, kMaxSlots);
    rows = std::clamp(L::IntAttr(e, "row"), 0, columns > 0 ? kMaxSlots / columns : 0);
    // A page count below 1 becomes 1. With a positive number of slots a page, the pages are also
    // cut so that every page fits the table. For example, 12 slots a page allow at most 8 pages.
    pages = std::max(L::IntAttr(e, "pagemax"), 1);
    if (SlotsPerPage() > 0) pages = std::clamp(pages, 1, kMaxSlots / SlotsPerPage());
    voice = L::Attr(e, "voice");
    base = L::Attr(L::Child(e, "base"), "file");
    const TiXmlElement* sound = L::Child(e, "sound");
    openSound = L::Attr(sound, "open");
    closeSound = L::Attr(sound, "close");
    okSound = L::Attr(sound, "ok");
    deleteSound = L::Attr(sound, "delete");
    empty = ReadPictures(L::Child(e, "empty"));
    data = ReadPictures(L::Child(e, "data"));
    autosave = ReadPictures(L::Child(e, "autosave"));
    message = ReadText(L::Child(e, "messagefont"));
    date = ReadText(L::Child(e, "datefont"));
    title = ReadText(L::Child(e, "titlefont"));
    const TiXmlElement* figure = L::Child(e, "pagefont");
    // The page figure is drawn only when its element is present.
    hasPageFigure = figure != nullptr;
    pageFigure = ReadText(figure);
    const TiXmlElement* thumb = L::Child(e, "thumbnail");
    thumbX = L::IntAttr(thumb, "x");
    thumbY = L::IntAttr(thumb, "y");
    const TiXmlElement* number = L::Child(e, "datano");
    numberFormat = L::Attr(number, "file");
    std::string probe;
    // The slot number is shown only when the element exists and its file attribute formats
    // cleanly. The probe result for slot 1 is thrown away.
    hasNumber = number && FormatSlotNumber(numberFormat, 1, probe);
    numberX = L::IntAttr(number, "x");
    numberY = L::IntAttr(number, "y");
    const auto pageButton = [&](const char* name) {
        const TiXmlElement* b = L::Child(e, name);
        return PageButton{ReadPictures(b), L::IntAttr(b, "x"), L::IntAttr(b, "y")};
    };
    prev = pageButton("prev");
    next = pageButton("next");
    back = pageButton("back");
    dustbox = pageButton("dustbox");
    // The four questions are indexed by confirmation, in the same order as kSlotQuestions.
    dialogs[kSave] = ReadDialog(L::Child(dialog, "save"));
    dialogs[kLoad] = ReadDialog(L::Child(dialog, "load"));
    dialogs[kDelete] = ReadDialog(L::Child(dialog, "delete"));
    dialogs[kOverwrite] = ReadDialog(L::Child(dialog, "overwrite"));
}

// ---------------------------------------------------------------- panel

CGameDataSelectorSub::CGameDataSelectorSub(CGameDataSelector* o, int px, int py, bool active,
                                           const std::string& picture, const std::string& over)
    : x(float(px)), y(float(py)) {
    kind = kKind;
    SetPriority(kPriority);
    (void)active;
    // With an owner the panel keeps its handle and origin and uses its picture cache. Without one,
    // Picture falls back to the panel's own map.
    if (o) {
        owner = o->Handle();
        ownerX = o->OriginX();
        ownerY = o->OriginY();
    }
    panel = Picture(picture);
    panelOver = Picture(over);
    // Until SetDeleteButton is called, both delete pictures are the surface for the empty name,
    // which is never loaded.
    deleteNormal = deleteOver = Picture(std::string());
}

// Pictures are cached by name, so each name loads once. The empty name gives an unloaded surface
// instead of a null pointer, which the size checks in IsMouseOver and IsMouseOverDelete rely on.
CSurface* CGameDataSelectorSub::Picture(const std::string& name) {
    if (auto* o = owner.As<CGameDataSelector>()) return o->SharedPicture(name);
    std::unique_ptr<CSurface>& slot = own_[name];
    if (!slot) {
        slot = std::make_unique<CSurface>();
        if (!name.empty()) slot->Load(false, false, true, name);
    }
    return slot.get();
}

void CGameDataSelectorSub::SetDeleteButton(int dx, int dy, const std::string& normal,
                                           const std::string& over) {
    deleteShown = 1;
    deleteX = dx;
    deleteY = dy;
    deleteNormal = Picture(normal);
    deleteOver = Picture(over);
}

// The test is strict, so a pointer exactly on an edge is outside. The origin is the one cached in
// the last Update.
bool CGameDataSelectorSub::IsMouseOver(int mx, int my) const {
    const float left = ownerX + x, top = ownerY + y;
    return float(mx) > left && float(mx) < left + float(panel->width) && float(my) > top &&
           float(my) < top + float(panel->height);
}

bool CGameDataSelectorSub::IsMouseOverDelete(int mx, int my) const {
    // The delete button ignores the pointer while it is not shown or while a dialog is open. Being
    // over it also switches the cursor to the hand, and Draw calls this every frame.
    if (!deleteShown || !g_Main || g_Main->dialogOpen) return false;
    const float left = ownerX + x + float(deleteX), top = ownerY + y + float(deleteY);
    const bool over = float(mx) > left && float(mx) < left + float(deleteNormal->width) && float(my) > top &&
                      float(my) < top + float(deleteNormal->height);
    if (over) g_Main->mouseCursor.mode = CMouseCursor::kHand;
    return over;
}

// The owner's origin is refreshed every update, so the panels follow the screen as it slides.
void CGameDataSelectorSub::Update() {
    if (auto* o = owner.As<CGameDataSelector>()) {
        ownerX = o->OriginX();
        ownerY = o->OriginY();
    }
    // A panel of a stepwise rebuild waits here. Its counter does not advance, so its fade starts
    // later, and Draw skips it meanwhile.
    if (hiddenFor > 0) {
        --hiddenFor;
        return;
    }
    ++frameCounter;
    // The alpha ramps from 0 to 1 over the fade; frame 30 gives 0.5.
    alpha = float(std::min(frameCounter, kPanelFade)) / float(kPanelFade);
}

void CGameDataSelectorSub::Draw() {
    if (!g_Main || hiddenFor > 0) return;
    const float px = ownerX + x, py = ownerY + y;
    const int mx = g_Main->input.mouseX, my = g_Main->input.mouseY;
    panel->Draw(px, py, alpha, kBlendNormal);
    // The pointer lights its panel while the player is on the mouse, the keys' focus on the keys.
    if (keyLit || (!g_Main->input.keysInUse && IsMouseOver(mx, my))) glow = 1.0f;
    if (glow > 0.0f) panelOver->Draw(px, py, glow * alpha, kBlendNormal);
    glow = std::max(glow - 0.05f, 0.0f);
    if (hasThumbnail) thumbnail.Draw(px + float(thumbX), py + float(thumbY), alpha, kBlendNormal);
    if (deleteShown) {
        const float dx = px + float(deleteX), dy = py + float(deleteY);
        const bool lit = deleteLit || (!g_Main->input.keysInUse && IsMouseOverDelete(mx, my));
        // The lit button bobs by up to 3 pixels with a period of about 63 frames, but only when
        // its over picture has a width. Otherwise the normal picture is drawn.
        if (lit && deleteOver->width > 0)
            deleteOver->Draw(dx, dy + 3.0f * std::sin(0.1f * float(frameCounter)), alpha, kBlendNormal);
        else
            deleteNormal->Draw(dx, dy, alpha, kBlendNormal);
    }
    if (hasData) {
        message.DrawProgressive(px + float(messageX), py + float(messageY), kWholeText, alpha);
        title.Draw(px + float(titleX), py + float(titleY), alpha);
        date.Draw(px + float(dateX), py + float(dateY), alpha);
    }
    if (hasNumber) number.Draw(px + float(numberX), py + float(numberY), alpha, kBlendNormal);
}

// ---------------------------------------------------------------- screen

CGameDataSelector::CGameDataSelector(const std::string& elementName) : mode(elementName) {
    kind = kKind;
    SetPriority(kPriority);
    // The return request is taken first. A pending one counts the message window as open, so
    // closing shows it again.
    const bool reopen = TakeWindowReturnRequest();
    if (g_Main) g_Main->modal = 1;
    CAdvScript* engine = AdvEngine();
    if (engine) {
        frozenChoice_ = HoldRunningChoice();
        IAdvTextWindow* window = AdvTextWindow();
        windowWasOpen = reopen || (window && window->IsShown());
        // The message window is hidden while the screen is up. windowWasOpen decides whether the
        // slide-out shows it again.
        engine->HideMessageWindow();
    }
    const int w = g_Main ? g_Main->screenWidth : 0;
    // The screen starts a full screen width off to the right, and Slide brings the offset down to
    // 0.
    slideOffset = float(w);
    page = g_GlobalConfig ? g_GlobalConfig->gameDataPage : 0;

    auto* ctrl = new CSpriteButtonCtrl(false);
    buttons = ctrl->Handle();
    ctrl->SetPriority(kControlPriority);
    ctrl->OneFrameReport() = 1;
    // The keys steer the panels (SteerPanels); the page and back buttons are the pointer's, their
    // work the keys' too (past a page's end, cancel).
    ctrl->KeyboardFocus() = 0;
    ctrl->positionX = float(w);
    ctrl->positionY = 0;

    CLayoutDocument doc;
    // Without the settings file, layoutLoaded stays 0. No panels, sounds or page are built, and
    // Update acts on cancel alone.
    if (!g_Main || !doc.Load(g_Main->GetSettingFilePath())) return;  // reported; only cancel works
    layoutLoaded = 1;
    layout.Read(doc.Top(mode.c_str()), doc.Top("dialog"));
    // The remembered page is kept within the layout's pages.
    page = std::clamp(page, 0, layout.pages - 1);
    if (!layout.base.empty()) baseSprite.Load(false, false, true, false, layout.base.c_str());
    const auto add = [&](int id, const SlotScreenLayout::PageButton& b) {
        if (!b.pictures.file.empty()) ctrl->AddButton(id, b.pictures.file, b.pictures.over, b.x, b.y, true);
    };
    add(kPrevButton, layout.prev);
    add(kNextButton, layout.next);
    add(kBackButton, layout.back);
    // The buttons are placed only after the layout is read, because the origin depends on it.
    ctrl->positionX = OriginX();
    ctrl->positionY = OriginY();
    if (engine) {
        ctrl->SetCursorSound(&engine->systemSounds[kDialogOverSound]);
        ctrl->SetDecideSound(&engine->systemSounds[kDialogClickSound]);
    }
    const auto load = [](CSound& sound, const std::string& file) {
        if (!file.empty()) sound.Load(file);
    };
    load(openSound, layout.openSound);
    load(closeSound, layout.closeSound);
    load(okSound, layout.okSound);
    load(deleteSound, layout.deleteSound);
    openSound.Play(false, 0);
    if (!layout.voice.empty())
        PlayVoiceFile(layout.voice, engine ? engine->GetVoiceVolume(layout.voice) : 1.0f);
    // The first page is built all at once, not panel by panel.
    BuildPage(page, false);
}

CGameDataSelector::~CGameDataSelector() {
    // Any panels still alive go before the picture cache, which the members' destruction frees
    // only after this body, so no panel outlives the pictures it points at.
    for (TaskHandle& panel : panels) delete panel.Get();
    ReleaseRunningChoice(frozenChoice_);
    // The button group is closed here only when it has not started closing.
    if (CSpriteButtonCtrl* ctrl = Buttons(); ctrl && !ctrl->closing) ctrl->CloseAll();
    if (g_GlobalConfig && g_Main) {
        CInput& in = g_Main->input;
        // The input masks are set back to the buttons in the settings.
        in.shotMask = uint32_t(g_GlobalConfig->shotButton);
        in.bombMask = uint32_t(g_GlobalConfig->bombButton);
        in.rapidMask = uint32_t(g_GlobalConfig->rapidShotButton);
        in.skipMask = uint32_t(g_GlobalConfig->skipButton);
    }
    // The page is remembered for the next opening, and the global flags are saved.
    if (g_GlobalConfig) g_GlobalConfig->gameDataPage = page;
    if (g_GlobalFlag) g_GlobalFlag->Save();
    if (g_Main) g_Main->modal = 0;
}

CSpriteButtonCtrl* CGameDataSelector::Buttons() const {
    return buttons.As<CSpriteButtonCtrl>();
}

CSurface* CGameDataSelector::SharedPicture(const std::string& name) {
    std::unique_ptr<CSurface>& slot = pictures_[name];
    if (!slot) {
        slot = std::make_unique<CSurface>();
        if (!name.empty()) slot->Load(false, false, true, name);
    }
    return slot.get();
}

CGameDataSelectorSub* CGameDataSelector::Panel(int slot) const {
    // Slot numbers are 1-based, so slot n is entry n-1. A number outside 1..100 gives null.
    if (slot < 1 || slot > SlotScreenLayout::kMaxSlots) return nullptr;
    return panels[size_t(slot - 1)].As<CGameDataSelectorSub>();
}

void CGameDataSelector::BuildPage(int newPage, bool stepwise) {
    // Every entry of the table is cleared, not just those of the old page.
    for (TaskHandle& panel : panels) {
        delete panel.Get();
        panel = TaskHandle();
    }
    if (!layoutLoaded) return;
    if (layout.hasPageFigure) {
        // For example, the first page of 5 reads "1 / 5".
        pageFigureText_ = std::to_string(newPage + 1) + " / " + std::to_string(layout.pages);
        SetUpText(pageFigure_, layout.pageFigure, pageFigureText_);
    }
    const int perPage = layout.SlotsPerPage();
    // The autosave slot number comes from the settings, and it is 48 without them.
    const int autosaveNo = g_GlobalConfig ? g_GlobalConfig->autoSaveNo : 48;
    // One record (large: made once a page) takes the head of each slot in turn: the panel's
    // texts, without reading or unpacking the rest of the slot.
    auto record = std::make_unique<CGameData>();
    int shown = 0;
    for (int r = 0; r < layout.rows; ++r) {
        for (int c = 0; c < layout.columns; ++c) {
            // With 4 columns and 3 rows, page 1 at row 2, column 1 gives index 12+8+1 = 21, which
            // is slot 22.
            const int index = newPage * perPage + r * layout.columns + c;
            if (index < 0 || index >= SlotScreenLayout::kMaxSlots) continue;
            const int n = index + 1;
            const int px = layout.itemX + c * layout.stepX, py = layout.itemY + r * layout.stepY;
            CGameDataSelectorSub* panel = nullptr;
            // A slot counts as data only when its file exists and its head reads. Any other slot,
            // missing or unreadable, gets the empty panel.
            if (CGameData::SlotFileExists(n) && record->LoadSlotHead(CGameData::SlotFileName(n))) {
                const SlotPictures& pictures = n == autosaveNo ? layout.autosave : layout.data;
                panel = new CGameDataSelectorSub(this, px, py, true, pictures.file, pictures.over);
                SetUpText(panel->message, layout.message, WithoutNewlines(record->GetMessageText()));
                SetUpText(panel->date, layout.date, record->GetSaveDateText());
                SetUpText(panel->title, layout.title, record->GetSceneTitle());
                panel->messageX = layout.message.x;
                panel->messageY = layout.message.y;
                panel->dateX = layout.date.x;
                panel->dateY = layout.date.y;
                panel->titleX = layout.title.x;
                panel->titleY = layout.title.y;
                panel->thumbX = layout.thumbX;
                panel->thumbY = layout.thumbY;
                // The thumbnail is drawn only when it loaded.
                panel->hasThumbnail =
                    panel->thumbnail.Load(false, false, false, record->GetThumbnailPath(n)) ? 1 : 0;
                panel->hasData = 1;
                // Only data panels get the delete button, and only when the layout names its
                // picture.
                if (!layout.dustbox.pictures.file.empty())
                    panel->SetDeleteButton(layout.dustbox.x, layout.dustbox.y, layout.dustbox.pictures.file,
                                           layout.dustbox.pictures.over);
            } else {
                panel = new CGameDataSelectorSub(this, px, py, true, layout.empty.file, layout.empty.over);
            }
            std::string numberFile;
            if (layout.hasNumber && FormatSlotNumber(layout.numberFormat, n, numberFile)) {
                panel->hasNumber = panel->number.Load(false, false, true, numberFile) ? 1 : 0;
                panel->numberX = layout.numberX;
                panel->numberY = layout.numberY;
            }
            panels[size_t(index)] = panel->Handle();
            // In a stepwise build the nth panel shown waits 2n frames (2, 4, 6 ...), so the page
            // fills in one panel after another.
            if (stepwise) panel->hiddenFor = 2 * ++shown;
        }
    }
}

void CGameDataSelector::StartClosing() {
    // Phase 1 and a reset counter start the slide-out that Update times.
    closing = 1;
    closeSound.Play(false, 0);
    phase = 1;
    frameCounter = 0;
}

void CGameDataSelector::TurnPage(int delta, bool withSound) {
    // Turning past either end wraps around without the click. For example, with 3 pages, page 2
    // plus 1 goes silently to page 0.
    const int last = layout.pages - 1;
    int to = page + delta;
    bool wrapped = false;
    if (to < 0) {
        to = last;
        wrapped = true;
    } else if (to > last) {
        to = 0;
        wrapped = true;
    }
    if (withSound && !wrapped)
        if (CAdvScript* engine = AdvEngine()) engine->systemSounds[kDialogClickSound].Play(false, 0);
    page = to;
    BuildPage(page, true);
}

bool CGameDataSelector::OpenDialog(int which) {
    const SlotDialogLayout& d = layout.dialogs[size_t(which)];
    // Only a named yes confirms (the buttons count in the order added).
    pendingYes = d.yes.normal.empty() ? -1 : 0;
    CAdvGraphicDialog* dialog = nullptr;
    // A graphic dialog is made only when the layout names at least one of its buttons and the
    // factory is present.
    if (!d.yes.normal.empty() || !d.no.normal.empty() || !d.close.normal.empty())
        if (g_AdvScreenFactories.createGraphicDialog)
            dialog = dynamic_cast<CAdvGraphicDialog*>(
                g_AdvScreenFactories.createGraphicDialog(d.x, d.y, false, d.file));
    if (!dialog) {
        // A layout without the question's buttons (or a dialog that cannot be built) gets the
        // engine's own question, which has both answers: はい answers 0.
        new CAdvPlainDialog(kSlotQuestions[which]);
        pendingYes = 0;
        plainQuestion_ = 1;
        // The screen's own buttons are frozen until the question is gone, and Update unfreezes
        // them.
        if (CSpriteButtonCtrl* ctrl = Buttons()) ctrl->frozen = 1;
        return true;
    }
    // The screen keeps the modal state until it closes: the dialog does not release it.
    for (const SlotDialogLayout::Button* b : {&d.yes, &d.no, &d.close})
        if (!b->normal.empty()) dialog->AddButton(b->normal, b->over, b->x, b->y);
    // Every question starts on the answer that loses nothing: the first after a confirming yes.
    if (pendingYes == 0) dialog->StartFocusOn(1);
    // The dialog and its button group are placed above the screen's controls.
    dialog->SetPriority(kDialogPriority);
    if (CSpriteButtonCtrl* group = dialog->Group()) group->SetPriority(kDialogPriority + 1);
    // Cancel answers no; the screen's own buttons hold still meanwhile, else they would take
    // the keys first (a decide on their focus, clearing the press) and the question could not
    // be answered by keyboard or pad.
    dialog->AnswerCancelWith(kDialogCancelled);
    // The screen's own buttons are frozen until Update finds dialogOpen cleared.
    if (CSpriteButtonCtrl* ctrl = Buttons()) ctrl->frozen = 1;
    return true;
}

void CGameDataSelector::CloseAfterLoad() {
    // A successful load closes the screen at once, without the slide-out. The message window is
    // reopened cleared with its companion.
    StopVoiceFile();
    if (IAdvTextWindow* window = AdvTextWindow()) {
        window->OpenAndClear();
        window->ShowCompanion();
    }
    if (CSpriteButtonCtrl* ctrl = Buttons()) ctrl->CloseAll();
    delete this;
}

void CGameDataSelector::LockInputAfterAnswer() {
    if (!g_Main) return;
    CInput& in = g_Main->input;
    // The answering press cannot also reach a panel or button, because the input is locked for
    // kInputLock frames and its words are cleared.
    in.lockCounter = kInputLock;
    in.inputWord = 0;
    in.rawWord = 0;
}

void CGameDataSelector::Confirmed() {
    // This runs after a yes. A load uses a different path from a save or a delete.
    CAdvScript* engine = AdvEngine();
    const int slot = pendingSlot;
    if (pendingAction == kLoadSlot) {
        okSound.Play(false, 0);
        pendingAction = kNone;
        const TaskHandle self = Handle();
        // The load may delete this screen, so the handle taken beforehand tells whether the
        // members may still be touched.
        const bool loaded = engine && engine->LoadFromSlot(slot);
        if (!self.Get()) return;
        // The modal state is held again, whatever the load did to it.
        if (g_Main) g_Main->modal = 1;
        // A refused slot has said so in its box: the screen stays as it was, the page and the
        // scene under it untouched, and the player may choose again or leave.
        if (loaded) {
            CloseAfterLoad();
        } else {
            LockInputAfterAnswer();
        }
        return;
    }
    if (pendingAction == kDeleteSlot) {
        deleteSound.Play(false, 0);
        // A delete goes through the game data and a save through the engine. Either way the page
        // is rebuilt stepwise to show the slot's new state.
        if (g_GameData) g_GameData->DeleteSlot(slot);
    } else {
        okSound.Play(false, 0);
        if (engine) engine->SaveToSlot(slot);
    }
    LockInputAfterAnswer();
    pendingAction = kNone;
    BuildPage(page, true);
    if (g_Main) g_Main->modal = 1;
}

bool CGameDataSelector::ChooseSlot(int n) {
    // A save screen asks to overwrite a data panel or to save to an empty one. A load screen asks
    // only on data panels. Any other case, including other modes, asks nothing and returns false.
    CGameDataSelectorSub* panel = Panel(n);
    if (!panel) return false;
    const auto ask = [&](int dialog, int action) {
        if (!OpenDialog(dialog)) return false;
        pendingAction = action;
        pendingSlot = n;
        return true;
    };
    if (mode == "save")
        return ask(panel->hasData ? SlotScreenLayout::kOverwrite : SlotScreenLayout::kSave, kSaveSlot);
    if (mode == "load" && panel->hasData) return ask(SlotScreenLayout::kLoad, kLoadSlot);
    return false;
}

void CGameDataSelector::AskDelete(int n) {
    if (OpenDialog(SlotScreenLayout::kDelete)) {
        pendingAction = kDeleteSlot;
        pendingSlot = n;
    }
}

bool CGameDataSelector::ChoosePanel() {
    // The first panel under the pointer wins, and its delete button is tested before the panel
    // itself. Only a choice in save mode returns true, which ends the update.
    const int mx = g_Main->input.mouseX, my = g_Main->input.mouseY;
    for (int n = 1; n <= SlotScreenLayout::kMaxSlots; ++n) {
        CGameDataSelectorSub* panel = Panel(n);
        if (!panel) continue;
        if (panel->IsMouseOverDelete(mx, my)) {
            AskDelete(n);
            return false;
        }
        if (!panel->IsMouseOver(mx, my)) continue;
        ChooseSlot(n);
        return mode == "save";
    }
    return false;
}

int CGameDataSelector::FirstPanel() const {
    // Returns the lowest slot with a live panel, or 0 when the page has none.
    for (int n = 1; n <= SlotScreenLayout::kMaxSlots; ++n)
        if (Panel(n)) return n;
    return 0;
}

bool CGameDataSelector::HasDelete(int slot) const {
    const CGameDataSelectorSub* panel = Panel(slot);
    return panel && panel->deleteShown;
}

void CGameDataSelector::LightKeyFocus() {
    // At most one stop is lit: the focused panel or its delete button. A keyPanel_ of 0 lights
    // nothing.
    for (int n = 1; n <= SlotScreenLayout::kMaxSlots; ++n) {
        if (CGameDataSelectorSub* panel = Panel(n)) {
            panel->keyLit = n == keyPanel_ && !keyOnDelete_ ? 1 : 0;
            panel->deleteLit = n == keyPanel_ && keyOnDelete_ ? 1 : 0;
        }
    }
}

void CGameDataSelector::StepAcross(int dx) {
    const int perPage = layout.SlotsPerPage();
    // The slot's position within the current page, split into row and column.
    const int index = keyPanel_ - 1 - page * perPage;
    const int row = index / layout.columns, column = index % layout.columns;
    // A row's stops, left to right: each panel, then its delete button when it shows one.
    if (dx > 0 && !keyOnDelete_ && HasDelete(keyPanel_)) {
        keyOnDelete_ = true;
        return;
    }
    if (dx < 0 && keyOnDelete_) {
        keyOnDelete_ = false;
        return;
    }
    int to = column + dx;
    if (to < 0 || to >= layout.columns) {
        // Past the row's end: the same row of the next (or previous) page, at its near end.
        TurnPage(dx, true);
        to = dx > 0 ? 0 : layout.columns - 1;
    }
    keyPanel_ = page * perPage + row * layout.columns + to + 1;
    // Arriving from the right lands on the panel's delete button when it has one, since that is
    // the rightmost stop of the panel.
    keyOnDelete_ = dx < 0 && HasDelete(keyPanel_);
}

bool CGameDataSelector::SteerPanels() {
    // Returns true when the keys used this update's input. The pointer modes clear the focus, and
    // only waiting ends the update, so the pointer's handling still runs on kMouse.
    CInput& in = g_Main->input;
    const CKeyFocus::Step step = keyFocus_.Track(in);
    if (step == CKeyFocus::kMouse || step == CKeyFocus::kWaiting) {
        keyPanel_ = 0;
        keyOnDelete_ = false;
        LightKeyFocus();
        return step == CKeyFocus::kWaiting;
    }
    // The focus is put back on the first panel when it has just been shown or its panel is gone.
    if (step == CKeyFocus::kShown || !Panel(keyPanel_)) {  // or a page rebuilt without it
        keyPanel_ = FirstPanel();
        keyOnDelete_ = false;
    }
    if (keyOnDelete_ && !HasDelete(keyPanel_)) keyOnDelete_ = false;  // its slot was deleted
    if (step == CKeyFocus::kShown || keyPanel_ == 0) {
        LightKeyFocus();
        return step == CKeyFocus::kShown;
    }
    // Up or down takes priority over left or right in the same update.
    const int dy = int(in.IsPushedDown()) - int(in.IsPushedUp());
    const int dx = int(in.IsPushedRight()) - int(in.IsPushedLeft());
    if (dy != 0) {
        // Between the grid's rows: the same column, the delete button kept where the panel has one.
        const int to = keyPanel_ + dy * layout.columns;
        const int first = page * layout.SlotsPerPage() + 1;
        if (to >= first && to < first + layout.SlotsPerPage() && Panel(to)) {
            keyPanel_ = to;
            keyOnDelete_ = keyOnDelete_ && HasDelete(to);
        }
    } else if (dx != 0) {
        StepAcross(dx);
    }
    LightKeyFocus();
    if (dx != 0 || dy != 0) return true;
    // Decide asks about the focused stop: the delete question, or the slot's own question.
    if (in.IsPushedDecide()) {
        if (keyOnDelete_)
            AskDelete(keyPanel_);
        else
            ChooseSlot(keyPanel_);
        return true;
    }
    return false;
}

void CGameDataSelector::Update() {
    ++frameCounter;
    if (!g_Main) return;
    // A question asked while the screen slides in does not hold the slide half-way.
    if (phase == 0) Slide();
    // While any dialog is up, the screen does nothing else.
    if (g_Main->dialogOpen) return;
    if (plainQuestion_) {
        // The plain question releases the modal state as it goes; the screen still holds it.
        plainQuestion_ = 0;
        g_Main->modal = 1;
    }
    if (CSpriteButtonCtrl* ctrl = Buttons()) ctrl->frozen = 0;
    // A yes is taken only from a question with a confirming button. The result is reset to -1 so
    // the same answer is not taken twice.
    if (pendingAction != kNone && pendingYes == 0 && g_Main->dialogResult == 0) {
        g_Main->dialogResult = -1;
        Confirmed();
        return;
    }
    CInput& in = g_Main->input;
    if (in.IsPushedCancel() && !closing) StartClosing();
    const int t = std::min(frameCounter, kSlideInFrames);
    // The wheel (and, for the pointer's player, the arrows held) turns the pages.
    if (layoutLoaded && phase == 0 && !in.keysInUse) {
        if (in.inputWord & inputbit::kUp) {
            TurnPage(-1, true);
            return;
        }
        if (in.inputWord & inputbit::kDown) {
            TurnPage(1, true);
            return;
        }
    }
    if (phase != 0) {
        const int64_t w = g_Main->screenWidth;
        const int u = std::min(t, kSlideOutFrames);
        // The slide-out offset is w*u(u+1)/2/465, which speeds up from 0 to the full width at
        // u=30. For example, u=10 gives 55/465, about 0.12 of the width.
        slideOffset = float(w * ((u + 1) * u / 2)) / float(kSlideOutFrames * 31 / 2);
    }
    CSpriteButtonCtrl* ctrl = Buttons();
    if (ctrl) {
        ctrl->positionX = OriginX();
        ctrl->positionY = OriginY();
    }
    // At the end of the slide-out the screen releases its hold on the choice, shows the message
    // window again if it was open, closes the buttons and deletes itself.
    if (phase == 1 && t >= kSlideOutFrames) {
        StopVoiceFile();
        ReleaseRunningChoice(frozenChoice_);
        if (windowWasOpen)
            if (CAdvScript* engine = AdvEngine()) engine->ShowMessageWindow();
        if (ctrl) ctrl->CloseAll();
        delete this;
        return;
    }
    // After closing has begun, or without a layout, panels and buttons take no input.
    if (closing || !layoutLoaded) return;
    if (SteerPanels()) return;
    if (!in.keysInUse && in.IsPushedDecide() && ChoosePanel()) return;
    if (!ctrl) return;
    switch (ctrl->decided) {
        case kPrevButton:
            TurnPage(-1, false);
            break;
        case kNextButton:
            TurnPage(1, true);
            break;
        case kBackButton:
            StartClosing();
            break;
        default:
            break;
    }
}

void CGameDataSelector::Slide() {
    const int64_t w = g_Main->screenWidth;
    const int t = std::min(frameCounter, kSlideInFrames);
    // The slide-in offset is w - w*(121-t)t/2/1830, which slows down from the full width at t=0 to
    // 0 at t=60. For example, t=30 gives 1365/1830, so about a quarter of the width is left.
    slideOffset = float(w) - float(w * ((121 - t) * t / 2)) / float(kSlideInFrames * 61 / 2);
    if (CSpriteButtonCtrl* ctrl = Buttons()) {
        ctrl->positionX = OriginX();
        ctrl->positionY = OriginY();
    }
}

void CGameDataSelector::Draw() {
    // The base is drawn at the sliding origin. The page figure is drawn only when its text was
    // set.
    baseSprite.DrawAt(0, OriginX(), OriginY(), 1.0f, 1.0f, 1.0f, 0.0f, 0);
    if (!pageFigureText_.empty())
        pageFigure_.Draw(OriginX() + float(layout.pageFigure.x), OriginY() + float(layout.pageFigure.y),
                         1.0f);
}
