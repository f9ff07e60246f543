/*
 * Reads a PipeWire graph through its command-line tools. QuantumWatch::start runs pw-profiler
 * through sh in a fresh temporary folder. stop interrupts it, converts each logged cycle length to
 * frames at SinkMonitor::rate, and reports the quanta that fill at least 1% of cycles, most
 * frequent first. streamKindOf reads the whole pw-dump JSON and looks for an audio output stream
 * owned by the given process, either directly or through one of its clients, and returns which API
 * made it.
 */
#include "pipewire_graph.h"

#include "sink_monitor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

// Passed to the spawn calls so the child inherits this process's environment.
extern char** environ;

namespace fs = std::filesystem;

QuantumWatch::~QuantumWatch() {
    stop();
}

void QuantumWatch::start() {
    char pattern[] = "/tmp/quantum-watch-XXXXXX";
    // mkdtemp fills in the X's in place; on failure folder_ stays empty and stop() returns "-".
    if (!mkdtemp(pattern))
        return;
    folder_ = pattern;
    // pw-profiler leaves plot scripts in its working folder.
    std::string script = "cd '" + folder_ + "' && exec pw-profiler -o log >/dev/null 2>&1";
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), script.data(), nullptr};
    // When the spawn fails, pid_ goes back to 0 so stop() sends no signal but still looks for a
    // log.
    if (posix_spawnp(&pid_, "sh", nullptr, nullptr, argv, environ) != 0)
        pid_ = 0;
}

std::string QuantumWatch::stop() {
    if (folder_.empty())
        return "-";
    if (pid_ > 0) {
        kill(pid_, SIGINT);
        // Waiting for the exit before opening the log means the file is read only after the
        // profiler has finished with it.
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    // Each line is one cycle of the driver; its fourth column is the cycle's length in us.
    std::map<long, int> cycles;
    int total = 0;
    std::ifstream log(folder_ + "/log");
    for (std::string line; std::getline(log, line);) {
        std::istringstream fields(line);
        double column[4] = {};
        // Lines with fewer than four numbers, or with a length that is not positive, are skipped.
        if (!(fields >> column[0] >> column[1] >> column[2] >> column[3]) || column[3] <= 0)
            continue;
        // Microseconds become frames: 5333 us × 48000 / 1e6 rounds to 256.
        ++cycles[std::lround(column[3] * SinkMonitor::rate / 1e6)];
        ++total;
    }
    fs::remove_all(folder_);
    folder_.clear();
    if (total == 0)
        return "-";
    std::vector<std::pair<int, long>> byCount;
    for (const auto& [quantum, count] : cycles)
        byCount.emplace_back(count, quantum);
    // Reverse-sorting the (count, quantum) pairs puts the highest count first, and larger quanta
    // first on a tie.
    std::sort(byCount.rbegin(), byCount.rend());
    std::string text;
    for (const auto& [count, quantum] : byCount) {
        // With 1000 cycles, a quantum seen 9 times is dropped because 900 < 1000.
        if (count * 100 < total) // stray cycles while the graph switched
            continue;
        text += (text.empty() ? "" : ", ") + std::to_string(quantum);
        // Only a quantum that did not fill every cycle gets a share, for example 700 of 1000 gives
        // "1024 (70%)".
        if (count < total)
            text += " (" + std::to_string(count * 100 / total) + "%)";
    }
    return text;
}

std::string streamKindOf(pid_t pid) {
    FILE* dump = popen("pw-dump 2>/dev/null", "r");
    if (!dump)
        return {};
    std::string json;
    char block[65536];
    // Reads pw-dump's output in 64 KiB blocks until end of file.
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, dump)) > 0;)
        json.append(block, got);
    pclose(dump);
    // Output that is not a JSON array gives an empty array, and the function then returns empty.
    const QJsonArray objects = QJsonDocument::fromJson(QByteArray::fromStdString(json)).array();
    // pw-dump writes a number in the properties as a number or as a string.
    auto number = [](const QJsonValue& value) {
        // Missing or non-numeric values become -1, which matches no real process id.
        return value.isString() ? value.toString().toLong() : static_cast<long>(value.toDouble(-1));
    };
    auto processOf = [&](const QJsonObject& props) {
        return number(props["application.process.id"]);
    };
    // A native stream's node may carry the process only on its client.
    std::vector<long> ourClients;
    // The first pass collects the ids of clients that belong to pid, for the nodes checked in the
    // second pass.
    for (const QJsonValue& object : objects)
        if (object["type"].toString().endsWith("Client") &&
            processOf(object["info"]["props"].toObject()) == pid)
            ourClients.push_back(static_cast<long>(object["id"].toDouble()));
    for (const QJsonValue& object : objects) {
        const QJsonObject props = object["info"]["props"].toObject();
        const long client = number(props["client.id"]);
        const bool ours = processOf(props) == pid || std::find(ourClients.begin(), ourClients.end(),
                                                               client) != ourClients.end();
        if (!ours || props["media.class"].toString() != "Stream/Output/Audio")
            continue;
        // The first matching output stream decides the answer.
        return props["client.api"].toString() == "pipewire-pulse" ? "pulse layer" : "native";
    }
    return {};
}
