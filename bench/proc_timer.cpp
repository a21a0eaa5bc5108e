// Whole-process timing: runs a command again and again and reports its wall
// and CPU time, so process start, file reading and output count too.
//
//   zd_proc_timer [--repeat N] [--frames F] -- command args...
//
// Prints one line: runs, the median and least wall time, the median CPU time,
// and with --frames the frames per second of the median run.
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

int main(int argc, char** argv) {
    int repeat = 20;
    double frames = 0;
    int i = 1;
    for (; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--")) {
            ++i;
            break;
        } else {
            std::fprintf(stderr, "usage: zd_proc_timer [--repeat N] [--frames F] -- command args...\n");
            return 2;
        }
    }
    if (i >= argc || repeat < 1) {
        std::fprintf(stderr, "zd_proc_timer: no command\n");
        return 2;
    }
    std::vector<double> walls, cpus;
    for (int run = 0; run < repeat; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid < 0) return 1;
        if (pid == 0) {
            // The command's own output would time the terminal, not the game.
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::execvp(argv[i], argv + i);
            std::perror(argv[i]);
            ::_exit(127);
        }
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "zd_proc_timer: %s failed (status %d)\n", argv[i], status);
            return 1;
        }
        walls.push_back(wall);
        cpus.push_back(seconds(usage.ru_utime) + seconds(usage.ru_stime));
    }
    const double wall = median(walls);
    std::printf("runs %d  wall median %.2f ms  least %.2f ms  cpu median %.2f ms", repeat, wall * 1e3,
                *std::min_element(walls.begin(), walls.end()) * 1e3, median(cpus) * 1e3);
    if (frames > 0) std::printf("  frames %.0f  %.0f frames/s", frames, frames / wall);
    std::printf("\n");
    return 0;
}
