#pragma once
// Runs decoding jobs on one thread of its own, a block of each in turn, so a new play never
// waits behind a long file and the caller never waits at all.
#include "platform/audio/decoder.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mci {

class DecodeWorker {
public:
    // Called on the worker thread as the job ends (finished, failed or abandoned).
    using JobEnded = std::function<void(DecodeJob& job)>;

    DecodeWorker() = default;
    // Stops between two blocks; unfinished sounds end where they are.
    ~DecodeWorker();
    DecodeWorker(const DecodeWorker&) = delete;
    DecodeWorker& operator=(const DecodeWorker&) = delete;

    // Starts the thread on first use.
    void add(std::unique_ptr<DecodeJob> job, JobEnded ended);

private:
    struct Task {
        std::unique_ptr<DecodeJob> job;
        JobEnded ended;
    };
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Task> incoming_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace mci
