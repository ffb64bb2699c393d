// The login key: Argon2id of the password at the interactive limits under a salt made of the server's salt
// and the account the client names, so that a guess at the password from an observed login costs what a
// login costs, and no salt a server chooses lets one guess serve two accounts. Its derivation is the client's
// own work: the time Connect gives the server does not run meanwhile.
#include <gtest/gtest.h>
#include <sodium.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Client.h"
#include "LoopbackServer.h"
#include "qdcon/Wire.h"

namespace {

// The documented construction, spelt out once more: a server must derive the very same key.
void ExpectedKey(const char* password, const std::uint8_t* serverSalt, const char* host, std::uint32_t port,
                 const char* name, std::uint8_t (&key)[qdcon::kKeyBytes]) {
    const char context[] = "qdcon login salt";
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, qdcon::kSaltBytes);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(context), sizeof context);
    crypto_generichash_update(&state, serverSalt, qdcon::kSaltBytes);
    const auto field = [&state](const char* text) {
        const std::size_t n = std::strlen(text);
        const unsigned char length[2] = {static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
        crypto_generichash_update(&state, length, 2);
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(text), n);
    };
    field(host);
    const unsigned char portBytes[4] = {static_cast<unsigned char>(port >> 24), static_cast<unsigned char>(port >> 16),
                                        static_cast<unsigned char>(port >> 8), static_cast<unsigned char>(port)};
    crypto_generichash_update(&state, portBytes, 4);
    field(name);
    std::uint8_t salt[qdcon::kSaltBytes];
    crypto_generichash_final(&state, salt, sizeof salt);
    ASSERT_EQ(crypto_pwhash(key, sizeof key, password, std::strlen(password), salt, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13),
              0);
}

TEST(LoginKey, IsArgon2idAtTheInteractiveLimitsUnderTheServersSaltAndTheAccount) {
    ASSERT_GE(sodium_init(), 0);
    std::uint8_t salt[qdcon::kSaltBytes];
    for (std::size_t i = 0; i < sizeof salt; ++i) salt[i] = static_cast<std::uint8_t>(i * 17 + 3);
    qdcon::LoginKey key;
    // A host name in any ASCII case names the same account.
    ASSERT_TRUE(
        qdcon::DeriveKey("open-sesame", salt, {"Stream.Example.org", 4000, "talk"}, qdcon::InteractiveKeyCost(), key));
    std::uint8_t expected[qdcon::kKeyBytes];
    ExpectedKey("open-sesame", salt, "stream.example.org", 4000, "talk", expected);
    EXPECT_EQ(std::memcmp(key.bytes, expected, sizeof expected), 0);

    // Another server's salt, another key.
    salt[0] ^= 1;
    qdcon::LoginKey other;
    ASSERT_TRUE(qdcon::DeriveKey("open-sesame", salt, {"stream.example.org", 4000, "talk"}, qdcon::InteractiveKeyCost(),
                                 other));
    EXPECT_NE(std::memcmp(key.bytes, other.bytes, sizeof key.bytes), 0);
}

TEST(LoginKey, OneDerivationServesOneAccountWhateverSaltTheServerSends) {
    const std::uint8_t zero[qdcon::kSaltBytes] = {};
    const qdcon::KeyCost cheap{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
    const auto key = [&](const qdcon::LoginAccount& account) {
        qdcon::LoginKey k;
        EXPECT_TRUE(qdcon::DeriveKey("secret", zero, account, cheap, k));
        return std::vector<std::uint8_t>(k.bytes, k.bytes + sizeof k.bytes);
    };
    const qdcon::LoginAccount accounts[] = {
        {"stream.example.org", 4000, "talk"},
        {"relay.example.org", 4000, "talk"},
        {"stream.example.org", 4001, "talk"},
        {"stream.example.org", 4000, "news"},
        // Fields that run into each other are still apart.
        {"stream.example.or", 4000, "gtalk"},
    };
    std::set<std::vector<std::uint8_t>> keys;
    for (const qdcon::LoginAccount& a : accounts) {
        SCOPED_TRACE(a.host + ":" + std::to_string(a.port) + "/" + a.streamName);
        EXPECT_TRUE(keys.insert(key(a)).second) << "the key of another account";
    }
    EXPECT_EQ(key({"STREAM.Example.ORG", 4000, "talk"}), key(accounts[0]));
}

TEST(LoginKey, ItsDerivationDoesNotCountAgainstTheTimeConnectGivesTheServer) {
    CLoopbackServer server;
    // A loaded machine: the derivation seems to take twice the whole time Connect gives the server.
    auto offset = std::make_shared<std::atomic<long long>>(0);
    qdcon::ClientTuning tuning;
    tuning.now = [offset] { return qdcon::ClientTuning::Clock::now() + std::chrono::milliseconds(offset->load()); };
    int derivations = 0;
    tuning.derive = [offset, &derivations](const char* password, const std::uint8_t* serverSalt,
                                           const qdcon::LoginAccount& account, const qdcon::KeyCost& cost,
                                           qdcon::LoginKey& key) {
        ++derivations;
        *offset += 2 * qdcon::CClient::kConnectTimeMs;
        return qdcon::DeriveKey(password, serverSalt, account, cost, key);
    };
    qdcon::CClient client(nullptr, tuning);
    EXPECT_EQ(client.Connect(nullptr, "127.0.0.1", server.Port(), "talk", "sesame", 65536), qdcon::kOk);
    EXPECT_EQ(derivations, 1);
    EXPECT_TRUE(server.Record().welcomed);
    client.Disconnect();
}

} // namespace
