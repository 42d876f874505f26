/*
 * Hashes and checks passwords with Argon2id, and makes and digests random tokens. Hashing and
 * checking both hold a HashSlot, so at most four run at once over all threads and further callers
 * block until one ends.
 */
#include "server/security.h"

#include <sodium.h>

#include <atomic>
#include <mutex>
#include <semaphore>

#include "server/argon2id.h"

namespace Server {
namespace {
std::atomic<HashCost> hash_cost{HashCost::Interactive};
// Each interactive hash takes 64 MiB: bound how many run at once so a burst of sign-ins
// cannot exhaust the memory.
std::counting_semaphore<4> hash_slots{4};
constexpr std::uint32_t kMinMemoryKib = crypto_pwhash_MEMLIMIT_MIN / 1024;
// Bytes to KiB, the unit of Argon2id::Cost: 64 MiB becomes 65536.
constexpr std::uint32_t kInteractiveMemoryKib = crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024;

struct HashSlot {
  HashSlot() { hash_slots.acquire(); }
  ~HashSlot() { hash_slots.release(); }
};
}  // namespace

bool SecurityInit() {
  return sodium_init() >= 0;
}

void SetHashCost(HashCost cost) {
  hash_cost = cost;
}

std::string HashPassword(std::string_view password) {
  if (!SecurityInit()) return {};
  const bool minimum = hash_cost == HashCost::Minimum;
  HashSlot slot;
  return Argon2id::Hash(
      password, minimum
                    ? Argon2id::Cost{crypto_pwhash_OPSLIMIT_MIN, kMinMemoryKib}
                    : Argon2id::Cost{crypto_pwhash_OPSLIMIT_INTERACTIVE, kInteractiveMemoryKib});
}

bool VerifyPassword(const std::string& hash, std::string_view password) {
  if (hash.empty() || !SecurityInit()) return false;
  HashSlot slot;
  // A value is final, even false; only an empty result goes on to the fallback below.
  if (std::optional<bool> right = Argon2id::Verify(hash, password)) return *right;
  // Another algorithm (Argon2i, say) is left to libsodium; an Argon2id text out of bounds is not.
  return hash.rfind("$argon2id$", 0) != 0 &&
         crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

const std::string& DummyHash() {
  static std::mutex mutex;
  static std::string hashes[2];
  const bool minimum = hash_cost == HashCost::Minimum;
  // Held while hashing, so callers arriving together wait for one hash instead of each making
  // their own. A failed hash stays empty and is tried again next time.
  std::lock_guard lock(mutex);
  std::string& hash = hashes[minimum ? 1 : 0];
  if (hash.empty()) hash = HashPassword(NewToken());
  return hash;
}

std::string NewToken() {
  SecurityInit();
  unsigned char bytes[18];
  randombytes_buf(bytes, sizeof bytes);
  // 18 bytes make 18 / 3 * 4 = 24 characters without padding; the macro also counts the closing
  // null.
  char out[sodium_base64_ENCODED_LEN(18, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(out, sizeof out, bytes, sizeof bytes, sodium_base64_VARIANT_ORIGINAL);
  return out;
}

std::string TokenDigest(std::string_view token) {
  SecurityInit();
  unsigned char digest[32];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  // Two digits for each of the 32 bytes, plus the closing null.
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

}  // namespace Server
