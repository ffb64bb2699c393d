// The login's proof: the key is derived from the password and the stream's salt with Argon2id at the
// interactive limits, the answer is an HMAC-SHA-512-256 of the challenge and the stream name under that key.
// Neither the password nor the key is ever sent, and a guess at the password from an observed login costs
// one derivation.
#include <sodium.h>

#include <cstring>
#include <vector>

#include "qdcon/Wire.h"

namespace qdcon {

namespace {

std::vector<std::uint8_t> Message(const std::uint8_t* challenge, const std::string& streamName) {
    std::vector<std::uint8_t> message(kChallengeBytes + streamName.size());
    std::memcpy(message.data(), challenge, kChallengeBytes);
    if (!streamName.empty()) std::memcpy(message.data() + kChallengeBytes, streamName.data(), streamName.size());
    return message;
}

} // namespace

static_assert(kAnswerBytes == crypto_auth_BYTES);
static_assert(kKeyBytes == crypto_auth_KEYBYTES);
static_assert(kSaltBytes == crypto_pwhash_SALTBYTES);

KeyCost InteractiveKeyCost() { return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE}; }

LoginKey::~LoginKey() { sodium_memzero(bytes, sizeof bytes); }

bool DeriveKey(const char* password, const std::uint8_t* salt, const KeyCost& cost, LoginKey& key) {
    if (sodium_init() < 0) return false;
    const char* text = password ? password : "";
    return crypto_pwhash(key.bytes, sizeof key.bytes, text, std::strlen(text), salt, cost.operations, cost.memoryBytes,
                         crypto_pwhash_ALG_ARGON2ID13) == 0;
}

void ComputeAnswer(const LoginKey& key, const std::uint8_t* challenge, const std::string& streamName,
                   std::uint8_t (&answer)[kAnswerBytes]) {
    const std::vector<std::uint8_t> message = Message(challenge, streamName);
    crypto_auth(answer, message.data(), message.size(), key.bytes);
}

bool CheckAnswer(const LoginKey& key, const std::uint8_t* challenge, const std::string& streamName,
                 const std::uint8_t* answer, std::size_t length) {
    if (length != kAnswerBytes) return false;
    const std::vector<std::uint8_t> message = Message(challenge, streamName);
    return crypto_auth_verify(answer, message.data(), message.size(), key.bytes) == 0;
}

void RandomBytes(std::uint8_t* bytes, std::size_t length) {
    if (sodium_init() < 0) {
        // Without the library every login fails anyway: the key cannot be derived.
        std::memset(bytes, 0, length);
        return;
    }
    randombytes_buf(bytes, length);
}

} // namespace qdcon
