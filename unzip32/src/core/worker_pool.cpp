/*
 * Runs entry jobs on worker threads or, when none could be started, inside submit() on the calling
 * thread. submit() queues a job and raises pending_. Each worker takes jobs into free stream
 * places and creates their streams outside the lock. It then advances every open stream one chunk
 * per pass: read, decrypt in one batch, consume. publish() hands finished results back, lowers
 * pending_ and wakes collect(); the destructor sets closing_, and workers return once the queue is
 * empty and their streams are done.
 */
#include "worker_pool.h"

#include <array>
#include <memory>
#include <optional>

namespace uz {

WorkerPool::WorkerPool(ArchiveSource& source, FileSystem* files, unsigned threads) : source_(source), files_(files) {
    for (unsigned i = 0; i < threads; ++i) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (...) {
            break;  // fewer workers, or none: submit() then runs jobs itself
        }
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        // Setting closing_ under the mutex means a worker cannot check its wait predicate, miss
        // the flag and then sleep through the notify below.
        closing_ = true;
    }
    jobReady_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::submit(EntryJob job) {
    if (threads_.empty()) {
        // On this path pending_ is never raised, so collect(true) returns as soon as results_ is
        // drained.
        EntryResult result = runEntryJob(std::move(job), source_, files_, inlineBuffers_);
        std::lock_guard lock(mutex_);
        results_.push_back(std::move(result));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        ++pending_;
    }
    jobReady_.notify_one();
}

void WorkerPool::publish(EntryResult* results, size_t count) noexcept {
    if (count == 0) return;
    {
        std::lock_guard lock(mutex_);
        for (size_t i = 0; i < count; ++i) {
            // pending_ drops even when the push fails, so a lost result shows in lostResults_ and
            // never leaves collect() waiting forever.
            --pending_;
            try {
                results_.push_back(std::move(results[i]));
            } catch (...) {
                ++lostResults_;
            }
        }
    }
    resultReady_.notify_all();
}

size_t WorkerPool::lostResults() {
    std::lock_guard lock(mutex_);
    return lostResults_;
}

// Nothing may leave this function: an exception on a worker thread would end
// the host. Each stream catches its own; what is left here is making streams.
void WorkerPool::work() {
    std::array<std::unique_ptr<StreamBuffers>, streamsPerWorker> buffers;
    std::array<std::unique_ptr<EntryStream>, streamsPerWorker> active;
    std::array<std::optional<EntryJob>, streamsPerWorker> taken;
    std::array<DecryptJob, streamsPerWorker> decrypts;
    std::array<EntryResult, streamsPerWorker> finished;

    for (;;) {
        {
            std::unique_lock lock(mutex_);
            size_t running = 0;
            for (auto& stream : active) running += stream ? 1 : 0;
            // A worker with streams still running never sleeps here; it only fills free places
            // from the queue and goes on with its streams.
            if (running == 0) jobReady_.wait(lock, [&] { return closing_ || !jobs_.empty(); });
            if (running == 0 && jobs_.empty()) return;  // closing and nothing left
            // Only empty places take jobs: with two streams running, at most two new jobs are
            // taken.
            for (size_t i = 0; i < streamsPerWorker && !jobs_.empty(); ++i)
                if (!active[i]) {
                    taken[i].emplace(std::move(jobs_.front()));
                    jobs_.pop_front();
                }
        }
        // Creating files is slow; it happens outside the lock so workers overlap it.
        for (size_t place = 0; place < streamsPerWorker; ++place) {
            if (!taken[place]) continue;
            const size_t index = taken[place]->index;
            try {
                if (!buffers[place]) buffers[place] = std::make_unique<StreamBuffers>();
                active[place] = std::make_unique<EntryStream>(std::move(*taken[place]), source_, files_, *buffers[place]);
            } catch (...) {
                EntryResult failed;
                failed.index = index;
                // The failed job still publishes a result, so pending_ goes down and collect() is
                // not left waiting on it.
                failed.problem = Problem::noMemory;  // the calling thread words the message
                publish(&failed, 1);
            }
            taken[place].reset();
            if (active[place]) active[place]->start();
        }
        size_t decryptCount = 0;
        for (auto& stream : active) {
            if (!stream) continue;
            stream->readChunk();
            if (stream->needsDecrypt()) decrypts[decryptCount++] = stream->decryptJob();
        }
        // decryptCount may be zero when no stream read encrypted data on this pass.
        decryptStreams(decrypts.data(), decryptCount);
        size_t finishedCount = 0;
        for (auto& stream : active) {
            if (!stream) continue;
            stream->consumeChunk();
            if (stream->finished()) {
                finished[finishedCount++] = stream->takeResult();
                stream.reset();
            }
        }
        // Every stream that finished on this pass is published together, so the mutex is taken
        // once per pass.
        publish(finished.data(), finishedCount);
    }
}

}  // namespace uz
