// Trigger-to-sound latency of our engine and of paplay at a null sink's monitor, dropouts,
// and the CPU an idle engine uses. Run by bench/run against a private server.
//
//   mci_bench latency <triggers> [<program> <drive c>]
//                                  every player, then the loud sound overlapping itself; with
//                                  a program and its sound folder (and $DISPLAY), clicks on
//                                  the real program too
//   mci_bench running <triggers>   only the rows with the stream running
//   mci_bench idle                 CPU seconds in the 10 s after one sound
//   mci_bench calls <drive c>      decoding a sound folder, beside the bare libraries; time
//                                  spent inside mciExecute
//   mci_bench resample <file> <reference>
//                                  the file as our decoder brings it to 48 kHz against a
//                                  reference render of it at 48 kHz (e.g. `sox file -r 48000
//                                  -b 16 reference.wav`): SNR in dB after aligning the two
//   mci_bench first <runs>          the first click of a fresh engine, 2 s after it was
//                                  prepared, against its second click
//   mci_bench neighbour <seconds> <player...>
//                                  another client plays a 1 kHz sine (the player, given the
//                                  sine's file after its arguments) while a child process
//                                  starts our engine, clicks, idles and ends: breaks in it
//
// Set by bench/run: MCI_BENCH_MONITOR (the source to record), MCI_BENCH_LOAD_TRIGGERS (clicks
// in the rows with CPU-bound jobs), MCI_BENCH_SKIP (rows left out: floor, paplay,
// anchor: the bare native stream on PipeWire),
// MCI_BENCH_FLOOR_FILE (where the floors' p95 are kept for a later run that skips them),
// MCI_BENCH_PIPEWIRE=1 (note the graph's quantum and our stream's kind), MCI_BENCH_LABEL and
// MCI_BENCH_SUMMARY (a file that collects one line per row for the closing table).
// MCI_BENCH_DEBUG=1 writes each late click, damaged click and dropout to stderr, a late
// click with its trigger on the steady clock, the clock of the output's trace
// (ORVANE_OUTPUT_TRACE).
#include "bare_decode.h"
#include "click_damage.h"
#include "native_tone.h"
#include "panels/console_layout.h"
#include "panels/panel_tables.h"
#include "pipewire_graph.h"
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
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
// Spins, and ends by itself soon after the bench does (should the bench be killed before it
// ends its jobs).
const char* const cpuBoundJob =
    "i=0; while :; do i=$((i+1)); [ $i -lt 200000 ] || { kill -0 $PPID || exit; i=0; }; done";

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

// In the running rows the floor's clicks take turns with the engine's, so that each engine
// row is held against the floor under the same load; on PipeWire a bare native stream's
// clicks (the graph's own limit for a native client) take turns with them too.
enum Player {
    sampleCache,
    paplayer,
    engineIdle,
    programClick,
    floorBusy,
    anchorBusy,
    engineBusy,
    floorLoaded,
    anchorLoaded,
    engineLoaded,
    players
};
const char* const playerNames[players] = {
    "server sample cache (floor)", "paplay per click",           "engine, output idle",
    "click on the program (Xvfb)", "floor, another sound plays", "bare native 256 stream",
    "engine, another sound plays", "floor, same + 2 CPU jobs",   "bare native, + 2 CPU jobs",
    "engine, same + 2 CPU jobs"};
bool isFloor(Player player) {
    return player == sampleCache || player == floorBusy || player == floorLoaded;
}
// The floor a row is held against.
Player floorOf(Player player) {
    return player == engineBusy ? floorBusy : player == engineLoaded ? floorLoaded : sampleCache;
}
Player anchorOf(Player player) {
    return player == engineBusy ? anchorBusy : anchorLoaded;
}
// A click later than this is late, whatever the percentiles say.
constexpr double lateMs = 15;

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
    int missing = 0;
    int dropouts = 0;
    int captureLost = 0;    // dropouts where the capture itself lost frames, not counted above
    ClickDamage damageSeen; // each kind of damage seen at least once
    int damaged = 0;
    int damagedCaptureLost = 0; // damaged where the capture itself lost frames, not counted
    std::string quantum = "-";
    bool counted = false;    // the engine's own count of starts below covers this row
    mci::StartCounts starts; // where the engine's output placed the row's sounds
};

mci::StartCounts startsSince(const mci::StartCounts& before) {
    const mci::StartCounts now = mci::outputStartCounts();
    return {now.known, now.rewritten - before.rewritten, now.lost - before.lost,
            now.waited - before.waited};
}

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

constexpr std::size_t noOnset = std::size_t(-1);

// The first loud sample at or after frame from, within frames; noOnset when there is none.
std::size_t onsetWithin(const std::vector<float>& samples, std::size_t from, std::size_t frames) {
    const std::size_t to = std::min(samples.size(), from + frames);
    for (std::size_t i = from; i < to; ++i)
        if (std::abs(samples[i]) >= threshold)
            return i;
    return noOnset;
}

// Runs a session of clicks in a child process (mci_bench <mode> <times file>) and waits for it
// to end; the child writes its clicks' times to timesFile.
void runSessionChild(const char* mode, const fs::path& timesFile) {
    char* childArgv[] = {const_cast<char*>("mci_bench"), const_cast<char*>(mode),
                         const_cast<char*>(timesFile.c_str()), nullptr};
    pid_t child = 0;
    posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, childArgv, environ);
    waitpid(child, nullptr, 0);
}

std::vector<Clock::time_point> clickTimes(const fs::path& timesFile) {
    std::vector<Clock::time_point> times;
    std::ifstream in(timesFile);
    for (Clock::rep ticks; in >> ticks;)
        times.emplace_back(Clock::duration(ticks));
    return times;
}

int envInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

std::string envText(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool onPipeWire() {
    return envText("MCI_BENCH_PIPEWIRE") == "1";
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

// A fault a listener hears in a click (a gap, a lost start, a stretch, a second start), apart
// from faults of the capture itself.
void noteDamage(Result& result, const SinkMonitor& monitor, std::size_t onset) {
    // Above the quiet bed (0.01) under the running rows, below the tone's smallest sample
    // away from a zero crossing (0.065).
    const float quiet = 0.03f;
    const ClickDamage damage = inspectClick(monitor.samples(), onset, toneFrames, 1000, quiet);
    if (!damage.any())
        return;
    if (monitor.captureLost(onset, toneFrames)) {
        ++result.damagedCaptureLost;
        return;
    }
    ++result.damaged;
    ClickDamage& seen = result.damageSeen;
    seen.gap = seen.gap || damage.gap;
    seen.shortened = seen.shortened || damage.shortened;
    seen.stretched = seen.stretched || damage.stretched;
    seen.jump = seen.jump || damage.jump;
    if (std::getenv("MCI_BENCH_DEBUG"))
        std::fprintf(stderr, "damaged click at frame %zu:%s%s%s%s\n", onset,
                     damage.gap ? " gap" : "", damage.shortened ? " short" : "",
                     damage.stretched ? " stretched" : "", damage.jump ? " jump" : "");
}

// Each floor row's p95: measured now (and kept in $MCI_BENCH_FLOOR_FILE, a line per floor
// row), or kept there by an earlier run that measured it. fromFile notes which are kept ones.
struct Floors {
    std::array<double, players> p95;
    std::array<bool, players> fromFile{};
};

Floors floorsOf(const Result (&results)[players]) {
    const std::string file = envText("MCI_BENCH_FLOOR_FILE");
    std::map<int, double> kept;
    if (!file.empty()) {
        std::ifstream in(file);
        int row = 0;
        double p95 = 0;
        while (in >> row >> p95)
            kept[row] = p95;
    }
    Floors floors;
    floors.p95.fill(NAN);
    for (int i = 0; i < players; ++i) {
        if (!isFloor(Player(i)))
            continue;
        floors.p95[std::size_t(i)] = percentile(results[i].latencyMs, 0.95);
        if (!std::isnan(floors.p95[std::size_t(i)])) {
            kept[i] = floors.p95[std::size_t(i)];
        } else if (kept.count(i)) {
            floors.p95[std::size_t(i)] = kept[i];
            floors.fromFile[std::size_t(i)] = true;
        }
    }
    if (!file.empty()) {
        std::ofstream out(file);
        for (auto [row, p95] : kept)
            out << row << " " << p95 << "\n";
    }
    return floors;
}

std::string oneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f", value);
    return text;
}

std::string damageKinds(const ClickDamage& seen) {
    std::string kinds;
    for (auto [yes, name] : {std::pair{seen.gap, "gap"}, std::pair{seen.shortened, "short"},
                             std::pair{seen.stretched, "long"}, std::pair{seen.jump, "jump"}})
        if (yes)
            kinds += (kinds.empty() ? "" : ",") + std::string(name);
    return kinds.empty() ? "-" : kinds;
}

// The engine's own count of where its output placed a row's sounds, or "-" where it keeps
// none (a native PipeWire stream mixes a new sound into its next cycle: nothing to rewrite).
std::string countOf(const Result& r, std::uint64_t count) {
    return r.counted && r.starts.known ? std::to_string(count) : "-";
}

// The p95 against the floor the row is held against, or "-" for a floor row or without one.
std::string againstFloor(const Result& r, Player row, const Floors& floors, bool verdict) {
    const double floorP95 = floors.p95[std::size_t(floorOf(row))];
    if (isFloor(row) || std::isnan(floorP95) || r.latencyMs.empty())
        return "-";
    const double p95 = percentile(r.latencyMs, 0.95);
    return (verdict ? (p95 <= floorP95 + 5 ? "yes, " : "no, ") : "") + oneDecimal(p95 - floorP95) +
           (verdict ? " ms" : "");
}

// Beside the latency table: clicks later than 15 ms, clicks a listener hears damaged, the
// output's own count of starts it rewrote ahead of the play point, of those that lost their
// start and of those that waited behind the buffer, the p95 against its floor's + 5 ms, the
// graph's quantum and our stream's kind. One line per row goes to $MCI_BENCH_SUMMARY too.
void printSoundChecks(const Result (&results)[players], int firstRow, bool withProgram,
                      const Floors& floors, const std::string& outputKind) {
    const std::string label = envText("MCI_BENCH_LABEL");
    std::ofstream summary;
    if (!envText("MCI_BENCH_SUMMARY").empty())
        summary.open(envText("MCI_BENCH_SUMMARY"), std::ios::app);
    std::printf("%-30s %6s %5s %-22s %5s %9s %11s %6s %-16s %-9s %s\n", "whole and on time",
                "sounds", "late", "damaged", "holes", "rewritten", "lost starts", "waited",
                "p95 <= floor+5", "quantum", "output");
    for (int i = firstRow; i < players; ++i) {
        const Result& r = results[i];
        if ((i == programClick && !withProgram) || (r.latencyMs.empty() && !r.missing))
            continue;
        const auto late = std::count_if(r.latencyMs.begin(), r.latencyMs.end(),
                                        [](double ms) { return ms > lateMs; });
        const bool engine = i == engineIdle || i == engineBusy || i == engineLoaded;
        std::string kinds = damageKinds(r.damageSeen);
        if (r.missing)
            kinds = (kinds == "-" ? "" : kinds + ",") + "silent";
        const std::string damaged = std::to_string(r.damaged + r.missing) + " " + kinds;
        const std::string output = engine ? outputKind : "-";
        const std::string rewritten = countOf(r, r.starts.rewritten);
        const std::string lost = countOf(r, r.starts.lost);
        const std::string waited = countOf(r, r.starts.waited);
        std::string against = againstFloor(r, Player(i), floors, true);
        if (against != "-" && floors.fromFile[std::size_t(floorOf(Player(i)))])
            against += " (kept)";
        std::printf("%-30s %6zu %5ld %-22s %5d %9s %11s %6s %-16s %-9s %s\n", playerNames[i],
                    r.latencyMs.size(), long(late), damaged.c_str(), r.damagedCaptureLost,
                    rewritten.c_str(), lost.c_str(), waited.c_str(), against.c_str(),
                    r.quantum.c_str(), output.c_str());
        char line[512];
        std::snprintf(line, sizeof line, "%s|%s|%zu|%.2f|%.2f|%ld|%d|%d|%s|%s|%s|%s|%s|%s\n",
                      label.c_str(), playerNames[i], r.latencyMs.size(),
                      percentile(r.latencyMs, 0.5), percentile(r.latencyMs, 0.95), long(late),
                      r.damaged + r.missing, r.damagedCaptureLost, rewritten.c_str(), lost.c_str(),
                      waited.c_str(), againstFloor(r, Player(i), floors, false).c_str(),
                      r.quantum.c_str(), output.c_str());
        if (summary)
            summary << line;
    }
}

// Latency of each player from trigger to the first loud sample's arrival at the capture;
// dropouts in every tone; then the loud sound, 8 times 20 ms apart and once. With
// onlyEngineRunning, only the rows with the stream running (for a run without real time).
// With a program, clicks on it take turns with the idle players; in the running rows the
// sample cache's clicks take turns with the engine's.
int latency(int triggers, bool onlyEngineRunning, const std::string& program = {},
            const fs::path& programDriveC = {}) {
    const int loadTriggers = envInt("MCI_BENCH_LOAD_TRIGGERS", triggers);
    const std::string skip = envText("MCI_BENCH_SKIP");
    const bool floorWanted = skip.find("floor") == std::string::npos;
    const bool anchorWanted = onPipeWire() && skip.find("anchor") == std::string::npos;
    // The bed outlasts the running rows: the engine's clicks, the floor's and the anchor's.
    const int playersTakingTurns = 1 + int(floorWanted) + int(anchorWanted);
    const int seconds = (triggers + loadTriggers) * playersTakingTurns * 300 / 1000 + 5;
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
    const bool floor = floorWanted && monitor.uploadSample("bench-tone", tone(0.5f, toneFrames));

    std::vector<Trigger> done;
    std::vector<Player> idlePlayers = {engineIdle};
    if (skip.find("paplay") == std::string::npos)
        idlePlayers.insert(idlePlayers.begin(), paplayer);
    if (floor)
        idlePlayers.insert(idlePlayers.begin(), sampleCache);
    if (!program.empty())
        idlePlayers.push_back(programClick);
    Result results[players];
    QuantumWatch quantum;
    if (onPipeWire())
        quantum.start();
    const mci::StartCounts idleBefore = mci::outputStartCounts();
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
    results[engineIdle].counted = true;
    results[engineIdle].starts = startsSince(idleBefore);
    if (onPipeWire()) {
        const std::string seen = quantum.stop();
        for (Player player : idlePlayers)
            results[player].quantum = seen;
    }
    // Clicks while another sound plays: the stream is running, not corked. The bed is played
    // once the output answers (on a busy machine it may still be connecting).
    const char* const bedCommand = "Play c:\\brivo-fx\\bed.wav";
    for (int tries = 0; tries < 50 && mciExecute(bedCommand) != mci::Ok; ++tries)
        std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(100ms); // the bed's own start placed before the count begins
    NativeTone anchor(tone(0.5f, toneFrames));
    const bool anchorOn = anchorWanted && anchor.start();
    std::vector<pid_t> jobs;
    for (Player player : {engineBusy, engineLoaded}) {
        if (player == engineLoaded)
            for (int job = 0; job < 2; ++job)
                jobs.push_back(spawn({"sh", "-c", cpuBoundJob}));
        if (onPipeWire())
            quantum.start();
        const mci::StartCounts before = mci::outputStartCounts();
        const int clicks = player == engineLoaded ? loadTriggers : triggers;
        std::vector<Player> turns = {player};
        if (floor)
            turns.push_back(floorOf(player));
        if (anchorOn)
            turns.push_back(anchorOf(player));
        for (std::size_t i = 0; i < std::size_t(clicks) * turns.size(); ++i) {
            sleepRandom(random, 200, 300);
            const Player now = turns[i % turns.size()];
            done.push_back({Clock::now(), now});
            if (now == player)
                mciExecute(playCommand);
            else if (now == anchorOf(player))
                anchor.play();
            else
                monitor.playSample("bench-tone");
        }
        std::this_thread::sleep_for(100ms); // the last start placed
        results[player].counted = true;
        results[player].starts = startsSince(before);
        if (onPipeWire())
            results[player].quantum = results[floorOf(player)].quantum =
                results[anchorOf(player)].quantum = quantum.stop();
    }
    const std::string outputKind = onPipeWire() ? streamKindOf(getpid()) : "libpulse";
    std::this_thread::sleep_for(200ms);
    for (pid_t job : jobs) {
        kill(job, SIGKILL);
        waitpid(job, nullptr, 0);
    }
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
    for (const Trigger& trigger : done) {
        Result& result = results[trigger.player];
        const std::size_t onset =
            onsetWithin(samples, monitor.framesBy(trigger.time), SinkMonitor::rate / 4);
        if (onset == noOnset || onset + toneFrames > samples.size()) {
            ++result.missing;
            continue;
        }
        const double ms =
            std::chrono::duration<double, std::milli>(monitor.arrivalOf(onset) - trigger.time)
                .count();
        result.latencyMs.push_back(ms);
        if (ms > lateMs && std::getenv("MCI_BENCH_DEBUG"))
            std::fprintf(
                stderr, "late: %s, trigger at %.3f ms on the steady clock, %.1f ms\n",
                playerNames[trigger.player],
                std::chrono::duration<double, std::milli>(trigger.time.time_since_epoch()).count(),
                ms);
        if (hasDropout(samples, onset)) {
            const bool lost = monitor.captureLost(onset, toneFrames);
            result.dropouts += !lost;
            result.captureLost += lost;
        }
        noteDamage(result, monitor, onset);
    }
    const Floors floors = floorsOf(results);
    const int firstRow = onlyEngineRunning ? int(floorBusy) : 0;
    std::printf("%-30s %6s %9s %9s %9s %9s %12s\n", "trigger to sound", "sounds", "median", "p95",
                "max", "dropouts", "p95 - floor");
    for (int i = firstRow; i < players; ++i) {
        const Result& r = results[i];
        if ((i == programClick && program.empty()) || (r.latencyMs.empty() && !r.missing))
            continue;
        const std::string against = againstFloor(r, Player(i), floors, false);
        std::printf("%-30s %6zu %7.2fms %7.2fms %7.2fms %9d %10s%s\n", playerNames[i],
                    r.latencyMs.size(), percentile(r.latencyMs, 0.5), percentile(r.latencyMs, 0.95),
                    percentile(r.latencyMs, 1), r.dropouts + r.missing, against.c_str(),
                    against == "-" ? "  " : "ms");
        if (r.missing)
            std::printf("%-30s (%d of them never sounded)\n", "", r.missing);
        if (r.captureLost)
            std::printf("%-30s (%d more gaps where the capture lost frames)\n", "", r.captureLost);
    }
    printSoundChecks(results, firstRow, !program.empty(), floors, outputKind);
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
// The recordings of the folder decoded, then played through the default session the way
// clicks do: how much CPU decoding takes against libsndfile and libsoxr alone, and how long a
// click spends in mciExecute.
int calls(const fs::path& driveC) {
    const fs::path folder = driveC / "brivo-fx";
    std::vector<std::string> names;
    std::size_t bytes = 0;
    // Ours and the bare libraries take turns, five rounds each, so the machine's noise falls on
    // both alike; compare the ratio.
    std::vector<double> oursMs, bareMs;
    for (int round = 0; round < 5; ++round) {
        names.clear();
        bytes = 0;
        double before = cpuSeconds();
        for (const auto& entry : fs::directory_iterator(folder)) {
            const mci::Decoded decoded = mci::decodeFile(entry.path());
            if (decoded.status == mci::Ok) {
                names.push_back(entry.path().filename().string());
                bytes += decoded.sound->bytes();
            }
        }
        oursMs.push_back((cpuSeconds() - before) * 1000);
        before = cpuSeconds();
        decodeBare(folder, mci::outputRate);
        bareMs.push_back((cpuSeconds() - before) * 1000);
    }
    const double ours = percentile(oursMs, 0.5), bare = percentile(bareMs, 0.5);
    std::printf("decoding %zu recordings, CPU, median of 5: ours %.0f ms, libsndfile + libsoxr "
                "alone %.0f ms (%.2fx); %.1f MB held\n",
                names.size(), ours, bare, ours / bare, double(bytes) / 1e6);

    setenv("ORVANE_DRIVE_C", driveC.c_str(), 1);
    mci::prepare("c:\\brivo-fx");
    std::this_thread::sleep_for(std::chrono::milliseconds(int(ours) * 2 + 500));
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

// Signal to error of our decoded file against a reference at the output rate, after the best
// alignment within a few milliseconds (converters differ in their delay by a few frames).
int resample(const fs::path& file, const fs::path& referenceFile) {
    const mci::Decoded decoded = mci::decodeFile(file);
    if (decoded.status != mci::Ok) {
        std::fprintf(stderr, "mci_bench: cannot decode %s\n", file.c_str());
        return 1;
    }
    const mci::Sound& sound = *decoded.sound;
    if (sound.isStream()) {
        std::fprintf(stderr, "mci_bench: %s streams; compare files of up to %d s\n", file.c_str(),
                     mci::longestWholeSeconds);
        return 1;
    }
    const auto channels = static_cast<std::size_t>(sound.channels());
    std::vector<double> ours;
    for (std::size_t frame = 0; frame < sound.frames();) {
        std::size_t count = sound.frames() - frame;
        const std::int16_t* samples = sound.read(frame, count);
        for (std::size_t i = 0; i < count * channels; ++i)
            ours.push_back(samples[i] / 32768.0);
        frame += count;
    }
    SF_INFO info{};
    SNDFILE* in = sf_open(referenceFile.c_str(), SFM_READ, &info);
    if (!in || info.samplerate != mci::outputRate || std::size_t(info.channels) != channels) {
        std::fprintf(stderr, "mci_bench: %s is not a %d Hz reference with %zu channels\n",
                     referenceFile.c_str(), mci::outputRate, channels);
        if (in)
            sf_close(in);
        return 1;
    }
    std::vector<double> reference(std::size_t(info.frames) * channels);
    sf_readf_double(in, reference.data(), info.frames);
    sf_close(in);

    const std::ptrdiff_t oursFrames = std::ptrdiff_t(ours.size() / channels);
    const std::ptrdiff_t referenceFrames = std::ptrdiff_t(reference.size() / channels);
    // Our frame f + lag against the reference's frame f.
    const auto measure = [&](std::ptrdiff_t lag) {
        double signal = 0, error = 0;
        for (std::ptrdiff_t f = std::max<std::ptrdiff_t>(0, -lag);
             f < referenceFrames && f + lag < oursFrames; ++f)
            for (std::size_t c = 0; c < channels; ++c) {
                const double want = reference[std::size_t(f) * channels + c];
                const double got = ours[std::size_t(f + lag) * channels + c];
                signal += want * want;
                error += (got - want) * (got - want);
            }
        return std::pair{signal, error};
    };
    std::ptrdiff_t bestLag = 0;
    double bestSnr = -INFINITY;
    for (std::ptrdiff_t lag = -mci::outputRate / 200; lag <= mci::outputRate / 200; ++lag) {
        const auto [signal, error] = measure(lag);
        const double snr = 10 * std::log10(signal / std::max(error, 1e-30));
        if (snr > bestSnr) {
            bestSnr = snr;
            bestLag = lag;
        }
    }
    std::printf("resample %s: %.1f dB SNR against %s (%td frames later; %td against %td frames)\n",
                file.filename().c_str(), bestSnr, referenceFile.filename().c_str(), bestLag,
                oursFrames, referenceFrames);
    return 0;
}

// The child's side of first(): a fresh engine, prepared as the program does once its window
// is up, left alone for a while, then two clicks; writes their times to timesFile.
int firstClickSession(const fs::path& timesFile) {
    mci::prepare("c:\\brivo-fx");
    std::this_thread::sleep_for(2s);
    std::ofstream times(timesFile);
    for (int i = 0; i < 2; ++i) {
        times << Clock::now().time_since_epoch().count() << std::endl;
        mciExecute(playCommand);
        std::this_thread::sleep_for(500ms);
    }
    return 0;
}

// The first click of a fresh engine against its second: runs firstClickSession() in a new
// process each time and finds both clicks' onsets at the monitor.
int first(int runs) {
    const fs::path driveC = makeDriveC();
    const fs::path timesFile = driveC / "clicks";
    SinkMonitor monitor;
    const std::string source = envText("MCI_BENCH_MONITOR");
    if (!monitor.start(source.empty() ? "null.monitor" : source)) {
        std::fprintf(stderr, "mci_bench: cannot record the monitor\n");
        return 1;
    }
    std::vector<std::pair<Clock::time_point, int>> clicks;
    for (int run = 0; run < runs; ++run) {
        runSessionChild("first-session", timesFile);
        int index = 0;
        for (Clock::time_point time : clickTimes(timesFile))
            clicks.emplace_back(time, index++);
        std::this_thread::sleep_for(300ms);
    }
    std::this_thread::sleep_for(300ms);
    monitor.stop();
    std::vector<double> ms[2];
    int missing = 0;
    const std::vector<float>& samples = monitor.samples();
    for (const auto& [time, index] : clicks) {
        const std::size_t onset =
            onsetWithin(samples, monitor.framesBy(time), SinkMonitor::rate / 2);
        if (onset == noOnset) {
            ++missing;
            continue;
        }
        ms[std::min(index, 1)].push_back(
            std::chrono::duration<double, std::milli>(monitor.arrivalOf(onset) - time).count());
    }
    const char* const names[2] = {"first click, 2 s after prepare", "second click, 500 ms later"};
    for (int i = 0; i < 2; ++i)
        std::printf("%-32s %4zu runs: median %6.2f ms, p95 %6.2f ms, max %6.2f ms\n", names[i],
                    ms[i].size(), percentile(ms[i], 0.5), percentile(ms[i], 0.95),
                    percentile(ms[i], 1));
    if (missing)
        std::printf("(%d clicks never sounded)\n", missing);
    fs::remove_all(driveC);
    return 0;
}

// The neighbour's test: our clicks are a 100 Hz tone, which the 1 kHz sine's break test lets
// pass, so a break anywhere, even under a click, is a break in the neighbour's sound.
constexpr double neighbourHz = 1000;
constexpr float neighbourLevel = 0.25f;
constexpr int sessionClicks = 20;
constexpr auto sessionIdle = 3s;
constexpr auto baseline = 5s;
const char* const lowCommand = "Play c:\\brivo-fx\\low.wav";

std::vector<float> sine(double frequency, float peak, int frames) {
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i)
        samples.push_back(peak * float(std::sin(2 * M_PI * frequency * i / SinkMonitor::rate)));
    return samples;
}

// The child's side: a session of clicks on our engine, a stretch of idleness, then the end of
// the process (and with it the end of our stream). Writes the clicks' times to timesFile.
int neighbourSession(const fs::path& timesFile) {
    mci::prepare("c:\\brivo-fx");
    std::this_thread::sleep_for(1s);
    std::mt19937 random(777);
    std::ofstream times(timesFile);
    for (int i = 0; i < sessionClicks; ++i) {
        times << Clock::now().time_since_epoch().count() << "\n";
        mciExecute(lowCommand);
        sleepRandom(random, 400, 600);
    }
    times.close();
    std::this_thread::sleep_for(sessionIdle);
    return 0;
}

// Another client plays a continuous 1 kHz sine through player while a child process runs
// neighbourSession(); counts the breaks in the sine at the sink's monitor, by phase of the
// session: our stream's start (the first click), the clicks, the idle stretch, the end.
int neighbour(std::vector<std::string> player) {
    const fs::path driveC = makeDriveC();
    writeWav(driveC / "brivo-fx" / "low.wav", sine(100, 0.2f, toneFrames));
    const fs::path sineFile = driveC / "neighbour.wav";
    writeWav(sineFile, sine(neighbourHz, neighbourLevel, SinkMonitor::rate), 30);
    const fs::path timesFile = driveC / "clicks";
    SinkMonitor monitor;
    const std::string source = envText("MCI_BENCH_MONITOR");
    // Large reads, so that the capture does not hold the graph's quantum down.
    if (!monitor.start(source.empty() ? "null.monitor" : source, 50)) {
        std::fprintf(stderr, "mci_bench: cannot record the monitor\n");
        return 1;
    }
    QuantumWatch quantum;
    if (onPipeWire())
        quantum.start();
    player.push_back(sineFile.string());
    const pid_t playerPid = spawn(player);
    std::this_thread::sleep_for(2s);
    // A stretch without our engine first: the breaks the machine causes on its own.
    const std::size_t from = monitor.framesBy(Clock::now());
    std::this_thread::sleep_for(baseline);
    const std::size_t childFrom = monitor.framesBy(Clock::now());
    runSessionChild("neighbour-session", timesFile);
    const std::size_t ended = monitor.framesBy(Clock::now());
    std::this_thread::sleep_for(2s);
    const std::size_t to = monitor.framesBy(Clock::now() - 200ms);
    kill(playerPid, SIGTERM);
    waitpid(playerPid, nullptr, 0);
    const std::string quanta = onPipeWire() ? quantum.stop() : "-";
    monitor.stop();

    std::vector<std::size_t> clicks;
    for (Clock::time_point time : clickTimes(timesFile))
        clicks.push_back(monitor.framesBy(time));
    fs::remove_all(driveC);
    if (clicks.empty()) {
        std::fprintf(stderr, "mci_bench: the session played no click\n");
        return 1;
    }
    const std::size_t afterClick = SinkMonitor::rate * 3 / 10;
    const std::vector<std::size_t> breaks = sineBreaks(monitor.samples(), from, to, neighbourHz,
                                                       neighbourLevel, SinkMonitor::rate / 50);
    int before = 0, atStart = 0, duringClicks = 0, idle = 0, atEnd = 0;
    for (std::size_t at : breaks) {
        if (std::getenv("MCI_BENCH_DEBUG")) {
            const auto click = std::upper_bound(clicks.begin(), clicks.end(), at);
            std::fprintf(stderr, "break at %.1f ms after click %td\n",
                         click == clicks.begin()
                             ? -1.0
                             : double(at - *std::prev(click)) * 1000 / SinkMonitor::rate,
                         click - clicks.begin());
        }
        if (at < childFrom)
            ++before;
        else if (at < clicks.front() + afterClick) // the child connects, then the first click
            ++atStart;
        else if (at < clicks.back() + afterClick)
            ++duringClicks;
        else if (at < ended)
            ++idle;
        else
            ++atEnd;
    }
    std::string who;
    for (std::size_t i = 0; i + 1 < player.size(); ++i)
        who += (who.empty() ? "" : " ") + player[i];
    std::printf(
        "neighbour's 1 kHz sine (%s) while our engine starts, clicks %d times, idles %lld "
        "s and ends: %zu breaks (in %lld s before, without us: %d; our start %d, clicks %d, idle "
        "%d, end %d); "
        "quantum %s\n",
        who.c_str(), sessionClicks, static_cast<long long>(sessionIdle.count()), breaks.size(),
        static_cast<long long>(baseline.count()), before, atStart, duringClicks, idle, atEnd,
        quanta.c_str());
    if (monitor.overflows())
        std::printf("  (the capture overflowed %zu times)\n", monitor.overflows());
    if (!envText("MCI_BENCH_SUMMARY").empty()) {
        char line[512];
        std::snprintf(line, sizeof line,
                      "%s|neighbour's sine: breaks (without "
                      "us/start/clicks/idle/end)|%d|-|-|-|%d/%d/%d/%d/%d|-|-|-|-|-|"
                      "%s|-\n",
                      envText("MCI_BENCH_LABEL").c_str(), sessionClicks, before, atStart,
                      duringClicks, idle, atEnd, quanta.c_str());
        std::ofstream(envText("MCI_BENCH_SUMMARY"), std::ios::app) << line;
    }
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
    if (mode == "resample" && argc > 3)
        return resample(argv[2], argv[3]);
    if (mode == "neighbour" && argc > 2)
        return neighbour(std::vector<std::string>(argv + 2, argv + argc));
    if (mode == "first")
        return first(argc > 2 ? std::atoi(argv[2]) : 10);
    if (mode == "first-session" && argc > 2)
        return firstClickSession(argv[2]);
    if (mode == "neighbour-session" && argc > 2)
        return neighbourSession(argv[2]);
    std::fprintf(stderr,
                 "usage: mci_bench latency [triggers [program drive_c]] | running [triggers] | "
                 "idle | calls <drive c folder> | resample <file> <48 kHz reference> | "
                 "first [runs] | neighbour <player command>\n");
    return 2;
}
