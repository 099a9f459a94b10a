// The message window: construction from the system layout and the operations of the interpreter.
// The frame (update and draw) is in adv_text_frame.cpp.
#include "adv/screens/adv_text.h"

#include "adv/screens/screen_hooks.h"
#include "adv/script/layout_reader.h"
#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "media/button/button_ctrl.h"

namespace {
// The font face used when the player's font type is 0; any other font type takes the face on the
// next line.
constexpr const char* kGothicFace = "ＭＳ ゴシック";
constexpr const char* kMinchoFace = "ＭＳ 明朝";
constexpr int kFontSize = 24;
constexpr int kLineByteLimit = 44;
// The message area's width and height when the layout's messagewindow element leaves them out.
constexpr int kDefaultArea = 800;
}  // namespace

// The slide distance: a closed window sits this far below its layout position. Without a main
// object it is 0, so the window does not slide.
int32_t CAdvText::HalfHeight() {
    return g_Main ? g_Main->screenHeight / 2 : 0;
}

// The window starts closed and pushed down by half the screen height. The font is set up before
// the layout is read, so the layout's area size and window values apply on top of these defaults.
CAdvText::CAdvText() {
    kind = kKind;
    SetPriority(kPriority);
    slideOffset = float(HalfHeight());

    const int fontType = g_GlobalConfig ? g_GlobalConfig->fontType : 0;
    SetFontName(fontType == 0 ? kGothicFace : kMinchoFace);
    messageText.SetFontSize(kFontSize);
    messageText.lineByteLimit = kLineByteLimit;
    messageText.ApplyFontSet();

    // The button control has to exist before ReadLayout, because ReadSliders returns without
    // adding the sliders when Buttons() is null.
    CreateButtons();
    ReadLayout();
    row.SkipForKeys({kVolumeButton, kVolumeSlider, kAlphaButton, kAlphaSlider, kColorButton});
    // The row starts at the window's pushed-down position, so it stays with the closed window
    // until Update moves it.
    if (CSpriteButtonCtrl* ctrl = Buttons()) {
        ctrl->positionX = windowX;
        ctrl->positionY = windowY + slideOffset;
    }
}

// The button control is a task of its own and stays.
CAdvText::~CAdvText() = default;

void CAdvText::ReadLayout() {
    CLayoutDocument layout;
    // If there is no main object or the setting file does not load, layoutRead stays false and
    // every window default remains. A layout with no messagewindow element still gets its
    // confirmations read.
    if (!g_Main || !layout.Load(g_Main->GetSettingFilePath())) return;
    layoutRead = true;
    // The confirmations of quick save, quick load, exit and title, when the layout draws them:
    // the layout's own `dialog` (among its top-level elements), not a menu bar's.
    chain.ReadConfirmations(layout.Top("dialog"));
    const TiXmlElement* window = layout.Find("messagewindow");
    if (!window) return;
    ReadSliders(window);
    SetWindowImage(CLayoutDocument::Attr(window, "file"));
    windowX = float(CLayoutDocument::IntAttr(window, "x"));
    windowY = float(CLayoutDocument::IntAttr(window, "y"));
    // The layout's alpha becomes the player's window alpha; without the attribute the saved
    // value stays (an absent alpha would otherwise make the frame invisible).
    if (g_GlobalConfig && CLayoutDocument::Has(window, "alpha"))
        g_GlobalConfig->windowAlpha = CLayoutDocument::IntAttr(window, "alpha");
    messageText.areaWidth = CLayoutDocument::IntAttr(window, "width", kDefaultArea);
    messageText.areaHeight = CLayoutDocument::IntAttr(window, "height", kDefaultArea);
    const TiXmlElement* face = CLayoutDocument::Child(window, "facewindow");
    // The face picture's offset from the window's corner. Draw adds it to the slid window
    // position.
    faceX = CLayoutDocument::IntAttr(face, "x");
    faceY = CLayoutDocument::IntAttr(face, "y");
}

void CAdvText::SetWindowImage(const std::string& file) {
    // Any earlier picture is released first, so an empty name leaves the window with no frame
    // picture. Motion 1 is set only when the load succeeds.
    windowSprite.ReleaseAll();
    if (file.empty()) return;
    if (windowSprite.Load(false, false, true, false, file.c_str())) windowSprite.SetMotion(1);
}

void CAdvText::SetFontName(const std::string& face) {
    messageText.fontFace = face;
}

void CAdvText::SetNamePlateLayout(const AdvNamePlateLayout& plate) {
    namePlateX = plate.x;
    namePlateY = plate.y;
    namePlateSprite.ReleaseAll();
    if (!plate.defaultPlate.empty())
        namePlateSprite.Load(false, false, true, false, plate.defaultPlate.c_str());
    nameTextX = plate.textX;
    nameTextY = plate.textY;
    // Sizes outside 1..255 keep the current name font size. The colour and the font are applied in
    // every case.
    if (plate.fontSize >= 1 && plate.fontSize <= 255) nameText.SetFontSize(plate.fontSize);
    nameText.SetColor(plate.color);
    nameText.ApplyFont();
}

void CAdvText::SetTextFontLayout(const AdvTextFontLayout& font) {
    textX = font.x;
    textY = font.y;
    messageText.lineByteLimit = font.lineBytes;
    if (font.size >= 1 && font.size <= 255) messageText.SetFontSize(font.size);
    messageText.thickness = font.weight;
    // Edge and shadow are only ever switched on here. A later layout without them keeps what an
    // earlier call set.
    if (font.hasEdge) {
        messageText.edgeColor = font.edgeColor;
        messageText.edge = 1;
    }
    if (font.hasShadow) {
        messageText.shadowColor = font.shadowColor;
        messageText.shadow = 1;
    }
}

void CAdvText::SetPromptImage(const std::string& file) {
    promptSprite.ReleaseAll();
    if (!file.empty()) promptSprite.Load(false, false, true, false, file.c_str());
}

void CAdvText::SetPageText(uint32_t color, const std::string& text) {
    messageText.SetColor(color);
    // Both counters are reset, so the typewriter restarts from the page's first character. An
    // empty page also drops the face picture.
    frameCounter = 0;
    typewriterCount = 0;
    messageText.SetText(text);
    pageText = text;
    if (text.empty()) SetFaceSprite("");
}

bool CAdvText::IsPageFinished() const {
    // An empty page never counts as finished, so Draw shows no prompt for it.
    if (pageText.empty()) return false;
    return messageText.done != 0 || messageText.readPosition >= messageText.textLength;
}

void CAdvText::SkipToPageEnd() {
    // The offset functions clamp the counter to the slide length, so 9999 puts a running slide at
    // its end. kWholePage makes Draw show every character at once.
    frameCounter = 9999;
    typewriterCount = kWholePage;
    // The press that completed the page must not count as a new press.
    if (g_Main) g_Main->input.Update();
}

void CAdvText::SetFaceSprite(const std::string& file) {
    faceSprite.reset();
    if (file.empty()) return;
    faceSprite = std::make_unique<CSprite>();
    faceSprite->Load(false, false, true, false, file.c_str());
}

void CAdvText::SetNameText(const std::string& name, uint32_t color) {
    // A non-empty name replaces any name picture and shows at full alpha right away. An empty name
    // only clears nameVisible, so Update fades nameAlpha by 0.05 a frame, which is 20 frames from
    // 1.0.
    if (!name.empty()) {
        namePicture.reset();
        speakerName = name;
        nameText.SetColor(color);
        nameText.SetText(name);
        nameAlpha = 1.0f;
        nameVisible = 1;
    } else {
        speakerName.clear();
        nameText.SetText("");
        nameVisible = 0;
    }
}

void CAdvText::SetNameImage(const std::string& file) {
    // The text name is cleared first, so text and picture never show together. With an empty file
    // the old picture is kept but fades out along with nameAlpha.
    SetNameText("", 0);
    if (file.empty()) {
        nameVisible = 0;
        return;
    }
    namePicture = std::make_unique<CSurface>();
    namePicture->Load(false, false, true, file);
    nameAlpha = 1.0f;
    nameVisible = 1;
}

// The clearing forms are the plain ones with the face picture and the name plate cleared where
// the window actually opens or closes.
void CAdvText::OpenAndClear() {
    // The face and the name are cleared only when a closed or closing window really reopens.
    // Reopening a window that is already open or opening keeps them.
    if (state == kClosing || state == kClosed) {
        SetFaceSprite("");
        SetNameImage("");
    }
    Open();
}

void CAdvText::CloseAndClear() {
    // Only a fully open window loses its name picture on close. A window that is still opening
    // keeps it.
    if (state == kOpen) SetNameImage("");
    Close();
}

void CAdvText::Open() {
    // A closing window that is reopened snaps straight to open instead of sliding back. From
    // closed, the slide restarts at frame 0. Opening and open states stay as they are, and the
    // meter is told to appear in every case.
    if (state == kClosing) {
        slideOffset = 0;
        state = kOpen;
    } else if (state == kClosed) {
        state = kOpening;
        frameCounter = 0;
    }
    MeterAppear();
}

void CAdvText::Close() {
    // A window that is closed while still opening snaps shut to the half-height offset. From open,
    // the closing slide starts at frame 0.
    if (state == kOpening) {
        state = kClosed;
        slideOffset = float(HalfHeight());
    } else if (state == kOpen) {
        state = kClosing;
        frameCounter = 0;
    }
    MeterLeave();
}

void CAdvText::ShowCompanion() {
    MeterAppear();
}

void CAdvText::MeterAppear() {
    // The hook may be absent and may return null; in either case this does nothing.
    if (g_AdvScreenHooks.companionMeter)
        if (IAdvCompanionMeter* meter = g_AdvScreenHooks.companionMeter()) meter->Appear();
}

void CAdvText::MeterLeave() {
    if (g_AdvScreenHooks.companionMeter)
        if (IAdvCompanionMeter* meter = g_AdvScreenHooks.companionMeter()) meter->Leave();
}
