// The protected form of the stored server password: "qdpw1:" and the base64 text of a random nonce followed
// by the password sealed with libsodium's secretbox under a per-user key. The key is 32 random bytes in a
// file beside the registry store, created on first use, readable and writable by its owner only; a key file
// that anyone else may read, that belongs to another user or has the wrong size is not used.
#pragma once

#include <string>

// The key file: "password.key" in the registry store's directory; empty when the store has none.
std::string PasswordKeyPath();

// false when no key can be had (nothing is stored then).
bool ProtectPassword(const std::string& plain, std::string& stored);
// false when the text is not in the protected form, was sealed under another key, or has been altered.
bool RecoverPassword(const std::string& stored, std::string& plain);
