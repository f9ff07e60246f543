// Trigger-to-sound latency of our engine and of paplay at a null sink's monitor, dropouts,
// and the CPU an idle engine uses. Run by bench/run against a private server.
//
//   mci_bench latency <triggers> [<program> <drive c>]
//                                  every player, then the loud sound overlapping itself; with
//                                  a program and its sound folder (and $DISPLAY), clicks on
//                                  the real program too
//   mci_bench running <triggers>   only the rows with the stream running
//   mci_bench idle                 CPU seconds in the 10 s after one sound
//   mci_bench calls <drive c>      decoding a sound folder; time spent inside mciExecute
#include "panels/console_layout.h"
#include "panels/panel_tables.h"
#include "platform/audio/decoder.h"
#include "platform/mci/mci.h"
#include "sink_monitor.h"
#include "ui/twips.h"
#include "x_clicks.h"

#include <csignal>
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
constexpr float loudPeak = 0.891f; // -1 dBFS
const char* const playCommand = "Play c:\\brivo-fx\\bench.wav";

// A 1 kHz tone of the given peak, in both channels.
std::vector<float> tone(float peak, int frames) {
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i)
        samples.push_back(peak * float(std::sin(2 * M_PI * 1000.0 * i / SinkMonitor::rate)));
    return samples;
}

void writeWav(const fs::path& file, const std::vector<float>& mono, int repeat = 1) {
    SF_INFO info{};
    info.samplerate = SinkMonitor::rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    std::vector<float> stereo;
    for (float s : mono)
        stereo.insert(stereo.end(), {s, s});
    for (int i = 0; i < repeat; ++i)
        sf_writef_float(out, stereo.data(), sf_count_t(mono.size()));
    sf_close(out);
}

// The bench's sound folder; with programDriveC, the program's recordings are in it too and
// the program's RED ALERT button plays the bench tone.
fs::path makeDriveC(int bedSeconds = 1, const fs::path& programDriveC = {}) {
    const fs::path driveC = fs::temp_directory_path() / ("mci-bench-" + std::to_string(getpid()));
    fs::create_directories(driveC / "brivo-fx");
    if (!programDriveC.empty()) {
        fs::copy(programDriveC / "brivo-fx", driveC / "brivo-fx",
                 fs::copy_options::overwrite_existing);
        writeWav(driveC / "brivo-fx" / "redalert.wav", tone(0.5f, toneFrames));
    }
    writeWav(driveC / "brivo-fx" / "bench.wav", tone(0.5f, toneFrames));
    writeWav(driveC / "brivo-fx" / "loud.wav", tone(loudPeak, SinkMonitor::rate * 3 / 10));
    // A quiet bed below the onset threshold keeps the stream running under the tones.
    writeWav(driveC / "brivo-fx" / "bed.wav", std::vector<float>(SinkMonitor::rate, 0.01f),
             bedSeconds);
    setenv("ORVANE_DRIVE_C", driveC.c_str(), 1);
    return driveC;
}

enum Player {
    sampleCache,
    paplayer,
    engineIdle,
    programClick,
    floorBusy,
    engineBusy,
    floorLoaded,
    engineLoaded,
    players
};
const char* const playerNames[players] = {
    "server sample cache (floor)", "paplay per click",           "engine, output idle",
    "click on the program (Xvfb)", "floor, another sound plays", "engine, another sound plays",
    "floor, same + 2 CPU jobs",    "engine, same + 2 CPU jobs"};
// The floor each row is held against.
Player floorOf(Player player) {
    return player == engineBusy ? floorBusy : player == engineLoaded ? floorLoaded : sampleCache;
}
// A click later than this is late, whatever the percentiles say.
constexpr double lateMs = 15.0;

struct Trigger {
    Clock::time_point time;
    Player player;
};

void reapChildren() {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

pid_t spawn(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    return pid;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

struct Result {
    std::vector<double> latencyMs;
    int late = 0;
    mci::StartCounts starts; // the engine's own count over the row
    bool engine = false;
    int missing = 0;
    int dropouts = 0;
    int captureLost = 0; // dropouts where the capture itself lost frames, not counted above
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

void sleepRandom(std::mt19937& random, int fromMs, int toMs) {
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(fromMs, toMs)(random)));
}

// The program, started on the X display in $DISPLAY with the bench's sound folder and
// brought to its Main Sounds panel, with the pointer on RED ALERT.
class ProgramOnX {
public:
    bool start(const std::string& program) {
        if (!clicks_.connected())
            return false;
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        pid_ = spawn({program});
        const std::string caption = "Orvane Sound Modual";
        if (pid_ <= 0 || !clicks_.waitForWindow(caption, 30s))
            return false;
        clicks_.controlKey('m');
        if (!clicks_.waitForTitle(caption + " - [Main Sounds]", 10s))
            return false;
        for (const panels::PushButton& button : panels::form2Table().buttons)
            if (std::string(button.name) == "Command4") {
                const QPoint centre = ui::toPixels(button.place).center();
                clicks_.pointAt(centre.x(), centre.y() + menuBarHeight);
            }
        // The program decodes its recordings once its window is on screen.
        std::this_thread::sleep_for(2s);
        return true;
    }
    void click() { clicks_.click(); }
    ~ProgramOnX() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    // The menu bar above the panel, with the console's fonts on a virtual display.
    static constexpr int menuBarHeight = 18;
    XClicks clicks_;
    pid_t pid_ = 0;
};

// Peak level of what was captured from frame on, for the given time.
float peakFrom(const std::vector<float>& samples, std::size_t from, std::size_t frames) {
    float peak = 0;
    for (std::size_t i = from; i < std::min(samples.size(), from + frames); ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

// Latency of each player from trigger to the first loud sample's arrival at the capture;
// dropouts in every tone; then the loud sound, 8 times 20 ms apart and once. With
// onlyEngineRunning, only the rows with the stream running (for a run without real time).
// With a program, clicks on it take turns with the idle players.
int latency(int triggers, bool onlyEngineRunning, const std::string& program = {},
            const fs::path& programDriveC = {}) {
    // The bed outlasts both running rows, the floor's clicks taking turns with the engine's.
    const int seconds = triggers * 4 * 300 / 1000 + 5;
    const fs::path driveC = makeDriveC(seconds, programDriveC);
    ProgramOnX onX;
    if (!program.empty() && !onX.start(program)) {
        std::fprintf(stderr, "mci_bench: %s did not come to its Main Sounds panel\n",
                     program.c_str());
        return 1;
    }
    SinkMonitor monitor;
    const char* source = std::getenv("MCI_BENCH_MONITOR");
    if (!monitor.start(source ? source : "null.monitor")) {
        std::fprintf(stderr, "mci_bench: cannot record null.monitor\n");
        return 1;
    }
    // Start-up hook: connect and decode ahead, as the program does.
    mci::prepare("c:\\brivo-fx");
    std::this_thread::sleep_for(500ms);
    std::mt19937 random(12345);
    const bool floor = monitor.uploadSample("bench-tone", tone(0.5f, toneFrames));
    Result results[players];

    std::vector<Trigger> done;
    std::vector<Player> idlePlayers = {paplayer, engineIdle};
    if (floor)
        idlePlayers.insert(idlePlayers.begin(), sampleCache);
    if (!program.empty())
        idlePlayers.push_back(programClick);
    if (!onlyEngineRunning)
        for (std::size_t i = 0; i < idlePlayers.size() * std::size_t(triggers); ++i) {
            const Player player = idlePlayers[i % idlePlayers.size()];
            const Clock::time_point now = Clock::now();
            if (player == engineIdle)
                mciExecute(playCommand);
            else if (player == paplayer)
                spawn({"paplay", (driveC / "brivo-fx" / "bench.wav").string()});
            else if (player == programClick)
                onX.click();
            else
                monitor.playSample("bench-tone");
            done.push_back({now, player});
            // Past the tone and the output's idle time, so the next click finds it idle.
            sleepRandom(random, 300, 450);
            reapChildren();
        }
    // Clicks while another sound plays: the stream is running, not corked. The floor's
    // clicks take turns with the engine's, so both see the same load.
    // The bed is played once the output answers (on a busy machine it may still be connecting).
    for (int tries = 0; tries < 50 && mciExecute("Play c:\\brivo-fx\\bed.wav") != mci::Ok; ++tries)
        std::this_thread::sleep_for(100ms);
    std::vector<pid_t> jobs;
    for (Player player : {engineBusy, engineLoaded}) {
        if (player == engineLoaded)
            for (int job = 0; job < 2; ++job)
                jobs.push_back(spawn({"sh", "-c", "while :; do :; done"}));
        const mci::StartCounts before = mci::outputStartCounts();
        for (int i = 0; i < triggers * (floor ? 2 : 1); ++i) {
            sleepRandom(random, 200, 300);
            const Player now = floor && i % 2 == 1 ? floorOf(player) : player;
            done.push_back({Clock::now(), now});
            if (now == player)
                mciExecute(playCommand);
            else
                monitor.playSample("bench-tone");
        }
        std::this_thread::sleep_for(100ms); // the last start placed
        const mci::StartCounts after = mci::outputStartCounts();
        results[player].engine = true;
        results[player].starts = {after.rewritten - before.rewritten, after.lost - before.lost,
                                  after.waited - before.waited};
    }
    std::this_thread::sleep_for(200ms);
    for (pid_t job : jobs)
        kill(job, SIGKILL);
    reapChildren();

    // The loud sound, 8 times 20 ms apart, then once on its own.
    std::size_t loudFrom = 0;
    std::size_t aloneFrom = 0;
    if (!onlyEngineRunning) {
        std::this_thread::sleep_for(500ms);
        loudFrom = monitor.framesBy(Clock::now());
        for (int i = 0; i < 8; ++i) {
            mciExecute("Play c:\\brivo-fx\\loud.wav");
            std::this_thread::sleep_for(20ms);
        }
        std::this_thread::sleep_for(800ms);
        aloneFrom = monitor.framesBy(Clock::now());
        mciExecute("Play c:\\brivo-fx\\loud.wav");
        std::this_thread::sleep_for(800ms);
    }
    monitor.stop();

    const std::vector<float>& samples = monitor.samples();
    results[engineIdle].engine = true;
    for (const Trigger& trigger : done) {
        Result& result = results[trigger.player];
        const std::size_t from = monitor.framesBy(trigger.time);
        const std::size_t to = std::min(samples.size(), from + SinkMonitor::rate / 4);
        std::size_t onset = from;
        while (onset < to && std::abs(samples[onset]) < threshold)
            ++onset;
        if (onset == to || onset + toneFrames > samples.size()) {
            ++result.missing;
            continue;
        }
        const double ms =
            std::chrono::duration<double, std::milli>(monitor.arrivalOf(onset) - trigger.time)
                .count();
        result.latencyMs.push_back(ms);
        if (ms > lateMs) {
            ++result.late;
            // On the steady clock, to be found in the output's trace (ORVANE_OUTPUT_TRACE).
            if (std::getenv("MCI_BENCH_DEBUG"))
                std::fprintf(
                    stderr, "late: %s, trigger at %.3f ms, %.1f ms\n", playerNames[trigger.player],
                    std::chrono::duration<double, std::milli>(trigger.time.time_since_epoch())
                        .count(),
                    ms);
        }
        if (hasDropout(samples, onset)) {
            const bool lost = monitor.captureLost(onset, toneFrames);
            result.dropouts += !lost;
            result.captureLost += lost;
        }
    }
    std::printf("%-30s %6s %9s %9s %9s %5s %9s %12s\n", "trigger to sound", "sounds", "median",
                "p95", "max", "late", "dropouts", "p95 - floor");
    for (int i = onlyEngineRunning ? int(floorBusy) : 0; i < players; ++i) {
        const Result& r = results[i];
        if ((i == programClick && program.empty()) || r.latencyMs.empty())
            continue;
        std::printf("%-30s %6zu %7.2fms %7.2fms %7.2fms %5d %9d", playerNames[i],
                    r.latencyMs.size(), percentile(r.latencyMs, 0.5), percentile(r.latencyMs, 0.95),
                    percentile(r.latencyMs, 1), r.late, r.dropouts + r.missing);
        const std::vector<double>& floorMs = results[floorOf(Player(i))].latencyMs;
        if (i != floorBusy && i != floorLoaded && !floorMs.empty())
            std::printf(" %10.2fms", percentile(r.latencyMs, 0.95) - percentile(floorMs, 0.95));
        else
            std::printf(" %12s", "");
        // The engine's own count (the idle row's starts find the stream corked: none apply).
        if (r.engine && i != engineIdle)
            std::printf("   lost starts %llu, waited %llu",
                        static_cast<unsigned long long>(r.starts.lost),
                        static_cast<unsigned long long>(r.starts.waited));
        std::printf("\n");
        if (r.missing)
            std::printf("%-30s (%d of them never sounded)\n", "", r.missing);
        if (r.captureLost)
            std::printf("%-30s (%d more gaps where the capture lost frames)\n", "", r.captureLost);
    }
    if (!onlyEngineRunning) {
        const float fullScale = 32700.0f / 32768.0f;
        std::size_t clipped = 0;
        for (std::size_t i = loudFrom; i < aloneFrom; ++i)
            clipped += std::abs(samples[i]) >= fullScale;
        const float alone = peakFrom(samples, aloneFrom, std::size_t(SinkMonitor::rate));
        std::printf("-1 dBFS sound 8 times 20 ms apart: peak %.4f, %zu samples at or above "
                    "32700; once: level %+.2f dB against the file\n",
                    double(peakFrom(samples, loudFrom, aloneFrom - loudFrom)), clipped,
                    20 * std::log10(double(alone) / double(loudPeak)));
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
    const double cpuBefore = cpuSeconds();
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto start = Clock::now();
        const mci::Decoded decoded = mci::decodeFile(entry.path());
        decodeMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (decoded.status == mci::Ok) {
            names.push_back(entry.path().filename().string());
            bytes += decoded.sound->bytes();
        }
    }
    std::printf("decoding %zu recordings: %.0f ms in all, %.0f ms of CPU (goal <= 150), %.1f MB "
                "held\n",
                names.size(), decodeMs, (cpuSeconds() - cpuBefore) * 1000, double(bytes) / 1e6);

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
    if (mode == "latency" || mode == "running")
        return latency(argc > 2 ? std::atoi(argv[2]) : 60, mode == "running",
                       argc > 4 ? argv[3] : "", argc > 4 ? argv[4] : "");
    if (mode == "idle")
        return idle();
    if (mode == "calls" && argc > 2)
        return calls(argv[2]);
    std::fprintf(stderr,
                 "usage: mci_bench latency [triggers [program drive_c]] | running [triggers] | "
                 "idle | calls <drive c folder>\n");
    return 2;
}
