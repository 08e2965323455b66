// Traditional PKWARE encryption. Each byte's key depends on the previous plain
// byte, so one stream cannot be split; speed comes from decrypting several
// independent entries in lock step (decryptStreams), which lets the processor
// overlap their chains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace uz {

class ZipKeys {
public:
    explicit ZipKeys(std::string_view password);
    uint8_t decryptByte(uint8_t cipher);
    uint8_t encryptByte(uint8_t plain);
    void decrypt(uint8_t* data, size_t length);
    void encrypt(uint8_t* data, size_t length);

    uint32_t k0, k1, k2;

private:
    void update(uint8_t plain);
};

// Decrypts the 12-byte header in place and says whether its last byte matches.
bool checkEncryptionHeader(ZipKeys& keys, uint8_t header[12], uint8_t checkByte);

struct DecryptJob {
    ZipKeys* keys;
    uint8_t* data;
    size_t length;
};

// Decrypts every job in place; the result equals decrypting each one alone.
void decryptStreams(DecryptJob* jobs, size_t count);

}  // namespace uz
