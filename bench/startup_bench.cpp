// Start-up time (from starting a program to the first paint into its main window on the X
// display)
// and resident memory 4 s after start, of the program and of a bare Qt 6 MDI program, side by
// side in one run: runs alternate between the two, idle and with two CPU-bound jobs.
//
//   startup_bench <runs> <program> <baseline>
#include "x_clicks.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

struct Program {
    std::string path;
    std::string title; // the start of its main window's title
    std::vector<double> ms;
    std::vector<double> loadedMs;
    std::vector<double> residentMiB;
};

pid_t spawn(const std::string& path) {
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

void end(pid_t pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Milliseconds from spawning to the window's first paint, or a negative number when it never came.
double startOnce(XClicks& display, const Program& program, bool keepForMemory,
                 double* residentMiB) {
    display.watchNewWindows();
    const Clock::time_point start = Clock::now();
    const pid_t pid = spawn(program.path);
    const auto mapped = display.waitForFirstPaint(program.title, std::chrono::seconds(30));
    if (keepForMemory && mapped) {
        std::this_thread::sleep_until(start + std::chrono::seconds(4));
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0)
                *residentMiB = std::atof(line.c_str() + 6) / 1024;
    }
    end(pid);
    return mapped ? std::chrono::duration<double, std::milli>(*mapped - start).count() : -1;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double p95(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(0.95 * double(values.size() - 1) + 0.5))];
}
} // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: startup_bench <runs> <program> <baseline>\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    Program ours{argv[2], "Orvane Sound Modual", {}, {}, {}};
    Program bare{argv[3], "Bare MDI", {}, {}, {}};
    // One connection throughout: an X server with no client left resets, and refuses
    // connections while it does.
    XClicks display;
    if (!display.connected()) {
        std::fprintf(stderr, "startup_bench: no X display\n");
        return 1;
    }
    // No desktop bus: a client on an X display would launch one of its own otherwise.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);

    std::vector<pid_t> jobs;
    for (bool loaded : {false, true}) {
        if (loaded)
            for (int job = 0; job < 2; ++job) {
                pid_t pid = 0;
                char* jobArgv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                                   const_cast<char*>("while :; do :; done"), nullptr};
                posix_spawnp(&pid, "sh", nullptr, nullptr, jobArgv, environ);
                jobs.push_back(pid);
            }
        for (int run = 0; run < runs; ++run)
            // Alternate which goes first, so that neither always finds the caches warmer.
            for (Program* program :
                 run % 2 ? std::vector{&bare, &ours} : std::vector{&ours, &bare}) {
                const double ms = startOnce(display, *program, false, nullptr);
                if (ms < 0) {
                    std::fprintf(stderr, "startup_bench: %s showed no window\n",
                                 program->path.c_str());
                    for (pid_t job : jobs)
                        end(job);
                    return 1;
                }
                (loaded ? program->loadedMs : program->ms).push_back(ms);
            }
    }
    for (pid_t job : jobs)
        end(job);
    for (int run = 0; run < 3; ++run)
        for (Program* program : {&ours, &bare}) {
            double resident = 0;
            startOnce(display, *program, true, &resident);
            program->residentMiB.push_back(resident);
        }

    std::printf("start-up to first paint, %d runs each:   median     p95\n", runs);
    for (bool loaded : {false, true}) {
        const auto& o = loaded ? ours.loadedMs : ours.ms;
        const auto& b = loaded ? bare.loadedMs : bare.ms;
        const char* when = loaded ? "+ 2 CPU jobs" : "idle";
        std::printf("  program, %-13s %19.0f ms %4.0f ms\n", when, median(o), p95(o));
        std::printf("  bare Qt MDI, %-13s %15.0f ms %4.0f ms\n", when, median(b), p95(b));
        std::printf("  ratio, %-13s %21.2fx %5.2fx (goal <= 1.15x)\n", when, median(o) / median(b),
                    p95(o) / p95(b));
    }
    const double r = median(ours.residentMiB);
    const double rb = median(bare.residentMiB);
    std::printf("resident memory 4 s after start: program %.1f MiB, bare Qt MDI %.1f MiB, "
                "+%.1f MiB (goal <= +12)\n",
                r, rb, r - rb);
    return 0;
}
