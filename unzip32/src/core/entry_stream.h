// One entry on its way from the archive to its file: read, decrypt, inflate,
// check its CRC and size, write under a temporary name, and commit. Streams
// advance a chunk at a time so a worker can keep several in flight and decrypt
// them in lock step.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "extract.h"
#include "file_seam.h"
#include "zip_crypto.h"

namespace uz {

struct EntryJob {
    size_t index = 0;          // position in the archive, orders the results
    std::string displayName;   // UTF-8, for messages
    std::string path;          // where the file goes; unused when testing
    bool testOnly = false;
    bool encrypted = false;
    std::string password;
    uint16_t method = 0;
    uint64_t dataOffset = 0;
    uint64_t compressedSize = 0;  // includes the encryption header
    uint64_t size = 0;
    uint32_t crc = 0;
    EntryTime time;
};

struct EntryResult {
    size_t index = 0;
    Problem problem = Problem::none;
    std::string message;  // set when problem != none; empty when memory ran out
    std::string displayName;
};

// Buffers and inflater reused from one entry to the next, so that thousands
// of small entries cost no allocation each.
struct StreamBuffers {
    StreamBuffers();
    ~StreamBuffers();
    StreamBuffers(const StreamBuffers&) = delete;
    StreamBuffers& operator=(const StreamBuffers&) = delete;

    static constexpr size_t inputSize = 64 * 1024;
    static constexpr size_t outputSize = 256 * 1024;
    std::vector<uint8_t> input;
    std::vector<uint8_t> output;
    z_stream inflater{};
    bool inflaterReady = false;
};

class EntryStream {
public:
    EntryStream(EntryJob job, ArchiveSource& source, FileSystem* files, StreamBuffers& buffers);
    ~EntryStream();
    EntryStream(const EntryStream&) = delete;
    EntryStream& operator=(const EntryStream&) = delete;

    // Opens the output and reads the encryption header; may finish the stream.
    void start();
    // Reads the next compressed chunk into the input buffer, still encrypted.
    void readChunk();
    bool needsDecrypt() const { return !finished_ && job_.encrypted && chunkLength_ > 0; }
    DecryptJob decryptJob() { return {&keys_, buffers_.input.data(), chunkLength_}; }
    // Inflates or copies the chunk, checks and writes it; finishes at the end.
    void consumeChunk();

    bool finished() const { return finished_; }
    EntryResult takeResult();

private:
    // Runs one step; any exception in it (out of memory, a fault in the file
    // seam) becomes this entry's failure, so none leaves a worker thread.
    template <typename Step>
    void guard(Step step) noexcept;
    void fault(bool outOfMemory) noexcept;
    void fail(Problem problem, std::string message) noexcept;
    void startStep();
    void readStep();
    void consumeStep();
    bool emit(const uint8_t* data, size_t length);
    void consumeStored();
    void consumeDeflated();
    void complete();
    void damaged(const char* why);

    EntryJob job_;
    ArchiveSource& source_;
    FileSystem* files_;
    StreamBuffers& buffers_;
    std::unique_ptr<OutputFile> output_;
    ZipKeys keys_{""};
    uint64_t nextOffset_ = 0;
    uint64_t remaining_ = 0;  // compressed bytes not yet read
    size_t chunkLength_ = 0;
    size_t outputFill_ = 0;
    uint64_t produced_ = 0;   // bytes already checked and written
    uint32_t crc_ = 0;
    bool inflateEnded_ = false;
    bool finished_ = false;
    EntryResult result_;
};

// Runs one job to its end on the calling thread.
EntryResult runEntryJob(EntryJob job, ArchiveSource& source, FileSystem* files, StreamBuffers& buffers);

}  // namespace uz
