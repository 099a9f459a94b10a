// The display's set-up and life cycle: Init, PrepareDisplay and Shutdown, the window made on a thread
// of its own while the game starts, the frames handed to it before the join, and the join.
#include <png.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/display/display_internal.h"
#include "platform/display/frame_dump.h"
#include "platform/display/x11_monitors.h"
#include "platform/gfx/draw_queue.h"
#include "platform/gfx/gfx_internal.h"
#include "platform/gfx/image.h"
#include "platform/input/input_state.h"
#include "platform/plat_test_display.h"
#include "platform/sys/large_block.h"
#include "platform/sys/sdl_library.h"
#include "platform/sys/sys.h"
#include "platform/sys/sys_internal.h"
#include "platform/text/font.h"
#include "platform/text/text_input.h"
#include "platform/video/movie.h"

namespace plat::display {

namespace {

bool g_optionsPinned = false;
void (*g_shutdownHook)() = nullptr;
std::atomic<bool> g_failWindow{false};  // test hook: the display refuses to make the window

// ---- start-up pieces (interactive) ----

void ApplyIconFile(SDL_Window* window, const std::string& path) {
    if (!window || path.empty()) return;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes;
    in.seekg(0, std::ios::end);
    std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size > 0 && size <= (std::streamoff(4) << 20)) {
        bytes.resize(static_cast<size_t>(size));
        in.seekg(0);
        if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) bytes.clear();
    }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    std::vector<uint32_t> pixels;
    bool ok = !bytes.empty() && png_image_begin_read_from_memory(&img, bytes.data(), bytes.size()) &&
              img.width <= 1024 && img.height <= 1024;
    if (ok) {
        img.format = PNG_FORMAT_BGRA;  // bytes B, G, R, A, as SDL_PIXELFORMAT_BGRA32
        pixels.resize(static_cast<size_t>(img.width) * img.height);
        ok = png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr) != 0;
    }
    png_image_free(&img);
    if (!ok) {
        std::fprintf(stderr, "[display] window icon not used: %s\n", path.c_str());
        return;
    }
    SDL_Surface* s = Sdl().SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), static_cast<int>(img.width), static_cast<int>(img.height), 32,
        static_cast<int>(img.width) * 4, SDL_PIXELFORMAT_BGRA32);
    if (!s) return;
    Sdl().SDL_SetWindowIcon(window, s);
    Sdl().SDL_FreeSurface(s);
}

// The game draws every picture itself and hands the renderer one finished frame to show, so with
// software rendering asked for, SDL's software renderer shows it through a shared-memory image of
// the window. Loading and starting an OpenGL driver for that (hundreds of milliseconds with a
// software GL) was most of a windowed start. Otherwise, or when the software renderer cannot be
// made, the accelerated renderer is tried first and the software one last.
SDL_Renderer* CreateRenderer(SDL_Window* window, const Settings& set) {
    const Uint32 vsync = set.vsync ? Uint32(SDL_RENDERER_PRESENTVSYNC) : 0u;
    // Without this SDL puts an OpenGL texture behind the software renderer's window surface.
    Sdl().SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* r = nullptr;
    if (set.softwareRendering) r = Sdl().SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | vsync);
    if (!r) r = Sdl().SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (!r) r = Sdl().SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | vsync);
    return r;
}

// With the software renderer the game's frame is shown through the window's own frame, which SDL's
// X11 driver keeps in memory shared with the X server (3.7 MB at 1280x720). Its pages were first
// written by the first present, one fault at a time (about 900, 12 ms on a virtual machine, on
// the way to the first picture); here they are made in one call, before any frame comes. A system
// without MADV_POPULATE_WRITE (Linux before 5.14) refuses it and the pages come on first use, as
// before. Only whole pages inside the frame are asked for.
void PopulateWindowFrame(SDL_Window* window, SDL_Renderer* renderer) {
#ifdef MADV_POPULATE_WRITE
    SDL_RendererInfo info;
    if (Sdl().SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE)) return;
    const SDL_Surface* frame = Sdl().SDL_GetWindowSurface(window);
    if (!frame || !frame->pixels || frame->pitch <= 0 || frame->h <= 0) return;
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0) return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(frame->pixels);
    const uintptr_t end = start + static_cast<uintptr_t>(frame->pitch) * static_cast<uintptr_t>(frame->h);
    const uintptr_t first = (start + page - 1) / page * page, last = end / page * page;
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)window;
    (void)renderer;
#endif
}

// Every subsystem the display may start; quitting one that never started does nothing.
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;
// What the window needs before Init may return; the game pads start once it exists.
constexpr Uint32 kVideoSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

// Makes the window's state that of g (the window may still be hidden: it then shows that way),
// changing only what differs from what was applied last: a size set again would make SDL drop
// the window's frame. Full screen is never asked for here after the window was made: SetWindowed
// joins first to ask for it (and the window is made full screen when the start asks for that).
void ApplyGeometry(WindowObjects& o, const Geometry& g) {
    SDL_Window* window = o.window;
    const Geometry& was = o.applied;
    if (g.set.titleUtf8 != was.set.titleUtf8) Sdl().SDL_SetWindowTitle(window, g.set.titleUtf8.c_str());
    if (g.set.style != was.set.style)
        Sdl().SDL_SetWindowBordered(window, g.set.style == WindowStyle::Normal ? SDL_TRUE : SDL_FALSE);
    if (g.set.userResize != was.set.userResize)
        Sdl().SDL_SetWindowResizable(window, g.set.userResize ? SDL_TRUE : SDL_FALSE);
    if (g.set.topmost != was.set.topmost)
        Sdl().SDL_SetWindowAlwaysOnTop(window, g.set.topmost ? SDL_TRUE : SDL_FALSE);
    if (g.set.windowed) {
        if (!was.set.windowed) SetSdlFullScreen(window, false);
        if (g.placed && (!was.placed || g.rect.left != was.rect.left || g.rect.top != was.rect.top))
            Sdl().SDL_SetWindowPosition(window, g.rect.left, g.rect.top);
        if (!was.set.windowed || g.rect.Width() != was.rect.Width() || g.rect.Height() != was.rect.Height())
            Sdl().SDL_SetWindowSize(window, std::max(1, g.rect.Width()), std::max(1, g.rect.Height()));
    }
    const int logicalW = g.set.scalePicture ? g.set.backW : 0,
              logicalH = g.set.scalePicture ? g.set.backH : 0;
    if (logicalW != (was.set.scalePicture ? was.set.backW : 0) ||
        logicalH != (was.set.scalePicture ? was.set.backH : 0))
        Sdl().SDL_RenderSetLogicalSize(o.renderer, logicalW, logicalH);
    if (g.set.vsync != was.set.vsync) Sdl().SDL_RenderSetVSync(o.renderer, g.set.vsync ? 1 : 0);
    o.applied = g;
}

bool SameRects(const std::vector<Rect>& a, const std::vector<Rect>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Rect& x, const Rect& y) {
        return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
    });
}

// "x,y wxh; ..." for the log.
std::string RectsText(const std::vector<Rect>& rects) {
    std::string text;
    for (const Rect& r : rects) {
        if (!text.empty()) text += "; ";
        text += std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) + "x" +
                std::to_string(r.Height());
    }
    return text;
}

// A frame the game presented before the join, for the set-up to show once the window is there.
struct HandedFrame {
    // The game's picture, read in place: the main thread writes it only once the set-up has
    // copied it (Release). Null: only the clear colour.
    const uint32_t* pixels = nullptr;
    int pitch = 0;  // bytes
    int w = 0;
    int h = 0;
    Rect src, dst;
    uint32_t clear = 0;
    Geometry geometry;
    std::vector<int> numbers;  // the presents it stands for, noted in the log when shown
    std::string log;           // the present log's path ("" for none)
};

// The display's set-up on a thread of its own: the monitors read from the X server (where that
// can be done without SDL), loading SDL, its video and events, the window (hidden) with its
// renderer, then a first present that makes the window's shared frame, the icon and cursors, and
// the game pads. The main thread asks for the window with the settings of that moment (Init, which
// waits until the monitors are known: read before SDL loads, or else once the window and renderer
// exist or have failed) and later joins the thread at the first thing that needs SDL; until then
// no SDL call runs on it. Frames presented in between are handed over: the set-up shows the latest
// with the window in the state the game had set by then, off the main thread, as the window's
// first (and most costly) presents. A failure after Init returned is the join's to report.
class DisplaySetUp {
public:
    // A process ending without Shutdown (an exit from a fatal error) still ends the thread first.
    ~DisplaySetUp() {
        {
            std::lock_guard<std::mutex> lock(m_);
            letGo_ = true;
            joining_ = true;
            cv_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
    }

    void Start() {
        thread_ = std::thread([this] { Run(); });
    }

    // Asks for the window and returns once the monitors are known; false with *error set when
    // SDL or the window could not be started before that (the thread has then ended).
    bool Request(const Settings& set, std::string* error, std::vector<Rect>* monitors) {
        std::unique_lock<std::mutex> lock(m_);
        request_ = set;
        requested_ = true;
        cv_.notify_all();
        cv_.wait(lock, [this] { return stage_ != Stage::Starting || readEarly_; });
        if (stage_ == Stage::Failed) {
            *error = error_;
            return false;
        }
        *monitors = monitors_;
        return true;
    }

    bool Requested() {
        std::lock_guard<std::mutex> lock(m_);
        return requested_;
    }

    bool Done() {
        std::lock_guard<std::mutex> lock(m_);
        return stage_ == Stage::Done || stage_ == Stage::Failed;
    }

    // The monitors as last known: read from the X server, then SDL's own.
    std::vector<Rect> Monitors() {
        std::lock_guard<std::mutex> lock(m_);
        return monitors_;
    }

    // Why the set-up failed ("" when it did not).
    std::string Error() {
        std::lock_guard<std::mutex> lock(m_);
        return stage_ == Stage::Failed ? error_ : std::string();
    }

    // Gives the thread a frame to show (once the window exists); false when it has finished (the
    // caller joins instead).
    bool Hand(HandedFrame&& frame) {
        std::unique_lock<std::mutex> lock(m_);
        ReleaseLocked(lock);
        if (stage_ == Stage::Done || stage_ == Stage::Failed) return false;
        if (frame_)
            frame.numbers.insert(frame.numbers.begin(), frame_->numbers.begin(), frame_->numbers.end());
        frame_ = std::move(frame);
        cv_.notify_all();
        return true;
    }

    // Returns once the thread no longer reads a handed picture's pixels, so the game may write
    // them: a frame it has not taken yet is copied here; one it has taken is waited for (its
    // first step is copying them).
    void Release() {
        std::unique_lock<std::mutex> lock(m_);
        ReleaseLocked(lock);
    }

    // Waits for the thread's end; the window's objects (none when it failed or was let go). A
    // window taken only to be closed skips what the set-up had still to do for it (the pads, say),
    // though the frames handed to it are still shown.
    WindowObjects Join(bool toClose = false) {
        {
            std::lock_guard<std::mutex> lock(m_);
            joining_ = true;
            toClose_ = toClose;
            cv_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
        return objects_;
    }

    // Without a request: the thread stops after SDL's start and undoes it.
    void LetGo() {
        {
            std::lock_guard<std::mutex> lock(m_);
            letGo_ = true;
            cv_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
    }

    void Hold(bool hold) {
        std::lock_guard<std::mutex> lock(m_);
        held_ = hold;
        cv_.notify_all();
    }

private:
    enum class Stage { Starting, WindowReady, Done, Failed };

    void ReleaseLocked(std::unique_lock<std::mutex>& lock) {
        if (frame_ && frame_->pixels && frame_->pixels != kept_.data()) {
            kept_.resize(static_cast<size_t>(frame_->w) * static_cast<size_t>(frame_->h));
            for (int y = 0; y < frame_->h; ++y)
                std::copy_n(frame_->pixels + static_cast<ptrdiff_t>(y) * (frame_->pitch / 4), frame_->w,
                            kept_.data() + static_cast<ptrdiff_t>(y) * frame_->w);
            frame_->pixels = kept_.data();
            frame_->pitch = frame_->w * 4;
        }
        cv_.wait(lock, [this] { return !reading_; });
    }

    void Fail(std::string message) {
        std::lock_guard<std::mutex> lock(m_);
        error_ = std::move(message);
        stage_ = Stage::Failed;
        cv_.notify_all();
    }

    void Run() {
        MarkSdlSetUpThread();
        // Read before SDL loads, the monitors let Init return while SDL loads and starts its video.
        detail::X11Connection x11;
        if (std::vector<Rect> read; detail::ReadX11Monitors(&read, kMaxMonitors, &x11)) {
            std::unique_lock<std::mutex> lock(m_);
            monitors_ = std::move(read);
            readEarly_ = true;
            cv_.notify_all();
            cv_.wait(lock, [this] { return !held_ || joining_ || letGo_; });
        }
        const SdlLibrary& sdl = Sdl();
        if (!sdl.error.empty()) return Fail("[display] SDL start failed: " + sdl.error);
        // SDL keeps an error text and such for each thread that calls it, freed only on request.
        struct TlsCleanup {
            const SdlLibrary& sdl;
            ~TlsCleanup() { sdl.SDL_TLSCleanup(); }
        } tlsCleanup{sdl};
        sdl.SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        if (sdl.SDL_InitSubSystem(kVideoSubsystems) != 0)
            return Fail(std::string("[display] SDL start failed: ") + sdl.SDL_GetError());
        x11.Close();  // SDL has its own connection now
        std::vector<Rect> monitors;
        for (int i = 0, n = sdl.SDL_GetNumVideoDisplays(); i < n && int(monitors.size()) < kMaxMonitors;
             ++i) {
            SDL_Rect r;
            if (sdl.SDL_GetDisplayBounds(i, &r) == 0)
                monitors.push_back(Rect{r.x, r.y, r.x + r.w, r.y + r.h});
        }
        if (monitors.empty()) monitors.push_back(Rect{0, 0, 1920, 1080});
        {
            // SDL's list is the one used from now on; one that differs from what was read before is
            // noted (the game may have placed its window by the other).
            std::lock_guard<std::mutex> lock(m_);
            if (readEarly_ && !SameRects(monitors, monitors_))
                std::fprintf(stderr,
                             "[display] SDL's monitors (%s) are not those read before it started (%s)\n",
                             RectsText(monitors).c_str(), RectsText(monitors_).c_str());
            monitors_ = std::move(monitors);
        }
        Settings set;
        {
            std::unique_lock<std::mutex> lock(m_);
            cv_.wait(lock, [this] { return requested_ || letGo_; });
            if (!requested_) {
                lock.unlock();
                sdl.SDL_QuitSubSystem(kSubsystems);
                lock.lock();
                stage_ = Stage::Done;
                cv_.notify_all();
                return;
            }
            set = request_;
        }
        WindowObjects o;
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (set.userResize) flags |= SDL_WINDOW_RESIZABLE;
        if (!set.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (set.style == WindowStyle::Borderless) flags |= SDL_WINDOW_BORDERLESS;
        if (set.topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        o.window = g_failWindow
                       ? nullptr
                       : sdl.SDL_CreateWindow(set.titleUtf8.c_str(), SDL_WINDOWPOS_CENTERED,
                                              SDL_WINDOWPOS_CENTERED, ClientW(set), ClientH(set), flags);
        if (!o.window) {
            std::string message = std::string("[display] window creation failed: ") +
                                  (g_failWindow ? "refused by the display" : sdl.SDL_GetError());
            sdl.SDL_QuitSubSystem(kSubsystems);
            return Fail(std::move(message));
        }
        o.renderer = CreateRenderer(o.window, set);
        if (!o.renderer) {
            std::string message = std::string("[display] renderer creation failed: ") + sdl.SDL_GetError();
            sdl.SDL_DestroyWindow(o.window);
            sdl.SDL_QuitSubSystem(kSubsystems);
            return Fail(std::move(message));
        }
        PopulateWindowFrame(o.window, o.renderer);
        if (set.scalePicture) sdl.SDL_RenderSetLogicalSize(o.renderer, set.backW, set.backH);
        o.applied = Geometry{set, Rect{0, 0, ClientW(set), ClientH(set)}, false};
        {
            std::lock_guard<std::mutex> lock(m_);
            stage_ = Stage::WindowReady;
            cv_.notify_all();
        }
        // The rest is done between handed frames, so that none waits behind it: the frame texture
        // at the game's size, its memory touched once so that a handed picture's copy is quick; a
        // first present (hidden, so nothing is seen), which writes the window's shared frame once
        // where PopulateWindowFrame could not make its pages; the icon and cursors; and the game
        // pads, whose start reads every input device (a failure there leaves the game without
        // pads, as if none were plugged in).
        enum Chore { kTexture, kFirstPresent, kIconAndCursors, kPads, kChoresDone };
        int chore = kTexture;
        bool presented = false;
        for (;;) {
            std::optional<HandedFrame> frame;
            {
                std::unique_lock<std::mutex> lock(m_);
                cv_.wait(lock, [this] { return !held_ || joining_; });
                if (frame_) {
                    frame = std::move(frame_);
                    frame_.reset();
                    reading_ = true;
                } else if (chore == kChoresDone || toClose_ || letGo_) {
                    objects_ = o;
                    stage_ = Stage::Done;
                    cv_.notify_all();
                    return;
                }
            }
            if (frame) {
                const bool uploaded =
                    frame->pixels && UploadFrame(o, frame->pixels, frame->w, frame->h, frame->pitch);
                {
                    std::lock_guard<std::mutex> lock(m_);
                    reading_ = false;
                    cv_.notify_all();
                }
                Show(o, *frame, uploaded);
                presented = true;
                continue;
            }
            switch (chore++) {
                case kTexture:
                    // Cleared a band of rows at a time from one small zeroed band: a zeroed
                    // picture of the whole size would cost as many fresh pages again to read.
                    if (!o.texture && MakeFrameTexture(o, set.backW, set.backH)) {
                        constexpr int kBand = 16;
                        const std::vector<uint32_t> zeros(static_cast<size_t>(set.backW) * kBand);
                        for (int y = 0; y < set.backH; y += kBand) {
                            const SDL_Rect band{0, y, set.backW, std::min(kBand, set.backH - y)};
                            sdl.SDL_UpdateTexture(o.texture, &band, zeros.data(), set.backW * 4);
                        }
                    }
                    break;
                case kFirstPresent:
                    if (!presented) {
                        sdl.SDL_SetRenderDrawColor(o.renderer, 0, 0, 0, 255);
                        sdl.SDL_RenderClear(o.renderer);
                        sdl.SDL_RenderPresent(o.renderer);
                        presented = true;
                    }
                    break;
                case kIconAndCursors:
                    ApplyIconFile(o.window, set.iconPath);
                    o.cursors[0] = sdl.SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
                    o.cursors[1] = sdl.SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
                    o.cursors[2] = sdl.SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL);
                    o.cursors[3] = sdl.SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
                    break;
                case kPads:
                    if (sdl.SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
                        std::fprintf(stderr, "[display] game pads not started: %s\n", sdl.SDL_GetError());
                    break;
                default:
                    break;
            }
        }
    }

    // Shows a handed frame as the main thread's present would (without the on-screen log, drawn
    // from the next frame on). A window shown the first time is mapped first (SDL waits until it
    // is), so that one present shows the frame: a present to the window while still unmapped shows
    // nothing, and in a start whose frame is handed before the window exists it is a whole present
    // more (the first touches of the shared frame) on the way to the first picture.
    static void Show(WindowObjects& o, const HandedFrame& f, bool uploaded) {
        const Settings& set = f.geometry.set;
        ApplyGeometry(o, f.geometry);
        if (!o.shown) {
            Sdl().SDL_ShowWindow(o.window);
            o.shown = true;
        }
        WindowObjects clearOnly;
        clearOnly.renderer = o.renderer;
        DrawFrame(uploaded ? o : clearOnly, f.src, f.dst, f.clear, set.backW, set.backH);
        Sdl().SDL_RenderPresent(o.renderer);
        if (!f.log.empty()) {
            for (int n : f.numbers) detail::LogPresent(f.log, n);
        }
    }

    std::thread thread_;
    std::mutex m_;
    std::condition_variable cv_;
    Stage stage_ = Stage::Starting;
    bool requested_ = false;
    bool letGo_ = false;
    bool joining_ = false;
    bool toClose_ = false;  // joined to close the window: the chores left are skipped
    bool held_ = false;
    bool reading_ = false;    // the thread is copying a handed picture's pixels
    bool readEarly_ = false;  // monitors_ was read from the X server before SDL loaded
    // A handed picture copied before the thread took it: copied on the game thread, so its 3.7 MB
    // come in whole 2 MB pages rather than ~900 fresh 4 KB ones.
    std::vector<uint32_t, BlockAllocator<uint32_t>> kept_;
    Settings request_;
    std::string error_;
    std::vector<Rect> monitors_;
    std::optional<HandedFrame> frame_;
    WindowObjects objects_;
};

std::unique_ptr<DisplaySetUp> g_setUp;
bool g_holdSetUp = false;

// The gate of every SDL call from the main thread while the set-up runs: it is taken over first
// (or, asked for no window yet, let go: its SDL start is undone).
void SdlGate() {
    if (g_rt.setUpPending)
        JoinDisplay();
    else if (g_setUp) {
        SetSdlGate(nullptr);
        g_setUp->LetGo();
        g_setUp.reset();
    }
}

// Lets the game write a picture handed to the set-up (the pixel watch calls it first).
void ReleaseHandedPixels(bool) {
    g_rt.handWatch = false;
    if (g_setUp) g_setUp->Release();
}

// Start-up of the window on the main thread's side: today's synchronous set-up when nothing
// started it early.
int InitInteractive() {
    const bool early = g_setUp != nullptr;
    if (!early) {
        g_setUp = std::make_unique<DisplaySetUp>();
        g_setUp->Start();
    }
    std::string error;
    if (!g_setUp->Request(g_set, &error, &g_rt.monitors)) {
        SetSdlGate(nullptr);
        g_setUp->Join();
        g_setUp.reset();
        std::fprintf(stderr, "%s\n", error.c_str());
        return -1;
    }
    g_rt.setUpPending = true;
    g_rt.requestedIcon = g_set.iconPath;
    const Rect mon = g_rt.monitors.front();
    const int w = ClientW(), h = ClientH();
    const int x = mon.left + (mon.Width() - w) / 2;
    const int y = mon.top + (mon.Height() - h) / 2;
    g_rt.windowRect = Rect{x, y, x + w, y + h};
    if (!early) {
        JoinDisplay();
        if (g_rt.failed) return -1;
    }
    return 0;
}

void ShutdownInteractive() {
    detail::SetMessageBoxParent(nullptr, nullptr);
    ClosePad();
    for (SDL_Cursor*& c : g_rt.cursors) {
        if (c) Sdl().SDL_FreeCursor(c);
        c = nullptr;
    }
    if (g_rt.texture) Sdl().SDL_DestroyTexture(g_rt.texture);
    if (g_rt.logTexture) Sdl().SDL_DestroyTexture(g_rt.logTexture);
    g_rt.logTexture = nullptr;
    if (g_rt.renderer) Sdl().SDL_DestroyRenderer(g_rt.renderer);
    if (g_rt.window) Sdl().SDL_DestroyWindow(g_rt.window);
    g_rt.texture = nullptr;
    g_rt.renderer = nullptr;
    g_rt.window = nullptr;
    Sdl().SDL_QuitSubSystem(kSubsystems);
}

}  // namespace

void ApplyIcon() {
    ApplyIconFile(g_rt.window, g_set.iconPath);
}

std::vector<Rect> SetUpMonitors() {
    return g_setUp->Monitors();
}

bool SetUpFinished() {
    return g_setUp->Done();
}

// The join: the set-up's window becomes the main thread's, with what the game set since it was
// asked for, and the rest of the interactive start (cursor, text input, pads, sound) follows;
// at shutdown only the window is taken, to be closed. A set-up that failed after Init returned
// leaves no window: the failure is reported as Init would have, the window counts as closed from
// then on (PumpEvents is false) and DisplayFailed says so.
void JoinDisplay(JoinFor why) {
    if (!g_rt.setUpPending) return;
    g_rt.setUpPending = false;
    SetSdlGate(nullptr);
    WindowObjects o = g_setUp->Join(why == JoinFor::Shutdown);
    if (g_rt.handWatch) {
        g_rt.handWatch = false;
        gfx::WatchPixels(-1, nullptr);
    }
    const std::string error = g_setUp->Error();
    g_rt.monitors = g_setUp->Monitors();
    g_setUp.reset();
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        g_rt.failed = true;
        g_rt.closed = true;
        return;
    }
    g_rt.window = o.window;
    g_rt.renderer = o.renderer;
    g_rt.texture = o.texture;
    g_rt.textureW = o.textureW;
    g_rt.textureH = o.textureH;
    std::copy(std::begin(o.cursors), std::end(o.cursors), g_rt.cursors);
    g_rt.shown = o.shown;
    if (why == JoinFor::Shutdown) return;
    ApplyGeometry(o, Geometry{g_set, g_rt.windowRect, g_rt.placed});
    if (g_set.iconPath != g_rt.requestedIcon) ApplyIcon();
    ApplyCursor();
    Sdl().SDL_ShowCursor(g_set.cursorShown ? SDL_ENABLE : SDL_DISABLE);
    Sdl().SDL_StopTextInput();
    g_rt.textInputOn = false;
    OpenFirstPad();
    detail::SetMessageBoxParent(g_rt.window, [](const SDL_Event& e) { HandleEvent(e); });
    detail::AudioInit(false);
}

void ReleaseHand() {
    if (!g_rt.handWatch) return;
    gfx::WatchPixels(-1, nullptr);
    ReleaseHandedPixels(false);
}

// Hands the last presented picture to the set-up; false when it has finished (join instead).
// The picture is read in place: the pixel watch holds back any write to it until it is copied.
bool HandPresent() {
    ReleaseHand();
    HandedFrame f;
    if (const gfx::Surface* s = g_rt.presented >= 0 ? gfx::LookupSurface(g_rt.presented) : nullptr) {
        f.pixels = s->pixels;
        f.pitch = s->stride * 4;
        f.w = s->width;
        f.h = s->height;
        f.src = g_rt.presentedSrc;
        f.dst = g_rt.presentedDst;
    }
    f.clear = gfx::State().clearColor;
    f.geometry = Geometry{g_set, g_rt.windowRect, g_rt.placed};
    f.numbers.push_back(g_rt.presentCount + 1);
    f.log = Options.presentLog;
    const bool hasPixels = f.pixels != nullptr;
    if (!g_setUp->Hand(std::move(f))) return false;
    if (hasPixels) {
        gfx::WatchPixels(g_rt.presented, &ReleaseHandedPixels);
        g_rt.handWatch = true;
    }
    return true;
}

}  // namespace plat::display

namespace plat {

using display::ClientH;
using display::ClientW;
using display::DisplaySetUp;
using display::g_failWindow;
using display::g_holdSetUp;
using display::g_optionsPinned;
using display::g_rt;
using display::g_set;
using display::g_setUp;
using display::g_shutdownHook;
using display::InitInteractive;
using display::JoinDisplay;
using display::JoinFor;
using display::LoadInputScript;
using display::Monitors;
using display::Runtime;
using display::SdlGate;
using display::Settings;
using display::ShowPending;
using display::ShutdownInteractive;

// ---- life cycle ----

int Init() {
    if (g_rt.initialised) return 0;
    if (!g_optionsPinned) LoadOptionsFromEnvironment();
    g_rt = Runtime{};
    g_rt.headless = Options.headless;
    detail::ResetInput();
    if (g_rt.headless) {
        Rect mon = Monitors().front();
        int w = ClientW(), h = ClientH();
        int x = mon.left + (mon.Width() - w) / 2;
        int y = mon.top + (mon.Height() - h) / 2;
        g_rt.windowRect = Rect{x, y, x + w, y + h};
        LoadInputScript();
    } else if (InitInteractive() != 0) {
        g_rt = Runtime{};
        return -1;
    }
    g_rt.initialised = true;
    // A window's sound starts at the join, after the set-up's last SDL call.
    if (g_rt.headless) detail::AudioInit(true);
    return 0;
}

void KeepThreadInCLocale() {
    // One locale object for the process, never freed: threads may hold it until they end.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (classic != locale_t(0)) uselocale(classic);
}

void PrepareDisplay() {
    if (!g_optionsPinned) LoadOptionsFromEnvironment();
    if (Options.headless || g_setUp || g_rt.initialised) return;
    KeepThreadInCLocale();
    // Before the set-up thread (and any other the start makes): it sets an environment variable.
    detail::UseX11ComposeCache();
    g_setUp = std::make_unique<DisplaySetUp>();
    g_setUp->Hold(g_holdSetUp);
    g_setUp->Start();
    SetSdlGate(&SdlGate);
}

void Shutdown() {
    if (g_shutdownHook) g_shutdownHook();
    ShowPending(false);  // the program ends: a frame left to be shown is not
    // A set-up still running is taken over (its window then closed below) or let go.
    if (g_rt.setUpPending)
        JoinDisplay(JoinFor::Shutdown);
    else
        SdlGate();
    gfx::queue::StopFrames();
    gfx::StopDrawThreads();
    detail::MovieShutdown();
    detail::AudioShutdown();
    detail::FontShutdown();
    DeleteAllImages();
    if (g_rt.window) ShutdownInteractive();
    g_rt = Runtime{};
    g_set = Settings{};
    g_optionsPinned = false;
    detail::ResetInput();
}

bool IsInitialised() {
    return g_rt.initialised;
}

bool DisplayFailed() {
    return g_rt.failed;
}

// ---- test hooks ----

namespace test {

void HoldDisplaySetUp(bool hold) {
    g_holdSetUp = hold;
    if (g_setUp) g_setUp->Hold(hold);
}

bool DisplaySetUpPending() {
    return g_rt.setUpPending;
}

void FailWindowCreation(bool fail) {
    g_failWindow = fail;
}

void SetOptions(const PlatformOptions& options) {
    Options = options;
    g_optionsPinned = true;
}

void SetShutdownHook(void (*hook)()) {
    g_shutdownHook = hook;
}

}  // namespace test

}  // namespace plat
