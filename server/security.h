#pragma once
// Password hashes (Argon2id) and access tokens. Tokens are stored only as hashes.

#include <string>
#include <string_view>

namespace Server {

// Initialises libsodium once; false when it cannot run.
bool SecurityInit();

// Interactive cost for real servers; the minimum keeps test suites fast.
enum class HashCost { Interactive, Minimum };
void SetHashCost(HashCost cost);

// An Argon2id hash string, or empty on failure.
std::string HashPassword(std::string_view password);
bool VerifyPassword(const std::string& hash, std::string_view password);
// A hash of a random password at the current cost, made once per cost: checking a sign-in of
// an unknown account against it takes as long as checking a real one.
const std::string& DummyHash();

// 24 Base64 characters from 18 random bytes.
std::string NewToken();
// The stored form of a token (hex of a keyless BLAKE2b digest).
std::string TokenDigest(std::string_view token);

}  // namespace Server
