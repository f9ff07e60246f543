// Trigger-to-sound latency of our engine and of paplay at a null sink's monitor, dropouts,
// and the CPU an idle engine uses. Run by bench/run against a private server.
//
//   mci_bench latency <triggers>   both players, alternating, random 300-800 ms apart
//   mci_bench idle                 CPU seconds in the 10 s after one sound
//   mci_bench calls <drive c>      decoding a sound folder; time spent inside mciExecute
#include "platform/mci/decoder.h"
#include "platform/mci/mci.h"
#include "sink_monitor.h"

#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
constexpr int toneFrames = SinkMonitor::rate * 150 / 1000;
constexpr float threshold = 0.05f;
const char* const playCommand = "Play c:\\brivo-fx\\bench.wav";

fs::path makeDriveC(int bedSeconds = 1) {
    const fs::path driveC = fs::temp_directory_path() / ("mci-bench-" + std::to_string(getpid()));
    fs::create_directories(driveC / "brivo-fx");
    SF_INFO info{};
    info.samplerate = SinkMonitor::rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const fs::path file = driveC / "brivo-fx" / "bench.wav";
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    std::vector<float> samples;
    for (int i = 0; i < toneFrames; ++i) {
        const float s = 0.5f * float(std::sin(2 * M_PI * 1000.0 * i / SinkMonitor::rate));
        samples.insert(samples.end(), {s, s});
    }
    sf_writef_float(out, samples.data(), toneFrames);
    sf_close(out);
    // A quiet bed below the onset threshold keeps the stream running under the tones.
    SNDFILE* bed = sf_open((driveC / "brivo-fx" / "bed.wav").c_str(), SFM_WRITE, &info);
    const std::vector<float> quiet(std::size_t(SinkMonitor::rate) * 2, 0.01f);
    for (int second = 0; second < bedSeconds; ++second)
        sf_writef_float(bed, quiet.data(), SinkMonitor::rate);
    sf_close(bed);
    setenv("ORVANE_DRIVE_C", driveC.c_str(), 1);
    return driveC;
}

enum Player { engine, paplayer, sampleCache, engineRunning, players };
const char* const playerNames[players] = {"engine", "paplay", "server sample cache (floor)",
                                          "engine, stream running"};

struct Trigger {
    Clock::time_point time;
    Player player;
};

void reapChildren() {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

void paplay(const fs::path& file) {
    pid_t pid = 0;
    char program[] = "paplay";
    std::string path = file.string();
    char* argv[] = {program, path.data(), nullptr};
    posix_spawnp(&pid, "paplay", nullptr, nullptr, argv, environ);
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

struct Result {
    std::vector<double> latencyMs;
    int missing = 0;
    int dropouts = 0;
};

// A dropout: a 1 ms window inside the tone whose level falls well below the tone's.
bool hasDropout(const std::vector<float>& samples, std::size_t onset) {
    const std::size_t window = SinkMonitor::rate / 1000;
    for (std::size_t start = onset; start + window <= onset + toneFrames - window;
         start += window) {
        double energy = 0;
        for (std::size_t i = start; i < start + window; ++i)
            energy += double(samples[i]) * samples[i];
        if (std::sqrt(energy / double(window)) < 0.2) {
            if (std::getenv("MCI_BENCH_DEBUG"))
                std::fprintf(stderr, "dropout at %zu frames into the tone\n", start - onset);
            return true;
        }
    }
    return false;
}

int latency(int triggers) {
    const fs::path driveC = makeDriveC(triggers / 2 * 800 / 1000 + 5);
    SinkMonitor monitor;
    if (!monitor.start("null.monitor")) {
        std::fprintf(stderr, "mci_bench: cannot record null.monitor\n");
        return 1;
    }
    // Start-up hook: connect and decode ahead, as the program does.
    mci::prepare("c:\\brivo-fx");
    std::this_thread::sleep_for(500ms);

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> spacing(300, 800);
    std::vector<float> tone;
    for (int i = 0; i < toneFrames; ++i)
        tone.push_back(0.5f * float(std::sin(2 * M_PI * 1000.0 * i / SinkMonitor::rate)));
    const bool floor = monitor.uploadSample("bench-tone", tone);

    std::vector<Trigger> done;
    for (int i = 0; i < (floor ? 3 : 2) * triggers; ++i) {
        const Player player = Player(i % (floor ? 3 : 2));
        const Clock::time_point now = Clock::now();
        if (player == engine)
            mciExecute(playCommand);
        else if (player == paplayer)
            paplay(driveC / "brivo-fx" / "bench.wav");
        else
            monitor.playSample("bench-tone");
        done.push_back({now, player});
        std::this_thread::sleep_for(std::chrono::milliseconds(spacing(random)));
        reapChildren();
    }
    // Clicks while another sound plays: the stream is running, not corked.
    mciExecute("Play c:\\brivo-fx\\bed.wav");
    for (int i = 0; i < triggers / 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(spacing(random)));
        done.push_back({Clock::now(), engineRunning});
        mciExecute(playCommand);
    }
    std::this_thread::sleep_for(300ms);
    monitor.stop();

    Result results[players];
    const std::vector<float>& samples = monitor.samples();
    for (const Trigger& trigger : done) {
        Result& result = results[trigger.player];
        const std::size_t from = monitor.frameAt(trigger.time - 5ms);
        const std::size_t to = std::min(samples.size(), from + SinkMonitor::rate / 4);
        std::size_t onset = from;
        while (onset < to && std::abs(samples[onset]) < threshold)
            ++onset;
        if (onset == to || onset + toneFrames > samples.size()) {
            ++result.missing;
            continue;
        }
        result.latencyMs.push_back(
            std::chrono::duration<double, std::milli>(monitor.timeOf(onset) - trigger.time)
                .count());
        result.dropouts += hasDropout(samples, onset);
    }
    std::printf("%-28s %8s %8s %8s %8s %8s %9s\n", "player", "sounds", "median", "p95", "min",
                "max", "dropouts");
    for (int i = 0; i < players; ++i) {
        const Result& r = results[i];
        std::printf("%-28s %8zu %6.2fms %6.2fms %6.2fms %6.2fms %9d\n", playerNames[i],
                    r.latencyMs.size(), percentile(r.latencyMs, 0.5), percentile(r.latencyMs, 0.95),
                    percentile(r.latencyMs, 0), percentile(r.latencyMs, 1), r.dropouts + r.missing);
        if (r.missing)
            std::printf("%-28s (%d of them never sounded)\n", "", r.missing);
    }
    fs::remove_all(driveC);
    return 0;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int idle() {
    const fs::path driveC = makeDriveC();
    mci::prepare("c:\\brivo-fx");
    std::this_thread::sleep_for(500ms);
    if (mciExecute(playCommand) != mci::Ok) {
        std::fprintf(stderr, "mci_bench: the sound did not start\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const double before = cpuSeconds();
    std::this_thread::sleep_for(10s);
    std::printf("idle     CPU %.4f s in the 10 s after a sound\n", cpuSeconds() - before);
    fs::remove_all(driveC);
    return 0;
}
// The recordings of the folder, decoded once each, then played through the default session
// the way clicks do: how long decoding takes, and how long a click spends in mciExecute.
int calls(const fs::path& driveC) {
    const fs::path folder = driveC / "brivo-fx";
    std::vector<std::string> names;
    double decodeMs = 0;
    std::size_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto start = Clock::now();
        const mci::Decoded decoded = mci::decodeFile(entry.path());
        decodeMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (decoded.status == mci::Ok) {
            names.push_back(entry.path().filename().string());
            bytes += decoded.sound->bytes();
        }
    }
    std::printf("decoding %zu recordings: %.0f ms in all, %.1f MB decoded\n", names.size(),
                decodeMs, double(bytes) / 1e6);

    setenv("ORVANE_DRIVE_C", driveC.c_str(), 1);
    mci::prepare("c:\\brivo-fx");
    std::this_thread::sleep_for(std::chrono::milliseconds(int(decodeMs) * 2 + 500));
    std::vector<double> micros;
    for (int round = 0; round < 10; ++round)
        for (const std::string& name : names) {
            const std::string command = "Play c:\\brivo-fx\\" + name;
            const auto start = Clock::now();
            mciExecute(command.c_str());
            micros.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            std::this_thread::sleep_for(20ms);
        }
    std::printf("mciExecute, %zu clicks: median %.0f us, p95 %.0f us, max %.0f us\n", micros.size(),
                percentile(micros, 0.5), percentile(micros, 0.95), percentile(micros, 1));
    return 0;
}
} // namespace

int main(int argc, char* argv[]) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "latency")
        return latency(argc > 2 ? std::atoi(argv[2]) : 200);
    if (mode == "idle")
        return idle();
    if (mode == "calls" && argc > 2)
        return calls(argv[2]);
    std::fprintf(stderr, "usage: mci_bench latency [triggers] | idle | calls <drive c folder>\n");
    return 2;
}
