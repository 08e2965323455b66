#include "worker_pool.h"

#include <memory>

namespace uz {

WorkerPool::WorkerPool(ArchiveSource& source, FileSystem* files, unsigned threads) : source_(source), files_(files) {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    jobReady_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::submit(EntryJob job) {
    if (threads_.empty()) {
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

void WorkerPool::work() {
    std::vector<std::unique_ptr<StreamBuffers>> buffers;
    std::vector<std::unique_ptr<EntryStream>> active(streamsPerWorker);
    for (size_t i = 0; i < streamsPerWorker; ++i) buffers.push_back(std::make_unique<StreamBuffers>());
    std::vector<DecryptJob> decrypts;
    std::vector<EntryResult> finished;

    for (;;) {
        std::vector<std::pair<size_t, EntryJob>> taken;
        {
            std::unique_lock lock(mutex_);
            size_t running = 0;
            for (auto& stream : active) running += stream ? 1 : 0;
            if (running == 0) jobReady_.wait(lock, [&] { return closing_ || !jobs_.empty(); });
            if (running == 0 && jobs_.empty()) return;  // closing and nothing left
            for (size_t i = 0; i < streamsPerWorker && !jobs_.empty(); ++i)
                if (!active[i]) {
                    taken.emplace_back(i, std::move(jobs_.front()));
                    jobs_.pop_front();
                }
        }
        // Creating files is slow; it happens outside the lock so workers overlap it.
        for (auto& [place, job] : taken) {
            active[place] = std::make_unique<EntryStream>(std::move(job), source_, files_, *buffers[place]);
            active[place]->start();
        }
        decrypts.clear();
        for (auto& stream : active) {
            if (!stream) continue;
            stream->readChunk();
            if (stream->needsDecrypt()) decrypts.push_back(stream->decryptJob());
        }
        decryptStreams(decrypts.data(), decrypts.size());
        finished.clear();
        for (auto& stream : active) {
            if (!stream) continue;
            stream->consumeChunk();
            if (stream->finished()) {
                finished.push_back(stream->takeResult());
                stream.reset();
            }
        }
        if (!finished.empty()) {
            {
                std::lock_guard lock(mutex_);
                for (EntryResult& result : finished) {
                    results_.push_back(std::move(result));
                    --pending_;
                }
            }
            resultReady_.notify_all();
        }
    }
}

}  // namespace uz
