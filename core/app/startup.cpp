#include "core/app/startup.h"
#include "core/base/folders.h"

#include <csignal>
#include <cstdio>
#include <future>
#include <memory>
#include <system_error>

#include "core/app/cmain.h"
#include "core/app/default_settings.h"
#include "core/archive/archive_reader.h"
#include "core/base/messages.h"
#include "core/config/global_config.h"
#include "core/lua/lua_host.h"
#include "core/net/net_threads.h"
#include "platform/plat.h"
#include "platform/text/encoding.h"
#include "platform/text/font.h"

namespace {

// Start-up steps 10 to 16 once the settings object exists; `drawThreadsReady` is the warm-up's start
// of the drawing threads, waited for before the first draw. Returns the exit status; the caller
// shuts the platform down once the settings are written.
int RunWithSettings(CGlobalConfig& config, std::future<void>& drawThreadsReady) {
    CDefaultSettings& def = *g_DefaultSettings;
    plat::SetSoftwareRendering(true);
    plat::SetKeepHandlesOnModeChange(true);
    if (!plat::HasHardwareAcceleration()) config.vsyncWait = 0;
    plat::SetDesktopComposition(config.aero);
    plat::SetVSync(config.vsyncWait != 0);
    plat::SetRunWhileInactive(true);
    plat::SetForceFeedback(false);
    plat::SetClearColor(0, 0, 0);
    plat::SetUserResize(false, true);
    SetArchiveKeyString(def.archiveKey.c_str());
    plat::SetMovieKeepsOwnAlpha(true);
    plat::SetGraphMode(def.width, def.height, def.bpp, 60);
    plat::SetInitialWindowed(true);
    // The main screen needs no window: made before Init, its memory is filled while the display's
    // start still runs on its own thread, rather than after Init waited for that start.
    int mainSurface = plat::CreateTarget(def.width, def.height, false);
    if (mainSurface < 0) {
        ShowFatalError("%s", "メインスクリーンの生成に失敗しました");
        return 1;
    }
    if (plat::Init() != 0) return -1;
    drawThreadsReady.wait();

    plat::SetRenderTarget(mainSurface);
    plat::SetSampling(plat::Sampling::Bilinear);
    bool refused = false;
    {
        auto main = std::make_unique<CMain>(def.width, def.height, def.fps, mainSurface);
        main->smallPictures = 1;
        main->Run();
        refused = main->startRefused;
        // The sound device's close takes longer than the rest of the exit: it starts first.
        plat::StopSoundOutput();
    }
    // A window that could not be made after all ends the game as a failed Init does; data the
    // game could not start with, as a missing definition does.
    return plat::DisplayFailed() ? -1 : refused ? 1 : 0;
}

}  // namespace

StartOptions g_StartOptions;

StartOptions ParseCommandLine(int argc, const char* const* argv) {
    StartOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        if (arg == "--shooting")
            o.shootingFrontEnd = true;
        else
            std::fprintf(stderr, "[startup] unknown argument ignored: %s\n", arg.c_str());
    }
    return o;
}

int RunApplication(const StartOptions& options) {
    g_StartOptions = options;
    if (const std::string why = plat::NoDisplayReason(); !why.empty()) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    // Work every start needs that depends on nothing the game loads runs on threads of its own while
    // the definition, the settings and the screen are set up; the first to need it waits for it
    // there. One starts the drawing threads (nothing is drawn until they are), the other reads
    // fontconfig's configuration, finds the fallback face and builds the CP932 table, which the
    // first window's text needs a few milliseconds later.
    plat::PrepareDisplay();
    std::future<void> drawThreadsReady = std::async(std::launch::async, [] {
        try {
            plat::PrepareDrawThreads();
        } catch (const std::system_error&) {
            // No thread to be had now: the first draw starts them, or fails, as it would have.
        }
    });
    std::future<void> warmUp = std::async(std::launch::async, [] {
        plat::KeepThreadInCLocale();
        plat::PrepareFonts();
        plat::Cp932ToUnicode(0x8140);
    });
    // A write past the file-size limit fails (the old file stays) instead of killing the game.
    std::signal(SIGXFSZ, SIG_IGN);
    // A fault the Lua host cannot recover from still keeps what the player has: the system save
    // and the settings are written before the program ends.
    SetLuaPanicShutdown([] {
        if (g_Main) g_Main->globalFlag.Save();
        if (g_GlobalConfig) g_GlobalConfig->Save();
    });
    plat::SetLogEnabled(false);
    // Data archives stand in for data folders from the start, so the definition may come from one.
    SetArchiveExtension("bin");
    InstallArchiveReader();
    plat::SetWindowTitle("VESTRIGAL2");
    auto definition = std::make_unique<CDefaultSettings>("vestrigal.xml");
    g_DefaultSettings = definition.get();
    if (!definition->loaded) {
        g_DefaultSettings = nullptr;
        warmUp.wait();
        drawThreadsReady.wait();
        plat::Shutdown();
        return 1;
    }
    plat::SetWindowTitle(definition->GetWindowTitle());
    plat::SetWindowIcon("icon.png");
    g_DataFolder = definition->GetDataFolder() + "\\";
    std::string shell;
    if (!GetShellFolderPath(shell, kFolderAppData) && !GetShellFolderPath(shell, kFolderDocuments)) {
        shell.clear();
        std::fprintf(stderr, "[startup] no home folder: settings and saves go to the working folder\n");
    }
    g_UserFolder = MakeUserFolder(shell, definition->GetSaveFolder());
    g_SaveFolder = g_UserFolder + "SaveData\\";
    CreateDirectoryPath(g_UserFolder);
    CreateDirectoryPath(g_SaveFolder);
    // Saves and settings cut short by a crash or a kill leave their temporary files behind.
    for (const std::string& folder : {g_UserFolder, g_SaveFolder})
        if (const int removed = plat::RemoveStaleWriteFiles(folder); removed > 0)
            std::fprintf(stderr, "[startup] %d unfinished save files of an earlier run removed from %s\n",
                         removed, ShownPathUtf8(folder).c_str());

    int status;
    {
        CGlobalConfig config;
        g_GlobalConfig = &config;
        status = RunWithSettings(config, drawThreadsReady);
        g_DefaultSettings = nullptr;
        definition.reset();
        // The settings object writes the settings file as it is destroyed: the system save (as
        // the game object went) and the settings are on disk before the window goes, so a player
        // who sees it close has lost nothing even if the process is ended right then.
    }
    g_GlobalConfig = nullptr;
    // A ranking request or replay download still under way is stopped and its thread joined
    // while the network library is whole.
    StopNetThreads();
    warmUp.wait();
    drawThreadsReady.wait();
    plat::Shutdown();
    return status;
}

bool StartUpdater(const std::string& folder, const std::string& path) {
    return plat::StartProcess(path, folder);
}
