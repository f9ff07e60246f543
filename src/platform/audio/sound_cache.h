#pragma once
// What is known of each recording, by host path and the file's identity (size and modification
// time): its sound, or the status it failed with, so a file is opened once until it changes.
//
// Bounded: whole sounds up to budgetBytes of samples in all and up to soundLimit of them, the
// least recently used going first (a sound still playing lives on until its voice ends), and
// failures up to failureLimit, the oldest forgotten first. Streams are never kept.
#include "platform/audio/decoder.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace mci {

class SoundCache {
public:
    static constexpr std::size_t defaultBudgetBytes = std::size_t{32} << 20;
    static constexpr std::size_t soundLimit = 1024;
    static constexpr std::size_t failureLimit = 256;

    struct Stamp {
        long long size = -1;
        long long modifiedNs = -1;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const std::filesystem::path& file);

    explicit SoundCache(std::size_t budgetBytes = defaultBudgetBytes);

    // What is known of the file as it is now: Ok with its sound, or the status it failed with.
    std::optional<Decoded> find(const std::filesystem::path& file, const Stamp& stamp);
    // Keeps a sound (it may still be decoding: it counts at the size it has reached), then
    // drops the least recently used ones beyond the bounds.
    void keep(const std::filesystem::path& file, const Stamp& stamp, SoundPtr sound);
    // Remembers that the file failed (replacing a sound kept for it).
    void fail(const std::filesystem::path& file, const Stamp& stamp, Status status);
    // Drops the least recently used sounds beyond the bounds (sounds grow as they decode).
    void trim();

    // Bytes of samples held by the kept sounds.
    std::size_t bytes();

private:
    struct Entry {
        Stamp stamp;
        Status status = Ok;
        SoundPtr sound; // set when status is Ok
        std::uint64_t lastUse = 0;
    };
    void trimLocked();
    std::size_t bytesLocked() const;

    std::size_t budgetBytes_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    std::uint64_t clock_ = 0;
};

} // namespace mci
