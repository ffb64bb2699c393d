// The login's proof: the key is derived from the password with Argon2id at the interactive limits, under a
// salt that hashes the server's salt with the account the client dialled; the answer is an HMAC-SHA-512-256
// of the challenge and the stream name under that key. Neither the password nor the key is ever sent, and a
// guess at the password from an observed login costs one derivation, for that account alone.
#include <sodium.h>

#include <cstring>
#include <string>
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

// Set apart from every other use of the hash.
constexpr char kSaltContext[] = "qdcon login salt";

void HashField(crypto_generichash_state& state, const std::string& text) {
    const std::uint8_t length[2] = {static_cast<std::uint8_t>(text.size() >> 8),
                                    static_cast<std::uint8_t>(text.size())};
    crypto_generichash_update(&state, length, sizeof length);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The server's salt and the account, hashed into the salt the derivation uses. Host names differ in ASCII
// case only as written, not as the name service reads them.
void AccountSalt(const std::uint8_t* serverSalt, const LoginAccount& account, std::uint8_t (&salt)[kSaltBytes]) {
    std::string host = account.host;
    for (char& c : host) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    const std::uint8_t port[4] = {static_cast<std::uint8_t>(account.port >> 24),
                                  static_cast<std::uint8_t>(account.port >> 16),
                                  static_cast<std::uint8_t>(account.port >> 8),
                                  static_cast<std::uint8_t>(account.port)};
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, sizeof salt);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(kSaltContext), sizeof kSaltContext);
    crypto_generichash_update(&state, serverSalt, kSaltBytes);
    HashField(state, host);
    crypto_generichash_update(&state, port, sizeof port);
    HashField(state, account.streamName);
    crypto_generichash_final(&state, salt, sizeof salt);
}

} // namespace

static_assert(kSaltBytes >= crypto_generichash_BYTES_MIN && kSaltBytes <= crypto_generichash_BYTES_MAX);
static_assert(kAnswerBytes == crypto_auth_BYTES);
static_assert(kKeyBytes == crypto_auth_KEYBYTES);
static_assert(kSaltBytes == crypto_pwhash_SALTBYTES);

KeyCost InteractiveKeyCost() { return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE}; }

LoginKey::~LoginKey() { sodium_memzero(bytes, sizeof bytes); }

bool DeriveKey(const char* password, const std::uint8_t* serverSalt, const LoginAccount& account, const KeyCost& cost,
               LoginKey& key) {
    if (sodium_init() < 0) return false;
    std::uint8_t salt[kSaltBytes];
    AccountSalt(serverSalt, account, salt);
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
