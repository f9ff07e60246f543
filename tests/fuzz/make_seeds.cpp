// Writes the fuzzers' seed corpora: every command the buttons send plus a table of other
// command shapes, and small sound files of many formats, channel counts and rates.
// Usage: make_seeds <command folder> <sound file folder>
#include "sound/cue_player.h"
#include "sound/recordings.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sndfile.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Command texts beyond those the recordings give: quoting, mixed case and slashes, dot segments
// that climb above the drive, trailing spaces and line ends, the fixture's loop, alias and fifo,
// another drive, no drive, an empty quoted path and a verb other than play.
const char* const commandShapes[] = {
    "play c:\\brivo-fx\\comm2.wav",
    "PLAY \"c:\\brivo-fx\\a b.wav\"",
    "Play c:/brivo-fx/sub/x.wav",
    "Play c:\\brivo-fx\\sub\\..\\..\\..\\redalert.wav",
    "Play C:\\BRIVO-FX\\.\\COMM2.WAV  \r\n",
    "Play c:\\brivo-fx\\loop\\loop",
    "Play c:\\brivo-fx\\alias\\deeper\\y.wav",
    "Play c:\\brivo-fx\\pipe.wav",
    "Play d:\\brivo-fx\\comm2.wav",
    "Play \\brivo-fx\\comm2.wav",
    "Play \"\"",
    "Stop c:\\brivo-fx\\comm2.wav",
};

struct Format {
    const char* name;
    int format;
};
// Each entry joins a libsndfile container with a sample encoding; a combination sf_open refuses
// makes writeTone return false and is skipped, not fatal.
const Format formats[] = {
    {"u8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8},     {"s16", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {"s24", SF_FORMAT_WAV | SF_FORMAT_PCM_24},    {"s32", SF_FORMAT_WAV | SF_FORMAT_PCM_32},
    {"float", SF_FORMAT_WAV | SF_FORMAT_FLOAT},   {"double", SF_FORMAT_WAV | SF_FORMAT_DOUBLE},
    {"ulaw", SF_FORMAT_WAV | SF_FORMAT_ULAW},     {"alaw", SF_FORMAT_WAV | SF_FORMAT_ALAW},
    {"ima", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM}, {"msadpcm", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM},
    {"gsm", SF_FORMAT_WAV | SF_FORMAT_GSM610},    {"wavex", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16},
    {"rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16},  {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
    {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},  {"vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
};
const int channelCounts[] = {1, 2, 6};
const int rates[] = {8000, 22050, 48000, 96000};

// Writes 400 frames of a sine per channel, and on success also a copy cut to half its byte size
// named with a -cut suffix; a file that fails to write fully or to close is removed and reported
// as not written.
bool writeTone(const fs::path& path, int format, int channels, int rate) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    constexpr int frames = 400;
    std::vector<float> samples;
    // Samples are interleaved frame by frame, and channel c of frame i is 0.5·sin(0.05·i·(c+1)),
    // so in a stereo file frame 10 holds about 0.240 and 0.421.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(0.5f * float(std::sin(0.05 * i * (c + 1))));
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    if (sf_close(file) != 0 || !written) {
        fs::remove(path);
        return false;
    }
    // And the same file cut in the middle, as an interrupted copy leaves it.
    fs::copy_file(path, path.string() + "-cut");
    fs::resize_file(path.string() + "-cut", fs::file_size(path) / 2);
    return true;
}
} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds <command folder> <sound file folder>\n");
        return 2;
    }
    const fs::path commands = argv[1];
    const fs::path sounds = argv[2];
    fs::create_directories(commands);
    fs::create_directories(sounds);

    int count = 0;
    // Names files command-0, command-1 and so on in writing order, so count ends as the number of
    // commands written.
    auto writeCommand = [&](const std::string& text) {
        std::ofstream(commands / ("command-" + std::to_string(count++))) << text;
    };
    // Every recording gives the exact command the buttons send, and a second one when it has
    // another spelling.
    for (const sound::Recording& recording : sound::recordings) {
        writeCommand(sound::CuePlayer::commandText(recording.fileName).toStdString());
        if (recording.otherSpelling)
            writeCommand(sound::CuePlayer::commandText(recording.otherSpelling).toStdString());
    }
    for (const char* shape : commandShapes)
        writeCommand(shape);

    int written = 0;
    for (const Format& format : formats)
        for (const int channels : channelCounts)
            for (const int rate : rates) {
                const std::string name = std::string(format.name) + "-" + std::to_string(channels) +
                                         "ch-" + std::to_string(rate);
                // The bool adds as 0 or 1, so written counts only files that were made; 16
                // formats, 3 channel counts and 4 rates try 192.
                written += writeTone(sounds / name, format.format, channels, rate);
            }
    std::printf("make_seeds: %d commands, %d sound files\n", count, written);
    // Fails only when no sound file could be made; the commands are written either way.
    return written > 0 ? 0 : 1;
}
