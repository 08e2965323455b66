// Worker threads that run entry jobs. Each worker keeps several entries in
// flight and decrypts them in lock step; results come back to the calling
// thread, which alone talks to the caller.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "entry_stream.h"

namespace uz {

class WorkerPool {
public:
    // With no threads, submit() runs each job at once on the calling thread.
    WorkerPool(ArchiveSource& source, FileSystem* files, unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void submit(EntryJob job);
    // Hands finished results to the caller; with `all`, waits for every job submitted.
    template <typename OnResult>
    void collect(bool all, OnResult onResult) {
        for (;;) {
            std::deque<EntryResult> done;
            {
                std::unique_lock lock(mutex_);
                if (all) resultReady_.wait(lock, [&] { return !results_.empty() || pending_ == 0; });
                done.swap(results_);
            }
            for (EntryResult& result : done) onResult(result);
            if (!all) return;
            std::lock_guard lock(mutex_);
            if (pending_ == 0 && results_.empty()) return;
        }
    }

    // Results that could not be handed back (no memory even for that); their
    // entries count as failed.
    size_t lostResults();

private:
    void work();
    void publish(EntryResult* results, size_t count) noexcept;

    static constexpr size_t streamsPerWorker = 4;
    ArchiveSource& source_;
    FileSystem* files_;
    std::mutex mutex_;
    std::condition_variable jobReady_, resultReady_;
    std::deque<EntryJob> jobs_;
    std::deque<EntryResult> results_;
    size_t pending_ = 0;  // submitted and not yet in results_
    size_t lostResults_ = 0;
    bool closing_ = false;
    std::vector<std::thread> threads_;
    StreamBuffers inlineBuffers_;
};

}  // namespace uz
