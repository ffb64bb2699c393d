// The login key: Argon2id of the password under the stream's salt at the interactive limits, so that a guess
// at the password from an observed login costs what a login costs, and no two streams share a key.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>

#include "qdcon/Wire.h"

namespace {

TEST(LoginKey, IsArgon2idOfThePasswordUnderTheSaltAtTheInteractiveLimits) {
    ASSERT_GE(sodium_init(), 0);
    std::uint8_t salt[qdcon::kSaltBytes];
    for (std::size_t i = 0; i < sizeof salt; ++i) salt[i] = static_cast<std::uint8_t>(i * 17 + 3);
    qdcon::LoginKey key;
    ASSERT_TRUE(qdcon::DeriveKey("open-sesame", salt, qdcon::InteractiveKeyCost(), key));

    std::uint8_t expected[qdcon::kKeyBytes];
    ASSERT_EQ(crypto_pwhash(expected, sizeof expected, "open-sesame", 11, salt, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13),
              0);
    EXPECT_EQ(std::memcmp(key.bytes, expected, sizeof expected), 0);

    // Another stream's salt, another key.
    salt[0] ^= 1;
    qdcon::LoginKey other;
    ASSERT_TRUE(qdcon::DeriveKey("open-sesame", salt, qdcon::InteractiveKeyCost(), other));
    EXPECT_NE(std::memcmp(key.bytes, other.bytes, sizeof key.bytes), 0);
}

} // namespace
