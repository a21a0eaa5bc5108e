// Whole-process timing: runs a command again and again and reports its wall
// and CPU time, so process start, file reading and output count too.
//
//   zd_proc_timer [--repeat N] [--frames F] [--fresh FILE] [--yardstick PROGRAM] -- command args...
//
// Prints one line: runs, the median and least wall time, the median CPU time,
// and with --frames the frames per second of the median run. --fresh FILE
// removes FILE before each run, so each writes a new file. --yardstick runs
// PROGRAM (without arguments) before each run of the command and adds its
// median and the median of the ratios pair by pair, so a machine that speeds
// up or slows down moves both sides of each ratio alike.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

}  // namespace

namespace {

struct Timing {
    double wall = 0, cpu = 0;
};

// One run with its output thrown away; false when it failed.
bool run_once(char** argv, Timing& t) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The command's own output would time the terminal, not the game.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::execvp(argv[0], argv);
        std::perror(argv[0]);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    t.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "zd_proc_timer: %s failed (status %d)\n", argv[0], status);
        return false;
    }
    return true;
}

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 20;
    double frames = 0;
    const char* fresh = nullptr;
    char* yardstick[2] = {nullptr, nullptr};
    int i = 1;
    for (; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--fresh") && i + 1 < argc) fresh = argv[++i];
        else if (!std::strcmp(argv[i], "--yardstick") && i + 1 < argc) yardstick[0] = argv[++i];
        else if (!std::strcmp(argv[i], "--")) {
            ++i;
            break;
        } else {
            std::fprintf(stderr, "usage: zd_proc_timer [--repeat N] [--frames F] [--fresh FILE] [--yardstick PROGRAM] "
                                 "-- command args...\n");
            return 2;
        }
    }
    if (i >= argc || repeat < 1) {
        std::fprintf(stderr, "zd_proc_timer: no command\n");
        return 2;
    }
    std::vector<double> walls, cpus, yards, ratios;
    for (int run = 0; run < repeat; ++run) {
        Timing y, t;
        if (yardstick[0] && !run_once(yardstick, y)) return 1;
        if (fresh) ::unlink(fresh);
        if (!run_once(argv + i, t)) return 1;
        walls.push_back(t.wall);
        cpus.push_back(t.cpu);
        if (yardstick[0]) {
            yards.push_back(y.wall);
            ratios.push_back(t.wall / y.wall);
        }
    }
    const double wall = median(walls);
    std::printf("runs %d  wall median %.2f ms  least %.2f ms  cpu median %.2f ms", repeat, wall * 1e3,
                *std::min_element(walls.begin(), walls.end()) * 1e3, median(cpus) * 1e3);
    if (frames > 0) std::printf("  frames %.0f  %.0f frames/s", frames, frames / wall);
    if (yardstick[0])
        std::printf("  yardstick median %.2f ms  ratio median %.2f (p10 %.2f, p90 %.2f)", median(yards) * 1e3,
                    median(ratios), quantile(ratios, 0.1), quantile(ratios, 0.9));
    std::printf("\n");
    return 0;
}
