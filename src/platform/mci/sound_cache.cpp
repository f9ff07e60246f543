/*
 * Caches decoded sounds by native path together with a stamp of size and nanosecond modification
 * time. get looks up under the lock, decodes outside it, and then stores the result only if the
 * file's stamp is unchanged.
 */
#include "platform/mci/sound_cache.h"

#include <sys/stat.h>

namespace mci {

SoundCache::SoundCache(Decoder decode)
    : decode_(std::move(decode)) {}

SoundCache::Stamp SoundCache::stampOf(const std::filesystem::path& file) {
    struct stat info {};
    // When the file cannot be stat'ed, the stamp keeps its defaults of -1 and -1.
    if (::stat(file.c_str(), &info) != 0)
        return {};
    return {static_cast<long long>(info.st_size),
            static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

Decoded SoundCache::get(const std::filesystem::path& file) {
    const Stamp stamp = stampOf(file);
    {
        const std::lock_guard lock(mutex_);
        const auto found = entries_.find(file.native());
        if (found != entries_.end() && found->second.stamp == stamp)
            return {Ok, found->second.sound};
    }
    Decoded decoded = decode_(file);
    const std::lock_guard lock(mutex_);
    // A file that changed during decoding, or failed to decode, loses its entry.
    if (decoded.status == Ok && stamp == stampOf(file))
        entries_[file.native()] = {stamp, decoded.sound};
    else
        entries_.erase(file.native());
    return decoded;
}

} // namespace mci
