#include "name_hash.h"

#include <chrono>
#include <random>

#include "bytes.h"

namespace uz {
namespace {

uint64_t rotateLeft(uint64_t v, int bits) { return (v << bits) | (v >> (64 - bits)); }

struct SipState {
    uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1, v1 = rotateLeft(v1, 13), v1 ^= v0, v0 = rotateLeft(v0, 32);
        v2 += v3, v3 = rotateLeft(v3, 16), v3 ^= v2;
        v0 += v3, v3 = rotateLeft(v3, 21), v3 ^= v0;
        v2 += v1, v1 = rotateLeft(v1, 17), v1 ^= v2, v2 = rotateLeft(v2, 32);
    }
    void absorb(uint64_t word) {
        v3 ^= word;
        round();
        round();
        v0 ^= word;
    }
};

}  // namespace

uint64_t sipHash24(uint64_t key0, uint64_t key1, std::string_view bytes) noexcept {
    SipState s{key0 ^ 0x736f6d6570736575ull, key1 ^ 0x646f72616e646f6dull, key0 ^ 0x6c7967656e657261ull,
               key1 ^ 0x7465646279746573ull};
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t whole = bytes.size() & ~size_t(7);
    for (size_t at = 0; at < whole; at += 8) s.absorb(readLe64(p + at));
    // The last word: the bytes left over, and the length's low byte on top.
    uint64_t last = uint64_t(bytes.size() & 0xff) << 56;
    for (size_t at = whole; at < bytes.size(); ++at) last |= uint64_t(p[at]) << (8 * (at - whole));
    s.absorb(last);
    s.v2 ^= 0xff;
    for (int i = 0; i < 4; ++i) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

NameHash NameHash::withRandomKey() {
    try {
        std::random_device source;
        auto draw = [&] { return (uint64_t(source()) << 32) ^ source(); };
        const uint64_t key0 = draw();
        return NameHash(key0, draw());
    } catch (...) {
        // No source of randomness: the clock is a poorer secret, but the call must not fail for want of one.
        const uint64_t now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        return NameHash(now, sipHash24(now, ~now, "key"));
    }
}

}  // namespace uz
