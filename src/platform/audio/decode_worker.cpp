/*
 * Steps every queued decoding job one block at a time on a single thread that is started lazily.
 * add queues jobs under the mutex. run moves them into its own list and steps each in turn; on
 * Done it calls the job's ended callback on this thread, then drops the job.
 */
#include "platform/audio/decode_worker.h"

#include <chrono>

namespace mci {

namespace {
// How often a full stream is looked at again; its ring holds far longer.
constexpr auto streamPoll = std::chrono::milliseconds(20);
} // namespace

DecodeWorker::~DecodeWorker() {
    {
        const std::lock_guard lock(mutex_);
        // This is set under the lock so that run's wait cannot miss it.
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void DecodeWorker::add(std::unique_ptr<DecodeJob> job, JobEnded ended) {
    {
        const std::lock_guard lock(mutex_);
        incoming_.push_back({std::move(job), std::move(ended)});
        // The thread is started under the lock, so two first calls to add cannot both start one.
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
}

void DecodeWorker::run() {
    std::vector<Task> jobs;
    bool waiting = false;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // After a pass with no progress, the loop sleeps up to streamPoll unless a job
            // arrives. With no jobs at all, it sleeps until a job arrives or stopping is set.
            const bool idle = jobs.empty() || waiting;
            if (idle && incoming_.empty() && !stopping_) {
                if (jobs.empty())
                    wake_.wait(lock, [&] { return stopping_ || !incoming_.empty(); });
                else
                    wake_.wait_for(lock, streamPoll);
            }
            if (stopping_)
                break;
            for (auto& job : incoming_)
                jobs.push_back(std::move(job));
            incoming_.clear();
        }
        waiting = false;
        bool progressed = false;
        for (auto it = jobs.begin(); it != jobs.end();) {
            const DecodeJob::Progress progress = stepSafely(*it->job);
            if (progress == DecodeJob::Done) {
                it->ended(*it->job);
                it = jobs.erase(it);
                progressed = true;
                continue;
            }
            progressed = progressed || progress == DecodeJob::More;
            ++it;
        }
        waiting = !progressed;
    }
    for (Task& task : jobs) {
        task.job->abandon();
        task.ended(*task.job);
    }
}

} // namespace mci
