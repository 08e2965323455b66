// The hash of every table keyed by names from an archive. A hash with a fixed,
// public seed (std::hash is one) can be run backwards: an archive could then
// bring thousands of names that all fall into one bucket, and every look-up
// would walk all of them. SipHash-2-4 under a key drawn at random for each
// call gives names that collide only by chance, whoever chose them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace uz {

uint64_t sipHash24(uint64_t key0, uint64_t key1, std::string_view bytes) noexcept;

class NameHash {
public:
    NameHash(uint64_t key0, uint64_t key1) : key0_(key0), key1_(key1) {}
    // A hasher with a fresh secret key.
    static NameHash withRandomKey();

    // Not noexcept on purpose: libstdc++ then keeps each key's hash beside it,
    // so a look-up or a rehash never hashes the keys already in the table.
    size_t operator()(std::string_view bytes) const { return size_t(sipHash24(key0_, key1_, bytes)); }

private:
    uint64_t key0_, key1_;
};

}  // namespace uz
