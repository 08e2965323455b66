/*
 * Carries one entry from the archive to its file: start prepares the inflater, the encryption keys
 * and the temporary output, then rounds of readChunk, an optional outside decryption of the chunk
 * in place, and consumeChunk run until finished. Each public step runs its private twin inside
 * guard, and both fail and complete set finished_, after which every step does nothing. The
 * StreamBuffers are shared with the other entries on the same thread: the input buffer holds the
 * chunk between readChunk and consumeChunk, and the output buffer collects inflated bytes until
 * they are checked and written. The file is committed only after the size and the CRC match.
 */
#include "entry_stream.h"

#include <algorithm>
#include <new>

#include "entry_names.h"
#include "zip_format.h"

namespace uz {

StreamBuffers::StreamBuffers() : input(inputSize), output(outputSize) {}

StreamBuffers::~StreamBuffers() {
    // Only an inflater that inflateInit2 set up may be ended.
    if (inflaterReady) inflateEnd(&inflater);
}

EntryStream::EntryStream(EntryJob job, ArchiveSource& source, FileSystem* files, StreamBuffers& buffers)
    : job_(std::move(job)), source_(source), files_(files), buffers_(buffers) {
    result_.index = job_.index;
    result_.displayName = job_.displayName;
    nextOffset_ = job_.dataOffset;
    remaining_ = job_.compressedSize;
    // zlib's starting CRC, so crc_ can then be carried on chunk by chunk with crc32_z.
    crc_ = uint32_t(crc32(0, nullptr, 0));
}

EntryStream::~EntryStream() = default;

template <typename Step>
void EntryStream::guard(Step step) noexcept {
    try {
        step();
    } catch (const std::bad_alloc&) {
        fault(true);
    } catch (...) {
        fault(false);
    }
}

void EntryStream::fault(bool outOfMemory) noexcept {
    // Building the message can itself throw, so a failure there leaves it empty, and onResult then
    // words it as out of memory.
    std::string message;  // left empty, the calling thread words it as out of memory
    if (!outOfMemory) {
        try {
            message = "An internal fault stopped the extraction of " + shortName(job_.displayName) + ".";
        } catch (...) {
            message.clear();
        }
    }
    fail(Problem::noMemory, std::move(message));
}

void EntryStream::fail(Problem problem, std::string message) noexcept {
    // The first failure wins: later failures, or a failure after complete, change nothing.
    if (finished_) return;
    finished_ = true;
    result_.problem = problem;
    result_.message = std::move(message);
    output_.reset();  // removes the temporary file: nothing stays under a failed entry's name
}

void EntryStream::damaged(const char* why) {
    // With a password that passed the one-byte check, bad data is most often the
    // wrong password rather than damage; the message says both.
    if (job_.encrypted)
        fail(Problem::badPassword, "Cannot extract " + shortName(job_.displayName) +
                                       ": wrong password or damaged data (" + why + "); no file was written.");
    else
        fail(Problem::damagedEntry,
             "Damaged entry " + shortName(job_.displayName) + ": " + why + "; no file was written.");
}

void EntryStream::start() {
    guard([this] { startStep(); });
}

void EntryStream::readChunk() {
    guard([this] { readStep(); });
}

void EntryStream::consumeChunk() {
    guard([this] { consumeStep(); });
}

void EntryStream::startStep() {
    if (job_.method == method::deflated) {
        z_stream& z = buffers_.inflater;
        // Negative window bits select raw deflate with no zlib header, as ZIP stores it;
        // inflateReset reuses the state left by an earlier entry instead of allocating it again.
        int status = buffers_.inflaterReady ? inflateReset(&z) : inflateInit2(&z, -MAX_WBITS);
        if (status != Z_OK) return fail(Problem::noMemory, "Out of memory while extracting " + shortName(job_.displayName) + ".");
        buffers_.inflaterReady = true;
    }
    if (job_.encrypted) {
        uint8_t header[encryptionHeaderSize];
        if (remaining_ < encryptionHeaderSize) return damaged("its data is shorter than its encryption header");
        if (!source_.readAt(nextOffset_, header, sizeof header))
            return fail(Problem::archiveUnreadable, "Cannot read " + shortName(job_.displayName) + " from the archive.");
        keys_ = ZipKeys(job_.password);
        // Decrypting the header advances the keys, so that the data after it decrypts correctly;
        // the password was already matched to the check byte before the job was made.
        keys_.decrypt(header, sizeof header);
        nextOffset_ += encryptionHeaderSize;
        remaining_ -= encryptionHeaderSize;
    }
    if (!job_.testOnly) {
        IoError error = files_->createFile(job_.path, output_);
        if (error) {
            Problem problem = error.kind == IoError::diskFull ? Problem::diskFull : Problem::writeFailed;
            return fail(problem, "Cannot create " + shortName(job_.displayName) + ": " + error.detail);
        }
    }
}

void EntryStream::readStep() {
    chunkLength_ = 0;
    if (finished_) return;
    // A chunk is at most 64 KiB; zero means every compressed byte is read, and consumeChunk then
    // finishes the entry or reports its early end.
    chunkLength_ = size_t(std::min<uint64_t>(remaining_, StreamBuffers::inputSize));
    if (chunkLength_ == 0) return;
    if (!source_.readAt(nextOffset_, buffers_.input.data(), chunkLength_))
        return fail(Problem::archiveUnreadable, "Cannot read " + shortName(job_.displayName) + " from the archive.");
    nextOffset_ += chunkLength_;
    remaining_ -= chunkLength_;
}

// Checks and writes decrypted, inflated bytes; refuses anything past the declared size.
bool EntryStream::emit(const uint8_t* data, size_t length) {
    // Written as a subtraction, because produced_ never exceeds size, so this cannot overflow the
    // way produced_ + length could.
    if (length > job_.size - produced_) {
        damaged("it holds more data than its declared size");
        return false;
    }
    crc_ = uint32_t(crc32_z(crc_, data, length));
    produced_ += length;
    if (output_) {
        IoError error = output_->write(data, length);
        if (error) {
            if (error.kind == IoError::diskFull)
                fail(Problem::diskFull, "Cannot write " + shortName(job_.displayName) + ": the disk is full.");
            else
                fail(Problem::writeFailed, "Cannot write " + shortName(job_.displayName) + ": " + error.detail);
            return false;
        }
    }
    return true;
}

void EntryStream::consumeStep() {
    if (finished_) return;
    if (job_.method == method::deflated)
        consumeDeflated();
    else
        consumeStored();
}

void EntryStream::consumeStored() {
    // Stored data goes out as it is; once the last chunk is read, complete checks the totals.
    if (chunkLength_ > 0 && !emit(buffers_.input.data(), chunkLength_)) return;
    if (remaining_ == 0) complete();
}

void EntryStream::consumeDeflated() {
    z_stream& z = buffers_.inflater;
    uint8_t* out = buffers_.output.data();
    z.next_in = buffers_.input.data();
    z.avail_in = uInt(chunkLength_);
    while (!inflateEnded_) {
        // Room for one byte past the declared size, so that more output is seen
        // and refused before any of it is written. produced_ + outputFill_ never
        // exceeds the size, so nothing here wraps, whatever size is declared.
        const size_t space = StreamBuffers::outputSize - outputFill_;
        const uint64_t left = job_.size - produced_ - outputFill_;
        // With size 1000 and nothing produced yet, left is 1000 and room is 1001: if inflate fills
        // all 1001 bytes, the check below refuses the entry before any byte is written.
        const size_t room = left < space ? size_t(left) + 1 : space;
        z.next_out = out + outputFill_;
        z.avail_out = uInt(room);
        int status = inflate(&z, Z_NO_FLUSH);
        // outputFill_ carries over from one chunk to the next, so the buffer is written only when
        // it is full or the stream ends.
        outputFill_ += room - z.avail_out;
        if (outputFill_ > job_.size - produced_) return damaged("it holds more data than its declared size");
        if (status == Z_STREAM_END) {
            inflateEnded_ = true;
        } else if (status == Z_DATA_ERROR || status == Z_NEED_DICT) {
            return damaged("its compressed data is invalid");
        } else if (status == Z_MEM_ERROR) {
            return fail(Problem::noMemory, "Out of memory while extracting " + shortName(job_.displayName) + ".");
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            return damaged("its compressed data is invalid");
        }
        if (outputFill_ == StreamBuffers::outputSize || inflateEnded_) {
            if (!emit(out, outputFill_)) return;
            outputFill_ = 0;
        }
        // Output space left over means inflate stopped for lack of input; a full buffer instead
        // loops again to drain what inflate still holds.
        if (z.avail_in == 0 && z.avail_out != 0) break;  // the chunk is used up
    }
    if (inflateEnded_) return complete();
    // Every compressed byte was used, yet the deflate stream never reached its end.
    if (remaining_ == 0) damaged("its data ends early");
}

void EntryStream::complete() {
    // A deflate stream can end short of the declared size; the stored path reaches here only when
    // every byte is read.
    if (produced_ != job_.size) return damaged("its data ends early");
    if (crc_ != job_.crc) return damaged("its CRC does not match");
    if (output_) {
        // The commit is given the entry's time, and a failed commit is handled like any failed
        // write.
        IoError error = output_->commit(job_.time);
        if (error) {
            Problem problem = error.kind == IoError::diskFull ? Problem::diskFull : Problem::writeFailed;
            return fail(problem, "Cannot write " + shortName(job_.displayName) + ": " + error.detail);
        }
        output_.reset();
    }
    finished_ = true;
}

EntryResult EntryStream::takeResult() { return std::move(result_); }

EntryResult runEntryJob(EntryJob job, ArchiveSource& source, FileSystem* files, StreamBuffers& buffers) {
    // One stream on its own, with each chunk decrypted by a one-element decryptStreams call
    // between the read and the consume, which is the order the chunk needs.
    EntryStream stream(std::move(job), source, files, buffers);
    stream.start();
    while (!stream.finished()) {
        stream.readChunk();
        if (stream.needsDecrypt()) {
            DecryptJob d = stream.decryptJob();
            decryptStreams(&d, 1);
        }
        stream.consumeChunk();
    }
    return stream.takeResult();
}

}  // namespace uz
