// The adventure engine: one object that holds the joined scenario text and the interpreter's
// reading state, and runs the scenario frame by frame. The scenario is never compiled: every
// statement is tokenised again from the text each time it runs.
//
// The symbol table (variables, keywords, labels, array elements, the hidden stack entries) lives
// in the current game record (`g_GameData->symbols`), so it is saved and loaded with a slot.
// Entries are handed out as `ScriptSymbol*` into that aligned array; a pointer is good until the
// record is replaced (a load), so anything kept across frames keeps the index instead
// (`IndexOfSymbol`, `SymbolAt`).
//
// Errors of the language (tokeniser, lookup, expressions, pre-scan, statements) go through
// `ReportError`, which shows the error box and stops the script for the rest of the run; the
// routine that found the error finishes its work with what it has.
//
// The engine's operations are spread over files by family, behind this one class:
//   adv_script.cpp    construction, the frame loop's interface, registration
//   keywords.cpp      the keyword table           symbols.cpp      hashing, lookup, variables
//   tokenizer.cpp     the tokeniser               step.cpp         the interpreter step
//   error_report.cpp  the error box and line numbering of the text
//   expression.cpp    the expression evaluator and array element names
//   scenario_text.cpp joining the scenario files, the pre-scan, the scene table
//   read_text.cpp     the read-text bitmap file and the global flags
//   command_table.cpp the dispatch table of the step (each family registers its commands)
//   cmd_flow.cpp      assignment, IF, labels, jumps, subroutines, loops, macros, END and friends
//   cmd_wait.cpp      the plain waits and RAND
//   cmd_debug.cpp     the debugging commands
//   cmd_choice.cpp    choices and buttons, the icon picker and the click map, the autosave
//   cmd_system.cpp    system screens, galleries, scenes, medals, the staff roll, WWW
//   cmd_record.cpp    money, items, the date, the month calendar, the schedule
//   cmd_widget.cpp    the calendar card, life bars, the gauge and the meter
//   cmd_sound.cpp     music, sound effects and voices, and the remembered sounds
//   stage.cpp         clearing the stage, jumps from widgets, layers released, life bars
//   save_load.cpp     slots, the reading position, the restart and the scene replay
//   place_record.cpp  where a save stands, found again in a scenario edited since
//   layout_loader.cpp the system layout taken in (system_layout.cpp reads it)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "adv/script/place_record.h"
#include "adv/script/screen_seams.h"
#include "adv/script/token_codes.h"
#include "core/app/engine_seams.h"
#include "core/save/script_symbols.h"
#include "media/sound/sound.h"
#include "media/surface.h"
#include "media/text/text.h"

class CButton;
class CSpriteButtonCtrl;

// Truncates toward zero to a signed 32-bit integer; values outside the range and NaN give
// INT32_MIN (as the x86 conversion does), never undefined behaviour.
int32_t TruncateToInt32(double v);

// Whether a shooting episode runs: the world exists and is active (it stays, inactive, once an
// episode has handed the story back).
bool ShootingEpisodeRuns();

// Whether a scenario file's bytes are UTF-8 rather than Shift-JIS: a byte-order mark, or text
// well formed as UTF-8 and not as Shift-JIS.
bool ScenarioLooksUtf8(std::string_view text);
// The command that converts such a file (`shown`: its path as a person pastes it) to
// "converted.txt" in Shift-JIS, the byte-order mark left out.
std::string ScenarioConversionCommand(std::string_view text, const std::string& shown);

// A choice button whose picture did not load (null: nothing) becomes a plain box with the text
// on it (a text choice's label, else the picture's name without its folder), so it can still be
// seen and chosen by mouse, keyboard and pad.
void KeepChoiceChoosable(CButton* b, const std::string& text);
// A choice the story puts up shows its keys' focus (on its first button) at the first press made
// while it is up, and that press does nothing else: a press made paging the text before it never
// chooses (CKeyFocus::WaitForPress). With the mouse, nothing is lit until it points at a button.
void ChoiceWaitsForPress(CSpriteButtonCtrl* group);

// One joined scenario file: its path (data folder + the listed name) and the lines it covers
// in the joined text (first line = line feeds before it, end line = first line + its own).
struct ScenarioFileRecord {
    std::string path;
    int32_t firstLine = 0;
    int32_t endLine = 0;
};

// A SCENE mark for scene replay: its name (empty: free) and resume number.
struct SceneRecord {
    std::string name;
    int32_t resumeNumber = 0;
};

// A voice character of the layout: voices whose file name holds the keyword (lower case) play at
// the volume (percent) times the player's setting for that character.
struct VoiceCharacter {
    std::string keyword;
    float volume = 100.0f;
};

// A medal of the layout's medal holder.
struct CMedalDefinition {
    uint8_t defined = 0;
    std::string file, title, onPicture, offPicture, data;
};

// A speaker of the layout's name list: name, name-plate picture and text colour.
struct SpeakerEntry {
    std::string name;
    std::string plateFile;
    int32_t color = 0;
};

// What a command's routine tells the step: the statement finished (the input is updated and the
// next statement runs), it goes on at once without the input update (a true IF), or the step
// returns (true: the statement waits or ends the frame; false: the script stopped).
enum class StepResult : uint8_t { kFinish, kGoOn, kYield, kStop };

class CAdvScript : public IScenarioEngine {
public:
    // A command's routine; on entry the command's keyword (or continuation code) is current.
    using Command = StepResult (CAdvScript::*)();
    // Codes the step dispatches through its table: 4097 .. 4443.
    static constexpr int32_t kFirstDispatched = tok::kVariable;
    static constexpr int kDispatchCount = tok::kLastDispatched - kFirstDispatched + 1;
    using CommandTable = std::array<Command, kDispatchCount>;
    // The table, built once: every code starts at the default branch (scan and finish), each
    // keyword not yet built at CmdNotBuilt, and each family then enters its own routines.
    static const CommandTable& Commands();
    // Statements one frame may run before the step yields (a scenario that never waits).
    static constexpr int kStatementBudget = 200000;

    static constexpr int kLayerSlots = 128;
    static constexpr int kWidgetSlots = 24;
    static constexpr size_t kTokenTextSize = 4097;   // 4096 bytes and the terminator
    static constexpr size_t kNameSignificant = 126;  // characters of a name that count
    static constexpr size_t kTextPadding = 10000;    // zero bytes behind the joined text
    static constexpr int kSceneCount = 500;
    static constexpr int kMaxEvalDepth = 64;  // nested expressions (parentheses, indices)
    static constexpr const char* kReadTextFile = "vestrigal.mfl";  // in the user folder

    // Lookup modes of FindSymbol.
    static constexpr int kFind = 0;          // labels for jumps: a missing name is an error
    static constexpr int kFindOrCreate = 1;  // variables: a missing name becomes a variable
    static constexpr int kDefine = 2;        // labels and keywords: an existing name is an error

    // Needs the current game record (g_GameData): empties its symbol table (every entry free,
    // value 0, code 4097, next 0; free index 8499) and enters the keywords. Run flag and
    // script-running flag set; the text is empty until Initialize.
    CAdvScript();
    ~CAdvScript() override;
    // The engine made last and not yet deleted (null: none).
    static CAdvScript* Current();
    CAdvScript(const CAdvScript&) = delete;
    CAdvScript& operator=(const CAdvScript&) = delete;

    // ---- the frame loop's interface (core/app/engine_seams.h)
    // Reads the system layout (ReadSystemLayout, then ApplyLayout) and loads the scenario
    // (LoadScenario); false ends the game before its first frame. An empty path reads no layout
    // and loads the scenario files already listed.
    bool Initialize(const std::string& settingFilePath) override;
    // Takes the layout's tables in, hands the screens their part and registers the game's font.
    // A missing scenario list or name list shows its box, stops the script and gives false; a
    // missing name plate, message font or backlog slider shows its box and stops the script,
    // and the rest is still taken.
    bool ApplyLayout(const SystemLayout& layout);
    bool IsRunning() const override { return scriptRunning != 0; }
    bool IsCurrentTokenEmpty() const override { return token_ == tok::kEnd; }
    void ScanToken() override { Scan(); }
    void Step() override { RunStep(); }
    void ToggleAutoMode() override { autoMode = autoMode ? 0 : 1; }
    // Text is being skipped now: never while a modal screen is up, never over unread text unless
    // the SKIPMODE setting says so; the skip mode (which the first request, decide or cancel
    // ends) or the held skip key. The frame loop asks once a frame.
    bool IsSkipping() override;

    // ---- advancing (advance.cpp)
    // The player, or auto mode, asks for the next page. Nothing while a modal screen or the
    // backlog is up; up (or the wheel turned away) opens the backlog; decide, down or the wheel
    // turned towards the player ask; a dramatic page asks once its voice has ended; auto mode
    // asks (100 - AUTOSPEED) x 4 + 1 calls after the voice and the typing ended (it counts one
    // per call).
    bool IsAdvanceRequested();
    // As IsSkipping without the read-text condition.
    bool IsSkipRequested();
    // The story sequences' "next": on a skip or advance request the page is completed, the voice
    // stopped (unless VOICE KEEP) and the window given an empty white page without name or face.
    bool CheckAdvance();

    // ---- message text (cmd_message.cpp)
    // Shows one page: opens the window, sets the page (empty with the text hidden for a voiced
    // page in dramatic mode), keeps its plain text in the game record, plays the voice
    // ("voice\<voice>.ogg", not while skipping), writes the backlog and sets the name plate.
    void ShowMessage(std::string name, const std::string& text, const std::string& voice);
    // The speaker's plate file ("" when not listed) and text colour (the default when not listed).
    std::string GetNamePlateFile(const std::string& name) const;
    int32_t GetNameColor(const std::string& name) const;
    // The window closed without clearing, and opened again with its companion.
    void HideMessageWindow();
    void ShowMessageWindow();

    // ---- the scenario text
    // The scenario files in order, as the layout lists them (names inside the data folder).
    std::vector<std::string> scenarioFiles;
    // Joins the listed files into the text (nothing inserted between them; a file that does not
    // end with a line break continues on the next file's first line), keeps a record per file,
    // sizes the read-text bitmap and reads "vestrigal.mfl" from the user folder when its size
    // matches, then runs the pre-scan (mode kDefine, with the progress screen) and scans the
    // first token. False, after a box, when a file cannot be read or the pre-scan did not
    // finish (an error, or the window closed).
    bool LoadScenario();
    const std::vector<ScenarioFileRecord>& FileRecords() const { return fileRecords_; }
    // (text length / 10000) x 1250 + 1250 bytes: one bit per text byte, rounded up past the
    // next multiple of 10000.
    static uint32_t ReadTextBitmapSize(uint32_t textLength);
    std::vector<uint8_t> readTextBitmap;

    // Enters every LABEL and MACRO (as "NAME:", value = line + 2) and SCENE (scene table) of the
    // text, reading it with the tokeniser from the current token on (so every name met becomes
    // a variable). kDefine at start-up shows the progress screen and reports a name defined
    // twice; kFindOrCreate after a load sets the values again. A name containing ":" in code is
    // no label: the first one is reported in an information box with its line and the scan goes
    // on. Returns false when the window was closed or an error stopped the script.
    bool PreScan(int mode);
    // The labels and macros the last pre-scan entered, in text order.
    const std::vector<LabelMark>& LabelMarks() const { return labelMarks_; }
    // Stores the scene in the first free record (nothing when all 500 are used; no check for a
    // name already there); FindScene gives the resume number of the first record of exactly that
    // name, or 0.
    void AddScene(std::string_view name, int32_t resumeNumber);
    int32_t FindScene(std::string_view name) const;

    // ---- the text as one block
    // Makes `bytes` the joined scenario text (followed by kTextPadding zero bytes) and reads
    // its line feeds for the line numbering. The reading state is left at the text start with
    // no token scanned.
    void SetScenarioText(std::string_view bytes);
    const char* TextStart() const { return text_.data(); }
    uint32_t TextLength() const { return textLength_; }

    // Line number of a text position (counted from 1): a position at the start of a line, or
    // on its second byte, belongs to the line before (that is where the current character
    // stands once the tokeniser has read the line's last token); a position no more than 4
    // bytes past the text start is line 1.
    int32_t GetLineNumber(const char* position) const;
    // Start of the line a resume number stands for: resume number r is the start of line r - 1
    // (so a label stores its line + 2 to continue on the line after it). r <= 2 gives the text
    // start; a number past the last line gives the end of the text.
    const char* GetLineStart(int32_t resumeNumber) const;

    // ---- the tokeniser
    // Reads one token from the current character on; sets the token code, text and value and
    // returns the code.
    int32_t Scan();
    // Makes the byte at the position the current character and scans one token (after a jump).
    void ScanFrom(const char* position);
    int32_t token() const { return token_; }
    void SetToken(int32_t code) { token_ = code; }  // a waiting statement's continuation code
    const char* tokenText() const { return tokenText_.data(); }
    double tokenValue() const { return tokenValue_; }
    // The byte after the current character.
    const char* ReadPosition() const { return readPtr_; }

    // ---- symbols
    // Home slot of a name (0 .. 8499): h = h * 137 + signed byte over the name from its last
    // byte to its first, wrapping at 32 bits; the slot is |h| mod 8500.
    static int32_t HashName(std::string_view name);
    // The entry of a name (exact bytes, case matters) by mode; see kFind, kFindOrCreate,
    // kDefine. Mode kFind gives null for a missing name (after the report). When the table is
    // full a new name gets a scratch entry that belongs to no chain and is never saved.
    ScriptSymbol* FindSymbol(std::string_view name, int mode);
    // The entry of the name, or null; never creates, never reports.
    ScriptSymbol* LookUpSymbol(std::string_view name) const;
    // The same in another table (a slot's, before it is taken over).
    static const ScriptSymbol* LookUpSymbolIn(const CScriptSymbolTable& table, std::string_view name);
    // Finds or creates the name exactly as passed and stores the value.
    void SetVariable(std::string_view name, double value);
    // Upper-cases the name (single-byte letters only), finds or creates it, returns its value.
    double GetVariable(std::string_view name);
    // Enters every keyword with the mode (kDefine in a new table, kFindOrCreate after a load,
    // which also gives corrupted keyword entries their codes again).
    void RegisterKeywords(int mode);
    // After a load has brought a game record with the slot's table: the free index becomes 8499
    // minus the number of used entries (overflow entries are then sought from there down) and
    // every keyword gets its code again (mode kFindOrCreate).
    void AdoptLoadedSymbols();
    // Whether a table read from a slot can hold the names the scenario's pre-scan reserved at
    // the start (keywords, labels, macros, variables, the global flags): each one is in it (a
    // variable with the variable code), or a free entry a new name can take is left for it (for
    // a variable, one that reads as a variable). A table that cannot (an emptied one) would stop
    // the script at its first new name.
    bool CanHoldReservedNames(const CScriptSymbolTable& table) const;
    // Index of an entry in the current table, -1 for the scratch entry or null; and back (null
    // outside 0 .. 8499).
    int32_t IndexOfSymbol(const ScriptSymbol* symbol) const;
    ScriptSymbol* SymbolAt(int32_t index) const;
    CScriptSymbolTable& Symbols() const;

    // ---- expressions
    // Evaluates one expression from the current token and returns it (also left in the token
    // value); the first token after it stays current. Comparisons, AND, OR and NOT give 1 or 0;
    // a lone value keeps its own. An error is reported and the expression finishes with the
    // values it has (a bad primary is 0 and its token is not consumed). Nesting deeper than
    // kMaxEvalDepth is reported once and the whole expression gives 0.
    double EvalExpression();
    double EvalRelation();
    double EvalSum();
    double EvalTerm();
    double EvalUnary();
    double EvalPrimary();
    // With a variable token current: reads the name and, when "(" follows, the index list
    // (each index an expression truncated to an integer), and returns the entry of the variable
    // or of the element "NAME(i,j)" (created when new); its value is left in the token value and
    // the token after the name or ")" is current.
    ScriptSymbol* ParseArrayName();

    // ---- errors
    // Shows "ERROR : <file>(<line>行目)\n[<message>]\n<source text>.\n" in the fatal-error box
    // and clears the run flag for good: no later statement runs in this run of the engine. The
    // file is the scenario file that holds the line (as on disk) and the line is counted in that
    // file as an editor counts it; the source text is the statement's line up to the current
    // character.
    void ReportError(const char* message);
    bool IsRunFlagSet() const { return runFlag_ != 0; }

    // ---- flags the frame loop and the screens read and write
    uint8_t scriptRunning = 1;  // cleared by PLAYEND and while the shooting world plays
    uint8_t autoMode = 0;
    uint8_t skipMode = 0;
    uint8_t alreadyRead = 1;    // the statement now starting lies in text read before
    uint8_t sceneReplay = 0;    // a scene replay runs
    uint8_t keepWindow = 0;     // the message window stays open across the shooting stage
    uint8_t storySequence = 0;  // a story sequence plays (the screens hide their menus)
    uint8_t closeWindowOnCg = 1;
    uint8_t closeWindowOnBg = 1;
    int32_t autoCounter = 0;
    int32_t waitCounter = 0;

    // ---- the windows the constructor creates, and the script's layers and widgets
    AdvScreenRef<IBacklogWindow> backlogWindow;
    AdvScreenRef<IAdvTextWindow> textWindow;
    AdvScreenRef<IAdvMenuBar> topMenu;
    AdvScreenRef<IAdvMenuBar> bottomMenu;
    AdvScreenRef<IAdvEffectController> effectController;
    std::array<AdvScreenRef<IAdvLayer>, kLayerSlots> layers{};
    std::array<TaskHandle, kWidgetSlots> widgets{};
    AdvScreenRef<IAdvSelect> choiceMenu;
    TaskHandle buttonControl;
    // The group of the BUTTON statement waiting, whose wait a cancel press (X, Escape, pad button
    // 2, a right click) answers with -1 as it would a button: the screens it stands on are left
    // by it. Other choices take no cancel.
    TaskHandle cancelAnswersButton;

    // ---- tables the layout gives (filled by the layout loader)
    // The adventure screens' sounds in order: system over, click (the decide sound), cancel;
    // button over, click, cancel; choice open, close, over, click, cancel; dialog open, close,
    // click, over, cancel.
    static constexpr int kSystemSoundCount = 16;
    std::array<CSystemSound, kSystemSoundCount> systemSounds;
    CSystemSound& GetDecideSound() { return systemSounds[1]; }
    std::string fontFile;  // registered at start-up, unregistered by the destructor
    // The game's font (vestrigal.ttf beside the definition) and the two faces of the settings.
    static constexpr const char* kGameFontFace = "Rounded-X Mgen+ 2c medium";
    static constexpr const char* kGothicFace = "ＭＳ ゴシック";
    static constexpr const char* kMinchoFace = "ＭＳ 明朝";
    std::string lastVoice;
    std::string GetLastVoiceName() const { return lastVoice; }
    std::array<CMedalDefinition, 100> medals{};
    int32_t medalCaptionSize = 0;  // the popup's caption size from the layout; 0: the popup's own
    std::array<SpeakerEntry, 128> speakers{};
    int32_t speakerCount = 0;
    uint32_t defaultNameColor = 0xFFFFFF;  // the page colour of speakers without an entry
    std::string nameMark;                  // its first two bytes open a name line
    std::vector<AdvReplacePair> replacePairs;
    // The choice layout (`select`): the choice commands lay their bars, labels and menus out by it.
    AdvChoiceLayout choiceLayout;
    // The gauge base (`dvs`/`base`): where the gauge of two heroines is made, by command or at a load.
    AdvGaugeBase gaugeBase;

    // Empties the layer slots and marks the game record's layer records free, clears the skip,
    // auto and scene-replay flags, the auto counter and the resume position, stores the choice
    // layout's top position in the record and deletes the choice buttons, the choice menu and
    // the click map.
    void ResetRunState();
    // Where a waiting message or choice statement starts (null: none). The statement holds the
    // read pointer as it starts and clears it when its wait ends; a save made meanwhile stores that
    // statement's line (a message paragraph: its first line), so a load shows it again whole.
    const char* resumePosition() const { return resumePos_; }
    void HoldResumePosition() { resumePos_ = readPtr_; }
    void ClearResumePosition() { resumePos_ = nullptr; }
    // The variable a waiting choice writes into (an index into the table; -1: none).
    int32_t resultVariable = -1;

    // ---- the read-text bitmap file and the global flags
    // Writes the bitmap to the user folder's "vestrigal.mfl" (temp file and rename); false when
    // the write failed (the previous file then stays).
    bool WriteReadTextFile() const;
    // The system save record's 256 bytes are the one home of the global flags: the story's
    // variables GLOBAL(n) are its copy, the stage scripts and the engine write the bytes
    // themselves. LoadGlobalFlags: GLOBAL(n) := byte n (signed), and the values are noted.
    // StoreGlobalFlags: each flag the story changed since they were noted goes to its byte (the
    // low 8 bits of the truncated value); a flag it left alone keeps the byte, whoever wrote it
    // since, and so does a flag without its entry. Nothing is stored while a shooting episode
    // runs, nor from a table a slot brought in since (its flags are the slot's, not the
    // story's). Nothing without a system save record. The scenario's start, a restart and a
    // load read them; a save, a load, a restart and the engine's end write them.
    void LoadGlobalFlags();
    void StoreGlobalFlags();
    // Where the story and a shooting episode hand over (the stage starts, the stage ends, a
    // story label runs from a stage and ends): what the story changed goes to the bytes, episode
    // or not, then the story reads every flag back.
    void ExchangeGlobalFlags();
    // The stores' common part, episode or not.
    void StoreChangedGlobalFlags();
    // Enters GLOBAL(0) .. GLOBAL(255) in the table (value 0 when new): a load does it before the
    // pre-scan, the scenario's start before the script runs, so a table that fills later still
    // holds every global flag.
    void ReserveGlobalFlags();

    // ---- the stage, saves, the restart and the scene replay (stage.cpp, save_load.cpp)
    // Removes everything the script put up: layers, widgets, the choice menu and button group,
    // image layers and filters, the run state, every sound (the remembered ones forgotten), the
    // message window's page, the record's page texts, screen colour and button records; both menu
    // bars enabled with their save and load buttons. A load passes the incoming record: a looping
    // sound it remembers under the name that plays now goes on.
    void ClearStage(const CGameData* incoming = nullptr);
    // Layers 1 .. 127 fade out over 60 frames and delete themselves; their slots and records are
    // emptied. Layer 0 stays.
    void ReleaseAllLayers();
    // Jumps to "name:" (a missing label is reported by the lookup). GosubLabel upper-cases the
    // name and pushes the line after the one the interpreter stands on, so RETURN comes back
    // behind a waiting message. Both return true.
    bool GotoLabel(const std::string& name);
    bool GosubLabel(const std::string& name);
    // Where the interpreter reads (the current token included) and its subroutine depth. A story
    // sequence of the shooting game runs a label of the scenario and then puts the reading back
    // where it was, so the statement that started the stage goes on waiting for its end.
    struct ReadingMark {
        size_t offset = 0;  // of the read pointer in the text
        char current = 0, next = 0;
        int32_t token = tok::kEnd;
        std::string tokenText;
        double tokenValue = 0.0;
        int32_t depth = 0;
        int32_t resultVariable = -1;
    };
    ReadingMark MarkReading() const;
    // Nothing when the mark lies outside the text (another scenario was loaded since).
    void ReturnToMark(const ReadingMark& mark);
    // Life bars of widget slots 0 .. 15 (another number, or an empty slot, does nothing).
    ILifeBar* LifeBarAt(int32_t n) const;
    void CreateLifeBar(int32_t n, const std::string& caption);  // deletes the old bar first
    void LoadLifeBar(int32_t n, const std::string& caption);
    void OpenLifeBar(int32_t n);   // hidden or closing: opens
    void CloseLifeBar(int32_t n);  // shown and not closing: closes over 10 frames
    void SetLifeBarMax(int32_t n, int32_t v);
    void SetLifeBarLevel(int32_t n, int32_t v);
    void SetLifeBarValue(int32_t n, int32_t v);
    void SetLifeBarValueDirect(int32_t n, int32_t v);
    void SetLifeBarAuto(int32_t n, int32_t v);  // to v clamped to 0 .. maximum, animated
    void AddLifeBar(int32_t n, int32_t v);      // v < 0 subtracts
    void SetLifeBarLevelMode(int32_t n, int32_t v);
    void SetLifeBarSoundMode(int32_t n, int32_t v);
    void SetLifeBarPosition(int32_t n, int32_t x, int32_t y);
    // The options screen: the message window's font face, applied at once; a voice played at
    // its character's volume.
    // The message window's face: "ＭＳ 明朝" stays itself; "ＭＳ ゴシック" is the game's own font when
    // its file registered (the face the story starts in), so the setting switches between the two
    // faces the player sees.
    void SetMessageFont(const std::string& face);
    // The face the message window uses for a font setting (0 the game's font, or "ＭＳ ゴシック"
    // without its file; else "ＭＳ 明朝").
    std::string MessageFontFace(int fontType) const;
    void PlayVoiceSample(const std::string& voice);

    // Writes the read-text file, the global flags with the system save, the position and the
    // slot; false when any of these writes failed (a failed slot write keeps the previous slot).
    bool SaveToSlot(int slot);
    // Reads the slot into a record of its own; a slot that cannot be read (its symbol table
    // damaged beyond a few repairs included) is refused with a message and nothing changes
    // (false). Every file name the slot holds is checked first: a record whose name leaves the
    // data folder is left out (told once). Otherwise: fade out, system save, stage cleared, the
    // slot's record taken over, the position, layers, sounds and widgets rebuilt, GLOBAL(0..255)
    // from the system save, fade in, menu bars enabled.
    bool LoadFromSlot(int slot);
    // Writes the position (as scenario file and line in it), the gauge and meter flags and the
    // used layers into the game record; RestorePosition pre-scans again and continues at the
    // stored line (false, staying put, when the stored file is not one of this scenario's).
    void StorePosition();
    bool RestorePosition();
    // Where the places a record holds (its reading place and the return points of its open
    // GOSUB, FOR and macro levels) stand in this scenario, by the anchors StorePosition wrote
    // beside them (place_record.h): kFound with them all; kNoAnchors when the record lacks an
    // anchor for one (a slot written before saves kept them); else the first place whose label
    // is gone or whose lines up to it changed.
    struct SavedPlaces {
        enum Outcome { kNoAnchors, kFound, kChanged, kLabelGone };
        Outcome outcome = kNoAnchors;
        std::string label;  // kChanged, kLabelGone: the place's label (empty: before the first)
        int32_t reading = 0;
        struct ReturnPoint {
            int which;  // 0 GOSUB, 1 FOR, 2 macro
            int32_t depth;
            int32_t resume;
        };
        std::vector<ReturnPoint> returns;
    };
    SavedPlaces FindSavedPlaces(const CGameData& record) const;
    // Puts the places found into the current record and continues at the reading place.
    void TakeSavedPlaces(const SavedPlaces& places);
    // Continues at the label (empty: the text start) behind a fade to black and a stage clearing,
    // with the stack depths at 0 and every variable kept; the read-text file and the global
    // flags are written first and read back after.
    void RestartAtLabel(std::string_view label);
    // Plays the scene from the scene table behind a fade; the save and load buttons of the menu
    // bars are off meanwhile. A scene not in the table is reported and the screen fades back in
    // (false). Leaving continues at the return point (a resume number: the line value of the
    // calling statement + 2 resumes on the line after it) with the menu bars disabled.
    bool EnterSceneReplay(int32_t returnPoint, const std::string& scene);
    void LeaveSceneReplay();
    int32_t sceneReturnPoint = 0;
    // 60 draw-only frames towards black (no statement runs meanwhile).
    void RunFadeOutLoop();

    // ---- music, sounds and voices (cmd_sound.cpp)
    static constexpr int kVoiceCharacters = 20;
    std::array<VoiceCharacter, kVoiceCharacters> voiceCharacters{};
    // The volume factor of a voice file: the first voice character whose keyword occurs in the
    // lower-cased file name gives (its volume / 100) x (the player's setting for it / 100); 1.0
    // when none does.
    float GetVoiceVolume(const std::string& path) const;
    // The music, the background sound effects and the background voice are remembered in the
    // game record as they start (a stop forgets them), so that RestoreSounds can start them again
    // after a load. The music's name is lower-cased; the forced flag changes nothing. A background
    // sound effect already remembered under the same name is not started again.
    void PlayBgmRemembered(uint8_t loop, int32_t loopPosition, bool forced, const std::string& name);
    void StopBgm();     // at once, the music player's name emptied
    void FadeOutBgm();  // the current channel fades out
    void PlayBgseRemembered(uint8_t flag, const std::string& name);
    void StopBgse();
    void PlayBghseRemembered(uint8_t flag, const std::string& name);
    void StopBghse();
    void PlayBackgroundVoiceRemembered(float volume, uint8_t flag, const std::string& name);
    void StopBackgroundVoiceRemembered();
    // Starts every remembered sound again from the game record (the music with its loop, the
    // background sounds with their flags, the background voice at its character's volume); one
    // still sounding under its remembered name goes on where it is.
    void RestoreSounds();

    // Statements run by the step since the engine was made (for the benchmark).
    uint64_t statementsRun() const { return statementsRun_; }

    // ---- command routines (one family per file; the table in command_table.cpp)
    StepResult CmdDefault();   // scan the next token and finish
    StepResult CmdNotBuilt();  // a keyword whose command this engine does not run yet
    StepResult CmdAssign();
    StepResult CmdIf();
    StepResult CmdLabel();
    StepResult CmdGoto();
    StepResult CmdGosub();
    StepResult CmdReturn();
    StepResult CmdFor();
    StepResult CmdNext();
    StepResult CmdMacro();
    StepResult CmdMacroCall();
    StepResult CmdEndMacro();
    StepResult CmdEnd();
    StepResult CmdQuit();
    StepResult CmdReset();
    StepResult CmdPlayEnd();
    StepResult CmdRand();
    StepResult CmdWait();
    StepResult CmdWaitMs();
    StepResult CmdKWait();
    StepResult CmdKWaitMs();
    StepResult CmdKeyWait();
    StepResult CmdWaitBgm();
    StepResult ContWaitFrames();
    StepResult ContWaitKeyFrames();
    StepResult CmdDebugVariable();
    StepResult CmdMessage();
    StepResult ContWaitMessage();
    StepResult CmdWindowOpen();
    StepResult CmdWindowClose();
    StepResult CmdSetReplaceText();
    StepResult CmdRemoveReplaceText();
    StepResult CmdFace();
    StepResult CmdNText();
    StepResult CmdClearNText();
    StepResult CmdMouseCursorSet();
    StepResult CmdMouseCursorReset();
    StepResult CmdAdvMenuOn();
    StepResult CmdAdvMenuOff();

    // ---- layer, picture and character commands (cmd_picture.cpp, cmd_layer.cpp,
    // cmd_layer_character.cpp), screen effects (cmd_screen.cpp), the shooting stage (cmd_shooting.cpp)
    StepResult CmdCg();
    StepResult CmdCgFast();
    StepResult CmdBg();
    StepResult CmdBgFast();
    StepResult ContWaitPicture();
    StepResult CmdPictureSetting();
    StepResult CmdEffect();
    StepResult CmdMovie();
    StepResult ContWaitMovie();
    StepResult CmdChara();
    StepResult CmdCharaOff();
    StepResult CmdCharaText();
    StepResult CmdCharaSize();
    StepResult CmdLayerLoad();
    StepResult CmdLayerRelease();
    StepResult CmdLayerFade();
    StepResult CmdLayerTrack();
    StepResult CmdLayerScale();
    StepResult CmdLayerPass();
    StepResult CmdLayerMovePath();
    StepResult CmdLayerValue();
    StepResult CmdLayerName();
    StepResult CmdLayerEffect();
    StepResult CmdLayerPaste();
    StepResult CmdCharacterLoad();
    StepResult CmdCharacterPaste();
    StepResult CmdCharacterParts();
    StepResult CmdCharacterFadeOut();
    StepResult CmdCharacterValue();
    StepResult CmdCharacterTrack();
    StepResult CmdScreenFade();
    StepResult CmdScreenTimedFade();
    StepResult CmdScreenVibration();
    StepResult CmdScreenColor();
    StepResult CmdScreenFilter();
    StepResult CmdScreenFilterRemove();
    StepResult CmdTransition();
    StepResult CmdShootingStage();
    StepResult ContWaitShooting();
    StepResult CmdBgm();
    StepResult CmdBgmOnce();
    StepResult CmdSe();
    StepResult CmdLoopSe();
    StepResult CmdBgse();
    StepResult CmdHse();
    StepResult CmdBghse();
    StepResult CmdVoice();
    StepResult CmdBackgroundVoice();
    StepResult CmdVoiceTable();

    // ---- choices and buttons, the icon picker and the click map (cmd_choice.cpp)
    StepResult CmdButtonRecord();
    StepResult CmdAddSelect();
    StepResult CmdSelect();
    StepResult CmdButtonSelect();
    StepResult CmdGSelect();
    StepResult CmdButtonGroup();
    StepResult CmdGBaseSelect();
    StepResult CmdGetButtonRealtime();
    StepResult CmdSelectIcon();
    StepResult CmdSelectMouseClick();
    StepResult ContWaitSelect();
    StepResult ContWaitGSelect();
    StepResult ContWaitGBaseSelect();
    StepResult ContWaitMouseClick();
    // Builds the button group from the 25 button records: the group open before is closed,
    // buttons on one spot are pushed apart (a text choice one step, two pictures 88 pixels each
    // way), text choices get the layout's bars with their text as the label, picture buttons their
    // pictures; the group at priority 3160; then the autosave at a choice and the selection
    // offsets back at the layout's first-choice place.
    void BuildChoiceButtons();
    // The autosave at a choice: with the AUTOSAVE setting on, the top menu bar switched on and no
    // scene replay, the screen becomes the thumbnail and the game is saved into the AUTOSAVENO
    // slot (true). Otherwise nothing is saved (false).
    bool AutoSave();
    bool AutoSaveAllowed() const;
    // The open button group (null: none).
    CSpriteButtonCtrl* ButtonGroup() const;
    // Deletes the open group and makes a new one with three of the engine's screen sounds.
    CSpriteButtonCtrl* NewButtonGroup(size_t over, size_t click, size_t cancel);
    void BeginChoice(ScriptSymbol* variable);
    void StoreChoiceResult(int32_t value);
    // The icon picker of widget slot 19 (made when missing with `create`).
    IIconSelect* IconPicker(bool create);
    // The click map (widget slot 20; no task, owned here) and the token after SELECT_MOUSECLICK.
    std::unique_ptr<IClickMap> clickMap;
    int32_t clickSavedToken_ = tok::kEnd;
    std::string clickSavedText_;
    double clickSavedValue_ = 0.0;

    // ---- the calendar card, life bars, the gauge and the meter (cmd_widget.cpp)
    StepResult CmdCalendar();
    StepResult CmdLifeBar();
    StepResult CmdGauge();
    StepResult CmdMeter();
    IAdvCalendar* Calendar() const;
    IAdvGauge* Gauge() const;
    IAdvMeter* Meter(bool create);

    // ---- system screens, galleries, scenes, medals, the staff roll (cmd_system.cpp)
    StepResult CmdOpenSystemScreen();
    StepResult CmdLaidOutScreen();
    StepResult CmdGalleryData();
    StepResult CmdSceneData();
    StepResult CmdSceneMark();
    StepResult CmdSceneTitle();
    StepResult CmdGetSceneReplay();
    StepResult CmdSceneEnd();
    StepResult CmdLoadSlotSystem();
    StepResult CmdMedal();
    StepResult CmdStaffRoll();
    StepResult CmdGetUserConfig();
    StepResult CmdWww();
    StepResult CmdDebugKamisama();
    // The laid-out gallery, scene menu and medal screen (one each), and the staff roll.
    AdvScreenRef<IClosableScreen> galleryScreen;
    AdvScreenRef<IClosableScreen> sceneScreen;
    AdvScreenRef<IClosableScreen> medalScreen;
    TaskHandle staffRoll;
    int32_t galleryCounter = 0;  // the entry ADDGALLERYDATA fills next (RESETSCENEDATA resets it too)
    int32_t medalCounter = 0;
    // Scans one argument: the variable (or array element) it names, or null when it is no name.
    ScriptSymbol* ReadVariableArgument();
    // Reads a list of names separated by ","; it goes on over a line end after a "," and on a
    // following line that begins with ",". Ends with the token after the last name current.
    void ReadNameList(const std::function<void(const std::string&)>& take);

    // ---- money, the shop and items, the date, the month calendar, the schedule (cmd_record.cpp)
    StepResult CmdMoney();
    StepResult CmdShop();
    StepResult ContWaitShop();
    StepResult CmdItem();
    StepResult CmdDate();
    StepResult CmdMonthCalendar();
    StepResult CmdSchedule();
    StepResult ContWaitSchedule();
    // Widgets the commands create outside the widget slots.
    TaskHandle moneyDisplay;
    TaskHandle miniMoneyDisplay;
    TaskHandle dateDisplay;
    // Every month calendar CALENDAR_OPEN made (one still on screen may have left the slot).
    std::vector<TaskHandle> monthCalendars;
    // Deletes every month calendar the engine made and empties their slot (clearing the stage).
    void DeleteMonthCalendars();
    // The date display (made when missing with `create`; null without one).
    IDateDisplay* DateDisplay(bool create);
    // "_YEAR", "_MONTH", "_DAY", "_WEEK" := the game record's date.
    void StoreDateVariables();

    // The layer in slot n (null: empty slot or n outside 0 .. 127).
    IAdvLayer* LayerAt(int32_t n) const;
    // A layer number of the script: outside 0 .. 127 it is reported ("レイヤ総数を超えています"),
    // which stops the script, and false is returned.
    bool CheckLayerNumber(int32_t n);
    // Marks record n used with the file, registers the picture as seen, creates a layer from the
    // file in slot n (priority 3000 + n) with the engine's right-half alpha switch. A layer still
    // in the slot is deleted first. False when no layer could be made.
    bool CreateLayer(int32_t n, const std::string& file);
    // An empty layer in slot n that loads the animated character (its record untouched).
    bool CreateCharacterLayer(int32_t n, const std::string& file);
    // Deletes the layer in slot n at once and empties the slot (the record stays).
    void DeleteLayer(int32_t n);
    // Empties slot n (a fading layer finishes and deletes itself) and clears record n.
    void ForgetLayer(int32_t n);
    // Draws the layer over a new one in the same slot: priority + 0.1.
    void RaiseLayer(int32_t n);
    // Closes the message window with clearing (before pictures and movies).
    void CloseMessageWindow();
    // Scans and evaluates one argument narrowed to a float.
    float ReadFloatArgument();
    // Replaces the current screen transition by a new one (a capture of the screen as it is).
    void StartTransition(int frames, int borderWidth, bool keep, const std::string& rule);

    int32_t cgLayerNumber = 0;  // the slots the last CG and BG used (MOVIE uses the CG slot)
    int32_t bgLayerNumber = 0;
    uint8_t movieRightHalfAlpha = 0;  // CHARA sets it, CG clears it; every layer load takes it
    TaskHandle transition;            // the current screen transition

    // ---- helpers the command routines share
    // The tokeniser stands at the end of the text (token 0 with the zero byte current).
    bool AtTextEnd() const { return token_ == tok::kEnd && current_ == '\0'; }
    // The subroutine (0), loop (1) and macro (2) depth counters of the game record.
    int32_t StackDepth(int which) const;
    void SetStackDepth(int which, int32_t depth);
    // Scans and evaluates one argument expression, truncated to an integer.
    int32_t ReadIntArgument();
    // The current token must be ","; otherwise "','がありません" is reported. True when it was.
    bool ExpectComma();
    // Steps onto the next argument: the token before it must be the statement's word or ",". A
    // token left after the last argument read ("LAYERMOVE 1 30, ...") means a comma is missing:
    // "','がありません" is reported (once a statement) and the token is taken as the argument.
    void StepToArgument();
    // The statement's arguments end here: the current token must end the line (or the text, or
    // close a block). Anything else, an argument too many or one after a missing comma, is
    // reported (kStrayArgument) and false returned. Statements that wait call it before they put
    // their continuation code in place of the token, which would drop what stood there.
    bool ExpectArgumentsEnd();
    static constexpr const char* kStrayArgument =
        "命令の引数として読めないものがあります（','が抜けているか、引数が多すぎます）";
    // Scans one argument into `text`, which must be a string: otherwise `missing` is reported.
    // True when it was a string.
    bool ReadStringArgument(const char* missing, std::string& text);
    // Takes the current token's text and, after a ",", the next token's as `second` (left as it was
    // without); the token after them is current. True when the second was given.
    bool TakeTextPair(std::string& first, std::string& second);
    // The line value of the current line (the line of the byte before the read pointer).
    int32_t CurrentLineValue() const { return GetLineNumber(readPtr_ - 1); }
    // Continues at the start of the line a resume number stands for.
    void JumpToLine(int32_t resumeNumber) { ScanFrom(GetLineStart(resumeNumber)); }
    // The hidden stack entry "<prefix><depth>" (created when new).
    ScriptSymbol* StackEntry(const char* prefix, int32_t depth);
    // GOSUB and "@" push a return point (the line after the statement); RETURN and ENDMACRO pop
    // it and jump there (the message when no level is open).
    void PushReturnPoint(int which, const char* prefix);
    StepResult PopReturnPoint(int which, const char* prefix, const char* noFrame);
    // With a name token current: jumps to the label "NAME:" (false after the lookup's report).
    bool JumpToLabelToken();
    // The line of the joined text as an editor shows it: the line within the scenario file that
    // holds it, with that file's path as on disk ("" and the joined line without file records).
    int32_t LocateLine(int32_t joinedLine, std::string& file) const;

private:
    bool RunStep();
    // "file(n行目)" of the statement that runs (context: the engine), for the boxes it raises.
    static std::string RunningStatementPlace(const void* engine);
    void ReportLongPage();
    bool SkipModeOrKey();
    void SubstituteVariables(std::string& work);
    std::string ReplaceArgument();
    void MarkReadText();
    // The line a save stores (a load resumes at the start of the line before it) and, in `own`,
    // the line of the statement it stands for.
    int32_t StoredLine(int32_t& own) const;
    void RestoreLayers();
    void RestoreRecordWidgets();
    void RestoreSlotWidgets();
    void Advance() {
        current_ = *readPtr_;
        ++readPtr_;
        next_ = *readPtr_;
    }
    void ScanName();
    void ScanNumber();
    void ScanString();
    void ScanMessage();
    void StepOverLineEnd();

    std::vector<char> text_;  // the joined text and its zero padding
    uint32_t textLength_ = 0;
    std::vector<uint32_t> lineFeeds_;  // offsets of the text's line feeds, ascending

    const char* readPtr_ = nullptr;
    char current_ = 0;
    char next_ = 0;
    int32_t token_ = tok::kEnd;
    std::array<char, kTokenTextSize> tokenText_{};
    double tokenValue_ = 0.0;

    ScriptSymbol scratch_{};  // handed out when the table is full
    // The global flags as the story last read or stored them, and the table they were read
    // into (the record and its count of replaced tables).
    std::array<int8_t, 256> notedFlags_{};
    bool flagsNoted_ = false;
    const CGameData* notedRecord_ = nullptr;
    uint32_t notedTable_ = 0;
    bool overflowReported_ = false;  // a full table is reported once (until a load brings another)
    ScriptSymbol* WalkChain(std::string_view name, int32_t& last) const;
    // The names in the table once the scenario's pre-scan and the global flags have entered
    // theirs; `true` for a plain variable (a name the tokeniser reads as one).
    std::vector<std::pair<std::string, bool>> reservedNames_;
    void NoteReservedNames();
    uint8_t runFlag_ = 1;

    int evalDepth_ = 0;
    bool evalAbandoned_ = false;

    const char* resumePos_ = nullptr;
    // The first byte of the last message paragraph scanned, and the read pointer after it.
    const char* paragraphStart_ = nullptr;
    const char* paragraphEnd_ = nullptr;
    const char* lastMarked_ = nullptr;
    uint64_t statementsRun_ = 0;
    int32_t runawayLine_ = -1;  // the line of the runaway log line (-1: none yet)
    // Where the last statement dispatched started, and whether it was one that acts (not the
    // default branch): a number, text or sign after such a statement on its own line is an
    // argument it could not read. Elsewhere (a line of its own, after a keyword with no action)
    // it is stepped over as before.
    const char* statementStart_ = nullptr;
    bool afterStatement_ = false;
    // Where the statement that runs now started (the read pointer after its first token).
    const char* runningStatement_ = nullptr;

    // The token a CG or BG wait puts back when it ends.
    int32_t savedToken_ = tok::kEnd;
    std::string savedTokenText_;
    double savedTokenValue_ = 0.0;
    StepResult PictureCommand(bool eventPicture, bool setCounter);
    StepResult BgmCommand(bool loop);
    StepResult SingleSoundCommand(bool loop, bool hSound);
    // A sound the statement named that did not load: a box with the scenario's file and line, the
    // file and why (the game goes on without it).
    void TellUnplayableHere(const char* statement, const std::string& name, const CSound& sound) const;
    void ReadPlacement(IAdvLayer* layer, bool withAngle);
    void ArrangeCharacters(int32_t handled);
    IAdvLayerCharacter* CharacterAt(int32_t n) const;

    // The layout's extra-character pictures, which the text renderer draws inline.
    struct GaijiPictures : IGaijiTable {
        CSurface* GetGaiji(int number) override;
        std::array<std::unique_ptr<CSurface>, SystemLayout::kGaijiSlots> slots;
    };
    GaijiPictures gaiji_;

    std::vector<ScenarioFileRecord> fileRecords_;
    std::vector<LabelMark> labelMarks_;
    PlaceFinder Places() const {
        return PlaceFinder(std::string_view(text_.data(), textLength_), lineFeeds_, labelMarks_);
    }
    std::vector<SceneRecord> scenes_ = std::vector<SceneRecord>(kSceneCount);
    bool strayLabelReported_ = false;
    std::set<ptrdiff_t> longPagesTold_;  // pages cut at the token text's size, by offset, told once
};

// The text without markup: every "<" up to and including the next ">" left out; at most 4095
// bytes.
std::string StripTextTags(std::string_view text);

// Fills the frame loop's engine seam so that CMain::Run creates this engine.
void RegisterAdvScriptEngine();
