/*
 * Remembers, per host path, either a decoded sound or the status a file failed with, keyed to the
 * file's size and modification time, and evicts by recency. Each public method takes mutex_ and
 * then works through the Locked helpers, so trimming and byte counts run under that one lock. A
 * counter, clock_, stamps every insert and every hit, and trimLocked removes the entry with the
 * smallest lastUse first. A lookup hits only when the stored stamp equals the caller's, so a
 * changed file misses until keep or fail overwrites its entry.
 */
#include "platform/audio/sound_cache.h"

#include <sys/stat.h>

#include <algorithm>

namespace mci {

SoundCache::SoundCache(std::size_t budgetBytes)
    : budgetBytes_(budgetBytes) {}

SoundCache::Stamp SoundCache::stampOf(const std::filesystem::path& file) {
    // A file that stat cannot reach gets the default stamp, with size and time both -1.
    struct stat info = {};
    if (::stat(file.c_str(), &info) != 0)
        return {};
    // The time is folded into nanoseconds, so 3 s and 500 ns become 3000000500.
    return {static_cast<long long>(info.st_size),
            static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

std::optional<Decoded> SoundCache::find(const std::filesystem::path& file, const Stamp& stamp) {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(file.native());
    if (found == entries_.end() || found->second.stamp != stamp)
        return std::nullopt;
    // A hit refreshes recency, which puts this entry last in line for trimLocked.
    found->second.lastUse = ++clock_;
    return Decoded{found->second.status, found->second.sound};
}

void SoundCache::keep(const std::filesystem::path& file, const Stamp& stamp, SoundPtr sound) {
    const std::lock_guard lock(mutex_);
    // Assigning by key replaces whatever was there, including a failure, and gives it a fresh
    // clock value.
    entries_[file.native()] = {stamp, Ok, std::move(sound), ++clock_};
    trimLocked();
}

void SoundCache::fail(const std::filesystem::path& file, const Stamp& stamp, Status status) {
    const std::lock_guard lock(mutex_);
    entries_[file.native()] = {stamp, status, {}, ++clock_};
    trimLocked();
}

void SoundCache::trim() {
    const std::lock_guard lock(mutex_);
    trimLocked();
}

std::size_t SoundCache::bytes() {
    const std::lock_guard lock(mutex_);
    return bytesLocked();
}

std::size_t SoundCache::bytesLocked() const {
    std::size_t total = 0;
    for (const auto& [name, entry] : entries_)
        if (entry.sound)
            total += entry.sound->bytes();
    return total;
}

void SoundCache::trimLocked() {
    auto countOf = [&](bool sounds) {
        return static_cast<std::size_t>(
            std::count_if(entries_.begin(), entries_.end(), [&](const auto& entry) {
                return (entry.second.sound != nullptr) == sounds;
            }));
    };
    // Scans linearly for the smallest lastUse among entries of the requested kind, sounds or
    // failures.
    auto dropOldest = [&](bool sounds) {
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if ((it->second.sound != nullptr) == sounds &&
                (oldest == entries_.end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        entries_.erase(oldest);
    };
    // The newest sound stays even alone over the budget: it is playing now.
    while (countOf(true) > 1 && (bytesLocked() > budgetBytes_ || countOf(true) > soundLimit))
        dropOldest(true);
    // Failures hold no samples, so only their count bounds them.
    while (countOf(false) > failureLimit)
        dropOldest(false);
}

} // namespace mci
