// Recording stand-ins for the engine's own windows (message window, backlog, menu bars), put in
// the screen factories for the tests of the message text, the layout loader, advancing and the
// window commands. Each keeps what the engine last told it and a log of the calls in order.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "adv/script/screen_seams.h"
#include "core/task/task.h"
#include "tests/support/adv_harness.h"

namespace advrec {

// One page passed to the message window, holding the color and text exactly as given. Pages are
// kept in call order in RecordingText::pages.
struct Page {
    uint32_t color = 0;
    std::string text;
};

// Stands in for the message window. Each call from the engine is logged by name in calls, stored
// in a field, or both. Update and Draw do nothing, so the window's state changes only through
// these calls.
struct RecordingText : Task, IAdvTextWindow {
    void Update() override {}
    void Draw() override {}
    // Each body is one comma expression: the call is logged first, then the state changes.
    void Open() override { Log("Open"), open = true; }
    void Close() override { Log("Close"), open = false; }
    // Clearing empties only the face sprite and the name image; the name, pages and font stay.
    // CloseAndClear clears nothing at all and only marks the window closed.
    void OpenAndClear() override { Log("OpenAndClear"), open = true, face.clear(), nameImage.clear(); }
    void CloseAndClear() override { Log("CloseAndClear"), open = false; }
    void ShowCompanion() override { Log("ShowCompanion"); }
    void SetPageText(uint32_t color, const std::string& text) override {
        // A new page is appended rather than replacing the last one. It also marks the page
        // unfinished, so IsPageFinished stays false until SkipToPageEnd is called.
        Log("SetPageText"), pages.push_back({color, text}), finished = false;
    }
    void SetNameText(const std::string& n, uint32_t color) override { Log("SetNameText"), name = n, nameColor = color; }
    // A name image replaces the name text by clearing the name. SetNameText, by contrast, leaves
    // nameImage as it was.
    void SetNameImage(const std::string& file) override { Log("SetNameImage"), nameImage = file, name.clear(); }
    void SetFaceSprite(const std::string& file) override { Log("SetFaceSprite"), face = file; }
    // The font name, prompt image, hidden flag, layouts and prompt position are stored without
    // logging. Tests read these fields directly; calls never shows them.
    void SetFontName(const std::string& f) override { fontName = f; }
    void ApplyFont() override { Log("ApplyFont"); }
    void SetPromptImage(const std::string& file) override { prompt = file; }
    void SetTextHidden(bool h) override { hidden = h; }
    bool IsTextHidden() const override { return hidden; }
    void SetNamePlateLayout(const AdvNamePlateLayout& p) override { plate = p; }
    void SetTextFontLayout(const AdvTextFontLayout& f) override { font = f; }
    void SetPromptPosition(int x, int y) override { promptX = x, promptY = y; }
    bool IsPageFinished() const override { return finished; }
    void SkipToPageEnd() override { Log("SkipToPageEnd"), finished = true; }
    // Only the skip and auto-mode buttons pass a third image name. All the other buttons go
    // through Button without one.
    void AddSkipButton(int x, int y, const std::string& n, const std::string& o, const std::string& on) override {
        Button("skip", x, y, n, o, on);
    }
    void AddAutoModeButton(int x, int y, const std::string& n, const std::string& o, const std::string& on) override {
        Button("automode", x, y, n, o, on);
    }
    void AddQuickSaveButton(int x, int y, const std::string& n, const std::string& o) override {
        Button("quicksave", x, y, n, o);
    }
    void AddQuickLoadButton(int x, int y, const std::string& n, const std::string& o) override {
        Button("quickload", x, y, n, o);
    }
    void AddSystemMenuButton(int x, int y, const std::string& n, const std::string& o) override {
        Button("systemmenu", x, y, n, o);
    }
    void AddBacklogButton(int x, int y, const std::string& n, const std::string& o) override {
        Button("backlog", x, y, n, o);
    }
    void AddSoundVolumeButton(int x, int y, const std::string& n, const std::string& o) override {
        Button("soundvolume", x, y, n, o);
    }
    void AddAlphaVolumeButton(int x, int y, const std::string& n, const std::string& o) override {
        Button("alphavolume", x, y, n, o);
    }
    void AddColorButton(int x, int y, const std::string& n, const std::string& o) override {
        Button("color", x, y, n, o);
    }
    void AddCalendarButton(int x, int y, const std::string& n, const std::string& o) override {
        Button("calendar", x, y, n, o);
    }
    void SetButtonSounds(const std::string& c, const std::string& o, const std::string& x) override {
        buttonSounds = {c, o, x};
    }
    void SetSystemMenuBase(const std::string& file, int x, int y) override {
        menuBase = file + " " + std::to_string(x) + " " + std::to_string(y);
    }
    // Formatted the same way as RecordingMenu, so both can be checked against the same strings.
    // For example, (2, "a.png", "b.png", 10, 20) gives "2 a.png b.png 10 20".
    void SetSystemMenuButton(int which, const std::string& n, const std::string& o, int x, int y) override {
        menuButtons.push_back(std::to_string(which) + " " + n + " " + o + " " + std::to_string(x) + " " +
                              std::to_string(y));
    }

    void Log(const char* call) { calls.emplace_back(call); }
    // Builds one string per button: the kind, x, y, then the image names, separated by single
    // spaces. An empty on name adds nothing. For example, ("skip", 10, 20, "n", "o", "on") gives
    // "skip 10 20 n o on"; without on it gives "skip 10 20 n o".
    void Button(const char* what, int x, int y, const std::string& n, const std::string& o,
                const std::string& on = "") {
        buttons.push_back(std::string(what) + " " + std::to_string(x) + " " + std::to_string(y) + " " + n + " " + o +
                          (on.empty() ? "" : " " + on));
    }

    // Holds only the names passed to Log, in call order.
    std::vector<std::string> calls;
    std::vector<Page> pages;
    bool open = false, hidden = false, finished = false;
    std::string name, nameImage, face, fontName, prompt;
    uint32_t nameColor = 0;
    AdvNamePlateLayout plate;
    AdvTextFontLayout font;
    int promptX = 0, promptY = 0;
    std::vector<std::string> buttons, menuButtons;
    // Holds the three sound names in parameter order once SetButtonSounds is called, and stays
    // empty until then.
    std::vector<std::string> buttonSounds;
    std::string menuBase;
};

// One backlog entry. The equality operator and the stream output let tests compare whole vectors
// of lines with EXPECT_EQ and see readable values when they differ.
struct BacklogLine {
    std::string text, voice;
    bool operator==(const BacklogLine& o) const { return text == o.text && voice == o.voice; }
};
inline std::ostream& operator<<(std::ostream& os, const BacklogLine& l) {
    return os << "{" << l.text << " | " << l.voice << "}";
}

struct RecordingBacklog : Task, IBacklogWindow {
    void Update() override {}
    void Draw() override {}
    void AddLine(const std::string& text, const std::string& voice) override { lines.push_back({text, voice}); }
    // Counts every Open call, even one made while already open. Nothing here closes the backlog,
    // so open stays true once set.
    void Open() override { ++opened, open = true; }
    bool IsOpen() const override { return open; }
    // hasLayout tells a layout that was actually given apart from the default-constructed one.
    void SetLayout(const AdvBacklogLayout& l) override { layout = l, hasLayout = true; }
    void SetBaseImage(const std::string& file) override { base = file; }
    // Stores the two images in reverse parameter order. For example, ("n.png", "o.png") gives
    // "o.png n.png".
    void SetVoiceSwitchImages(const std::string& n, const std::string& o) override { voiceSwitch = o + " " + n; }
    void SetSounds(const std::string& o, const std::string& c) override { sounds = o + " " + c; }
    void SetSliderRect(int x, int y, int w, int h) override {
        slider = std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h);
    }
    std::vector<BacklogLine> lines;
    int opened = 0;
    bool open = false, hasLayout = false;
    AdvBacklogLayout layout;
    std::string base, voiceSwitch, sounds, slider;
};

// Stands in for a menu bar. Only the enabled state and the system-menu settings are kept; opening,
// closing and save/load enabling are ignored.
struct RecordingMenu : Task, IAdvMenuBar {
    void Update() override {}
    void Draw() override {}
    void Open() override {}
    void Close() override {}
    void SetEnabled(bool e) override { enabled = e; }
    void SetSaveLoadEnabled(bool) override {}
    void SetSystemMenuBase(const std::string& file, int x, int y) override {
        menuBase = file + " " + std::to_string(x) + " " + std::to_string(y);
    }
    void SetSystemMenuButton(int which, const std::string& n, const std::string& o, int x, int y) override {
        menuButtons.push_back(std::to_string(which) + " " + n + " " + o + " " + std::to_string(x) + " " +
                              std::to_string(y));
    }
    // Starts true, so a bar the engine never disables reads as enabled.
    bool enabled = true;
    std::string menuBase;
    std::vector<std::string> menuButtons;
};

// The harness with the recording windows in the factories (the others stay as registered).
class RecordedSession {
public:
    // Copying is deleted so that only one object restores the saved factories.
    RecordedSession();
    ~RecordedSession();
    RecordedSession(const RecordedSession&) = delete;
    RecordedSession& operator=(const RecordedSession&) = delete;

    // Starts the scenario (LF line ends written as CR LF); the test fails when it does not start.
    void Start(std::string_view text);
    // The same with the layout's tables taken in first (its scenario list is replaced by the
    // scenario written here).
    void StartWith(SystemLayout layout, std::string_view text);
    int Run(int frames) { return h.RunFrames(frames); }
    double Var(const char* name) const { return h.engine()->GetVariable(name); }
    CAdvScript& engine() const { return *h.engine(); }
    // These accessors cast the engine's window tasks to the recording types. They rely on those
    // tasks having been made by the recording factories that the constructor installed.
    RecordingText& text() const { return *static_cast<RecordingText*>(h.engine()->textWindow.GetTask()); }
    RecordingBacklog& backlog() const {
        return *static_cast<RecordingBacklog*>(h.engine()->backlogWindow.GetTask());
    }
    RecordingMenu& menu(bool top) const {
        return *static_cast<RecordingMenu*>((top ? h.engine()->topMenu : h.engine()->bottomMenu).GetTask());
    }
    // The bracketed messages of the error boxes shown so far (Shift-JIS).
    static std::vector<std::string> ErrorMessages();
    static std::vector<std::string> BoxTexts();

    // saved_ is declared before h, so it is initialized first and installs the recorders before
    // the harness exists. Swapping the two would build the harness against the previous factories.
    AdvScreenFactories saved_;
    vgtest::AdvHarness h;
};

// testing::Test also declares a member named Run. The using-declaration makes Run in test bodies
// name the session's frame runner.
class RecordedScreens : public testing::Test, public RecordedSession {
public:
    using RecordedSession::Run;
};

}  // namespace advrec
