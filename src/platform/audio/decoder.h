#pragma once
// Reads sound files into sounds, a block at a time.
//
// Bounds, checked against the file's header before anything is allocated for the file:
// - rates from lowestRate to highestRate, 1 to mostChannels channels (channels beyond two are
//   folded into the two sides: even-numbered ones left, odd-numbered ones right);
// - a recording of up to longestWholeSeconds is held whole; a longer one streams from its file
//   through a ring of Sound::streamBlocks blocks (1.4 s) and is never held whole;
// - a header that claims fewer frames than the file holds gets its claim: the rest is cut.
// A file outside these bounds, with no frames, or unreadable is UnsupportedFile.
#include "platform/audio/sound.h"
#include "platform/audio/status.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace mci {

inline constexpr int lowestRate = 1000;
inline constexpr int highestRate = 384000;
inline constexpr int mostChannels = 8;
inline constexpr int longestWholeSeconds = 60;

// Decodes one file into its sound, block by block.
class DecodeJob {
public:
    enum Progress {
        More,    // call step() again
        Waiting, // a stream's ring is full: call again once the mixer has moved on
        Done,    // the sound is finished
    };

    virtual ~DecodeJob() = default;
    // The sound being written; a play may start it at once.
    virtual SoundPtr sound() const = 0;
    // Decodes about one block more. May throw (std::bad_alloc among others).
    virtual Progress step() = 0;
    // Finishes the sound where it is (cancelled, or step() threw); the job has then failed.
    virtual void abandon() noexcept = 0;
    // After Done: Ok, or UnsupportedFile when nothing could be decoded.
    virtual Status status() const noexcept = 0;
    // The file, for reports.
    virtual const std::string& name() const noexcept = 0;
};

struct Opened {
    Status status = UnsupportedFile;
    std::unique_ptr<DecodeJob> job; // set when status is Ok
};

// Opens a file and reads its header only: quick whatever the file. Only regular files are
// opened, and never in a way that blocks. Never throws.
Opened openSoundFile(const std::filesystem::path& file);
using Opener = std::function<Opened(const std::filesystem::path&)>;

// One step of the job. An exception ends the job: it is abandoned, one line on stderr says
// why, and the answer is Done.
DecodeJob::Progress stepSafely(DecodeJob& job) noexcept;

// Runs a job to its end in the calling thread; a stream is read through as it goes.
Status runToEnd(DecodeJob& job);

struct Decoded {
    Status status = UnsupportedFile;
    SoundPtr sound; // set when status is Ok; for a stream, only frames() is meaningful
};

// Opens and decodes a whole file in the calling thread. Never throws.
Decoded decodeFile(const std::filesystem::path& file);

} // namespace mci
