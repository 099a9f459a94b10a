// System services: life cycle, options, clock, message boxes, folders, processes, memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

#if defined(__GNUC__)
#define VG_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define VG_PRINTF_LIKE(fmt, args)
#endif

namespace plat {

// Options read from the environment at program start and again at Init (VG_HEADLESS, VG_MAX_FRAMES,
// VG_DUMP_FRAMES, VG_DUMP_DIR, VG_INPUT, VG_MSGBOX_ANSWER, VG_MONITORS, VG_AUDIO_DUMP, VG_FONT_MAP,
// VG_START_LABEL). Unit
// tests may fill it directly before Init.
struct PlatformOptions {
    bool headless = false;
    int maxFrames = 0;            // 0: unlimited
    std::vector<int> dumpFrames;  // present counts at which the main surface is dumped
    std::string dumpDir;
    std::string presentLog;   // file that gets a line with the time of every present
    std::string inputScript;  // path of the scripted-input file
    MsgResult msgboxAnswer = MsgResult::No;
    std::vector<Rect> monitors;  // headless monitors; default one 1920x1080 at 0,0
    std::string audioDump;
    std::string fontMap;
    SjisString startLabel;  // the scenario label the game starts at; empty: the scenario's first line
};
extern PlatformOptions Options;

// Fills Options from the environment. Called by Init; tests may call it after setenv.
void LoadOptionsFromEnvironment();
// Why no window can be opened: "" for a headless run, or when an X or Wayland display is named
// (DISPLAY, WAYLAND_DISPLAY) or SDL's video driver is chosen by hand (SDL_VIDEODRIVER); else one
// line for the player naming DISPLAY and the headless switch. Without it SDL would fall back to
// its off-screen video and the game would run unseen.
std::string NoDisplayReason();

// Starts the display's whole set-up on a thread of its own (nothing for a headless run): the
// monitors read from the X server where that can be done without SDL (see
// platform/display/x11_monitors.h), loading SDL, its video and events, then, once Init asks for it
// with the settings of that moment, the hidden window with its renderer, a first present and the
// game pads. The start's other work runs alongside. Init then returns once the monitors are known:
// at once when they were read before SDL, else once the window exists (or reports as ever that it
// cannot be made). Until the join the window is virtual on this thread (window calls are kept,
// presents are handed to the set-up to show) and no SDL call runs here. The join, at the first
// thing that needs SDL (any SDL call, a switch to full screen, whose answer is SDL's; or the first
// event pump or present once the set-up is over), makes the window this thread's with everything
// set meanwhile, and starts the sound device. A failure of SDL or of the window found after Init
// returned is reported at the join (on stderr, as Init's own) and ends the game as a closed window
// would: PumpEvents is false from then on and DisplayFailed true.
// The calling thread is first kept in the "C" locale of its own (KeepThreadInCLocale): SDL's video
// start switches the process's locale to the environment's while it opens the input method. Xlib's
// cache of the locale's Compose table is pointed at the user's cache folder (XCOMPOSECACHE, unless
// set): an environment variable, so this runs before the start makes any other thread.
void PrepareDisplay();
// Gives the calling thread a "C" locale of its own, so that a change of the process's locale made
// by a library on another thread (SDL sets the player's locale while it opens X's input method)
// cannot change how this thread reads or writes numbers (Lua's tonumber and string.format, printf)
// while it runs.
void KeepThreadInCLocale();
// Returns 0 on success, -1 on failure. Headless initialisation never fails. Without
// PrepareDisplay a window is set up and joined here, all before Init returns.
int Init();
void Shutdown();
bool IsInitialised();
// The window's set-up failed after Init had returned (see PrepareDisplay): the program should end
// with a failure status, as for a failed Init.
bool DisplayFailed();

// Kit settings made before Init.
void SetLogEnabled(bool on);
bool IsLogEnabled();

// Monotonic millisecond clock; wraps at 2^32. Virtual in headless mode (starts at 1000 and
// advances only through SleepMs).
uint32_t Ticks();
void SleepMs(uint32_t ms);
// Called at the end of every SleepMs with the milliseconds Ticks() advanced since the previous
// call (or since the hook was set), so pull-mode audio can follow the clock. Empty: none.
void SetClockAdvanceHook(std::function<void(uint32_t elapsedMs)> hook);

struct LocalTimeValue {
    int year, month, day, hour, minute, second;
};
// Local time; fixed at 2000-01-01 00:00:00 in headless mode.
LocalTimeValue LocalTime();

// Uniform integer in 0..max inclusive from the platform's own MT19937 (fixed seed headless).
int KitRandom(int max);

// Modal message box. Text and caption are Shift-JIS (text cut to 1023 bytes). Every box is
// also written to stderr as one UTF-8 line "[msgbox] <caption>: <text>".
MsgResult MessageBox(const SjisString& text, const SjisString& caption, MsgButtons buttons);

// The kit's error log: written to stderr only while the log is enabled.
void ErrorLog(const char* fmt, ...) VG_PRINTF_LIKE(1, 2);
// The on-screen log: stderr, plus the last lines drawn over the presented picture.
void ScreenLog(const SjisString& text);
std::vector<SjisString> ScreenLogLines();

// Folders in the engine's path form: a leading '\', '\' separators, CP932. Like the Windows
// shell folders, the two user folders have no trailing '\' (callers append "\Folder\...");
// they are empty only when no home folder is known.
SjisString GetAppDataDir();    // $XDG_DATA_HOME, else $HOME/.local/share
SjisString GetDocumentsDir();  // XDG_DOCUMENTS_DIR of user-dirs.dirs, else $HOME/Documents
SjisString GetTempDir();       // $TMPDIR, else /tmp; with a trailing '\'
SjisString GetCurrentDir();    // the working folder; with a trailing '\'

// Starts a program without waiting, with workDir as its working folder (none: ours). False when
// it could not be started (missing, not executable).
bool StartProcess(const SjisString& path, const SjisString& workDir);
// Hands a web address to the desktop's opener (xdg-open found on PATH) as its one argument, never
// through a shell, without waiting. Only "http://" and "https://" addresses (scheme in any case)
// without spaces or control characters are taken; anything else is refused (false). A headless
// run records the address instead of opening it (plat::test::OpenedWebAddresses).
bool OpenWebAddress(const SjisString& address);
// Waits for the programs that StartProcess and OpenWebAddress started and that have ended, so
// none is left behind as a zombie; never blocks. The event pump calls it every frame.
void ReapChildProcesses();

// File-system changes at the OS boundary (paths are engine-style, resolved case-insensitively).
bool MakeDir(const SjisString& path);
bool DeleteFile(const SjisString& path);
// Gives a file a new name in place (the folder synced after). Never replaces a file: false when
// `to` exists already, or when the rename failed.
bool RenameFile(const SjisString& from, const SjisString& to);
// Whole-file write through a temporary file, fsync and rename. 0 ok, 1 open failed,
// 2 write failed, 3 close/sync/rename failed. On failure the previous file is untouched.
int WriteWholeFile(const SjisString& path, const void* data, size_t size);
// The temporary file WriteWholeFile writes first, beside its target (both disk paths):
// "<target>.<this process's id>.vgtmp".
std::string TemporaryWritePath(const std::string& diskTarget);
// Removes from the folder (not its subfolders) the temporary files of WriteWholeFile whose
// process no longer runs: writes cut short by a crash or a kill. Nothing else is touched: a file
// whose name is not of that form, one that is no regular file, or one of a process still running
// (another copy of the game saving now) stays. Returns how many were removed.
int RemoveStaleWriteFiles(const SjisString& folder);

// Read-write memory for the engine allocator.
void* ReserveCommit(size_t size);
void Release(void* p, size_t size);
size_t PageSize();
size_t AllocGranularity();  // 64 KiB

}  // namespace plat
