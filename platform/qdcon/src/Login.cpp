// The login's proof: the key is a BLAKE2b hash of the password, the answer an HMAC-SHA-512-256 of the
// challenge and the stream name under that key. Neither the password nor the key is ever sent.
#include <sodium.h>

#include <cstring>
#include <vector>

#include "qdcon/Wire.h"

namespace qdcon {

namespace {

constexpr char kKeyContext[crypto_generichash_KEYBYTES_MIN + 1] = "QDCon login key";

bool DeriveKey(const char* password, std::uint8_t (&key)[crypto_auth_KEYBYTES]) {
    if (sodium_init() < 0) return false;
    const char* text = password ? password : "";
    return crypto_generichash(key, sizeof key, reinterpret_cast<const unsigned char*>(text), std::strlen(text),
                              reinterpret_cast<const unsigned char*>(kKeyContext),
                              crypto_generichash_KEYBYTES_MIN) == 0;
}

std::vector<std::uint8_t> Message(const std::uint8_t* challenge, const std::string& streamName) {
    std::vector<std::uint8_t> message(kChallengeBytes + streamName.size());
    std::memcpy(message.data(), challenge, kChallengeBytes);
    if (!streamName.empty()) std::memcpy(message.data() + kChallengeBytes, streamName.data(), streamName.size());
    return message;
}

} // namespace

static_assert(kAnswerBytes == crypto_auth_BYTES);

bool ComputeAnswer(const char* password, const std::uint8_t* challenge, const std::string& streamName,
                   std::uint8_t (&answer)[kAnswerBytes]) {
    std::uint8_t key[crypto_auth_KEYBYTES];
    if (!DeriveKey(password, key)) return false;
    const std::vector<std::uint8_t> message = Message(challenge, streamName);
    crypto_auth(answer, message.data(), message.size(), key);
    sodium_memzero(key, sizeof key);
    return true;
}

bool CheckAnswer(const char* password, const std::uint8_t* challenge, const std::string& streamName,
                 const std::uint8_t* answer, std::size_t length) {
    std::uint8_t key[crypto_auth_KEYBYTES];
    if (length != kAnswerBytes || !DeriveKey(password, key)) return false;
    const std::vector<std::uint8_t> message = Message(challenge, streamName);
    const bool good = crypto_auth_verify(answer, message.data(), message.size(), key) == 0;
    sodium_memzero(key, sizeof key);
    return good;
}

void RandomChallenge(std::uint8_t (&challenge)[kChallengeBytes]) {
    if (sodium_init() < 0) {
        std::memset(challenge, 0, sizeof challenge);
        return;
    }
    randombytes_buf(challenge, sizeof challenge);
}

} // namespace qdcon
