/*
 * Starts the game executable as a child process with a chosen environment, stderr sent to a file
 * and an optional file-size limit, then polls it every 50 ms until it exits. A poll may kill it,
 * either when the time limit passes or when a caller's predicate returns true. RunGame passes only
 * the time limit. RunGameKilledAtPresent adds a predicate that reads the present log. The result
 * gathers the exit status, the captured stderr and the peak resident memory reported by wait4.
 */
#include "tests/e2e/game_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>

#include "tests/support/test_support.h"

namespace e2e {

// Each non-alphanumeric byte becomes '_', for example "scripts/a-b.x" gives "scripts_a_b_x".
std::string FixtureTestName(const std::string& fileName) {
    std::string name = fileName;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// Computed once on first call and cached in a function-local static.
const std::string& GameBinary() {
#ifdef VG_GAME_BINARY
    static const std::string binary = VG_GAME_BINARY;
#else
    // The game is built beside the test folder: <build>/vestrigal and <build>/tests/test_e2e.
    static const std::string binary =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "vestrigal").string();
#endif
    return binary;
}

namespace {

// Runs the game; `killNow`, asked while it runs (every 50 ms), kills it when true.
RunResult Run(const std::string& workDir, std::vector<std::string> env, const std::string& dataHome,
              const std::string& home, const std::string& errPath, long fileSizeLimit,
              std::vector<std::string> args, int timeoutSeconds, const std::function<bool()>& killNow) {
    env.push_back("VG_HEADLESS=1");
    env.push_back("XDG_DATA_HOME=" + dataHome);
    env.push_back("HOME=" + home);
    for (const char* pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "PATH", "VG_DRAW_THREADS"})
        if (const char* v = std::getenv(pass)) env.push_back(std::string(pass) + "=" + v);
    std::vector<char*> envp;
    // envp points into env's strings, so env must not grow after this or the pointers would
    // dangle.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string& binary = GameBinary();
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Setup failures in the child exit with distinct codes (126 here, 125 for the limit, 127
        // for exec), which show up as RunResult::status.
        if (fd < 0 || dup2(fd, 2) < 0 || chdir(workDir.c_str()) != 0) _exit(126);
        // Restores the default action, which ends the process, in case the parent ignores SIGXFSZ
        // and the child would inherit that.
        signal(SIGXFSZ, SIG_DFL);
        if (fileSizeLimit >= 0) {
            const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
        }
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execve(binary.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    RunResult r;
    if (pid < 0) return r;
    int wstatus = 0;
    rusage usage{};
    for (int waited = 0;; ++waited) {
        // Blocks when there is nothing to check between polls; otherwise WNOHANG lets the loop
        // poll.
        const pid_t done = wait4(pid, &wstatus, timeoutSeconds > 0 || killNow ? WNOHANG : 0, &usage);
        if (done == pid) break;
        if (done < 0) return r;
        if (killNow && killNow()) kill(pid, SIGKILL);
        // waited counts 50 ms sleeps, so 600 s is 12000 polls; the kill is sent once and the loop
        // keeps going until the child is reaped.
        if (timeoutSeconds > 0 && waited >= timeoutSeconds * 20 && !r.timedOut) {
            kill(pid, SIGKILL);
            r.timedOut = true;
        }
        usleep(50000);
    }
    // A signal death, including our SIGKILL, leaves status at -1.
    if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    r.maxResidentKb = usage.ru_maxrss;
    r.err = vgtest::ReadBytes(errPath);
    return r;
}

// The highest present number of a present log (-1 for none).
int LastPresent(const std::string& presentLog) {
    std::FILE* f = std::fopen(presentLog.c_str(), "r");
    if (!f) return -1;
    int n = 0, last = -1;
    long long us = 0;
    while (std::fscanf(f, "%d %lld", &n, &us) == 2) last = std::max(last, n);
    std::fclose(f);
    return last;
}

}  // namespace

RunResult RunGame(const std::string& workDir, std::vector<std::string> env, const std::string& dataHome,
                  const std::string& home, const std::string& errPath, long fileSizeLimit,
                  std::vector<std::string> args, int timeoutSeconds) {
    return Run(workDir, std::move(env), dataHome, home, errPath, fileSizeLimit, std::move(args),
               timeoutSeconds, {});
}

RunResult RunGameKilledAtPresent(const std::string& workDir, std::vector<std::string> env,
                                 const std::string& dataHome, const std::string& home,
                                 const std::string& errPath, const std::string& presentLog, int present,
                                 int timeoutSeconds, bool& killed) {
    killed = false;
    return Run(workDir, std::move(env), dataHome, home, errPath, -1, {}, timeoutSeconds, [&] {
        // Sticky: once true it stays true, so later polls keep killing even if the log becomes
        // unreadable.
        killed = killed || LastPresent(presentLog) >= present;
        return killed;
    });
}

}  // namespace e2e
