#include "tests/e2e/game_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "tests/support/test_support.h"

namespace e2e {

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

RunResult RunGame(const std::string& workDir, std::vector<std::string> env, const std::string& dataHome,
                  const std::string& home, const std::string& errPath, long fileSizeLimit,
                  std::vector<std::string> args, int timeoutSeconds) {
    env.push_back("VG_HEADLESS=1");
    env.push_back("XDG_DATA_HOME=" + dataHome);
    env.push_back("HOME=" + home);
    for (const char* pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "PATH", "VG_DRAW_THREADS"})
        if (const char* v = std::getenv(pass)) env.push_back(std::string(pass) + "=" + v);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string& binary = GameBinary();
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, 2) < 0 || chdir(workDir.c_str()) != 0) _exit(126);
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
        const pid_t done = wait4(pid, &wstatus, timeoutSeconds > 0 ? WNOHANG : 0, &usage);
        if (done == pid) break;
        if (done < 0) return r;
        if (waited >= timeoutSeconds * 20 && !r.timedOut) {
            kill(pid, SIGKILL);
            r.timedOut = true;
        }
        usleep(50000);
    }
    if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    r.maxResidentKb = usage.ru_maxrss;
    r.err = vgtest::ReadBytes(errPath);
    return r;
}

}  // namespace e2e
