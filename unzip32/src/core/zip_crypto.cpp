/*
 * Implements the traditional PKWARE stream cipher. Three 32-bit keys are seeded from the password.
 * Each byte is masked with a value taken from k2, and the plain byte then advances all three keys
 * through a CRC-32 step and a linear congruential step. decryptStreams feeds up to four jobs at a
 * time through decryptLockStep, and each job's keys follow the same chain they would follow if it
 * were decrypted alone.
 */
#include "zip_crypto.h"

#include <algorithm>
#include <array>

namespace uz {
namespace {

// Builds the reflected CRC-32 table (polynomial 0xedb88320) at compile time; crcStep folds one
// byte into a running value with it.
constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> crcTable = makeCrcTable();

inline uint32_t crcStep(uint32_t crc, uint8_t byte) { return crcTable[(crc ^ byte) & 0xff] ^ (crc >> 8); }

// One byte of the cipher for each of N streams per step: the N chains are
// independent, so their latencies overlap instead of adding up.
template <size_t N>
void decryptLockStep(DecryptJob* jobs, size_t length) {
    uint32_t a[N], b[N], c[N];
    uint8_t* d[N];
    for (size_t s = 0; s < N; ++s) {
        a[s] = jobs[s].keys->k0;
        b[s] = jobs[s].keys->k1;
        c[s] = jobs[s].keys->k2;
        d[s] = jobs[s].data;
    }
    for (size_t i = 0; i < length; ++i) {
        for (size_t s = 0; s < N; ++s) {
            // The mask byte is bits 8 to 15 of t*(t^1), where t is k2 with bit 1 forced on; this
            // is the same formula as decryptByte.
            uint32_t t = c[s] | 2;
            uint8_t plain = uint8_t(d[s][i] ^ uint8_t((t * (t ^ 1)) >> 8));
            d[s][i] = plain;
            a[s] = crcStep(a[s], plain);
            b[s] = (b[s] + (a[s] & 0xff)) * 134775813u + 1;
            c[s] = crcStep(c[s], uint8_t(b[s] >> 24));
        }
    }
    // The keys go back through the job's pointer, so the owner of the ZipKeys sees them advanced;
    // data and length move forward only in the job objects passed in.
    for (size_t s = 0; s < N; ++s) {
        jobs[s].keys->k0 = a[s];
        jobs[s].keys->k1 = b[s];
        jobs[s].keys->k2 = c[s];
        jobs[s].data += length;
        jobs[s].length -= length;
    }
}

}  // namespace

ZipKeys::ZipKeys(std::string_view password) : k0(0x12345678u), k1(0x23456789u), k2(0x34567890u) {
    // Each password byte advances the fixed starting keys just as a plain data byte would.
    for (char ch : password) update(uint8_t(ch));
}

void ZipKeys::update(uint8_t plain) {
    k0 = crcStep(k0, plain);
    k1 = (k1 + (k0 & 0xff)) * 134775813u + 1;
    k2 = crcStep(k2, uint8_t(k1 >> 24));
}

uint8_t ZipKeys::decryptByte(uint8_t cipher) {
    uint32_t t = k2 | 2;
    uint8_t plain = uint8_t(cipher ^ uint8_t((t * (t ^ 1)) >> 8));
    update(plain);
    return plain;
}

uint8_t ZipKeys::encryptByte(uint8_t plain) {
    uint32_t t = k2 | 2;
    uint8_t cipher = uint8_t(plain ^ uint8_t((t * (t ^ 1)) >> 8));
    // The keys advance with the plain byte, as in decryptByte, so the same password's keys decrypt
    // what this produced.
    update(plain);
    return cipher;
}

void ZipKeys::decrypt(uint8_t* data, size_t length) {
    DecryptJob job{this, data, length};
    decryptLockStep<1>(&job, length);
}

void ZipKeys::encrypt(uint8_t* data, size_t length) {
    for (size_t i = 0; i < length; ++i) data[i] = encryptByte(data[i]);
}

bool checkEncryptionHeader(ZipKeys& keys, uint8_t header[12], uint8_t checkByte) {
    // Decrypting the header also advances the keys past it, which leaves them positioned for the
    // entry data that follows.
    keys.decrypt(header, 12);
    return header[11] == checkByte;
}

void decryptStreams(DecryptJob* jobs, size_t count) {
    constexpr size_t width = 4;
    std::array<DecryptJob, width> group;
    size_t next = 0;   // first job not yet taken into the group
    size_t active = 0;
    for (;;) {
        while (active < width && next < count) {
            // Empty jobs are skipped. The group holds copies, so the caller's array keeps its
            // original data and length values.
            if (jobs[next].length > 0) group[active++] = jobs[next];
            ++next;
        }
        if (active == 0) return;
        // The step is the shortest remaining length. For lengths 5, 3 and 7 the step is 3, which
        // leaves 2, 0 and 4; the finished job drops out and the next waiting job takes the free
        // slot.
        size_t step = group[0].length;
        for (size_t s = 1; s < active; ++s) step = std::min(step, group[s].length);
        switch (active) {
        case 4: decryptLockStep<4>(group.data(), step); break;
        case 3: decryptLockStep<3>(group.data(), step); break;
        case 2: decryptLockStep<2>(group.data(), step); break;
        default: decryptLockStep<1>(group.data(), step); break;
        }
        // Streams that are done leave the group; the rest keep their place.
        size_t kept = 0;
        for (size_t s = 0; s < active; ++s)
            if (group[s].length > 0) group[kept++] = group[s];
        active = kept;
    }
}

}  // namespace uz
