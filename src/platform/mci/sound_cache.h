#pragma once
// Decoded recordings by host path, kept until the file changes.
#include "platform/mci/decoder.h"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace mci {

class SoundCache {
public:
    using Decoder = std::function<Decoded(const std::filesystem::path&)>;

    explicit SoundCache(Decoder decode = decodeFile);

    // The decoded file: from the cache while its size and modification time are unchanged,
    // otherwise decoded afresh. Safe from several threads; decoding runs outside the lock.
    Decoded get(const std::filesystem::path& file);

private:
    struct Stamp {
        long long size = -1;
        long long modifiedNs = -1;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        Stamp stamp;
        SoundPtr sound;
    };
    static Stamp stampOf(const std::filesystem::path& file);

    Decoder decode_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

} // namespace mci
