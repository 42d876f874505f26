/*
 * Hashes passwords with Argon2id and checks them against stored strings. Hash draws a salt, runs
 * Compute and joins cost, salt and result into text; Verify takes such text apart through Decode
 * and runs Compute again with the salt and cost found in it. Compute gives libargon2 two callbacks
 * that serve its working memory from one thread-local block, so threads share no state here and
 * need no lock.
 */
#include "server/argon2id.h"

#include <argon2.h>
#include <sodium.h>
#include <sys/mman.h>

#include <charconv>
#include <vector>

namespace Server::Argon2id {
namespace {

constexpr std::string_view kPrefix = "$argon2id$v=19$";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
// Decode applies these bounds before any memory is mapped, so a stored string cannot ask for more.
// Hash does not check them: with a cost outside them it would write a string that Verify answers
// with std::nullopt.
constexpr std::uint32_t kMaxPasses = 16;
constexpr std::uint32_t kMaxMemoryKib = 1u << 20;
constexpr std::uint32_t kMinMemoryKib = 8;  // libargon2's floor for one lane
constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL_NO_PADDING;

// The calling thread's hash memory, mapped on first use and unmapped when not kept.
struct Memory {
  void* base = nullptr;
  std::size_t size = 0;
  bool keep = false;

  ~Memory() { Release(); }
  std::uint8_t* Take(std::size_t bytes) {
    if (size < bytes) {
      // The old block goes first, so the two are not mapped at once. If mmap then fails, base and
      // size are already null and zero and a later call starts afresh. A kept block of 64 MiB also
      // serves a smaller request.
      Release();
      void* mapped =
          mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (mapped == MAP_FAILED) return nullptr;
      base = mapped;
      size = bytes;
    }
    return static_cast<std::uint8_t*>(base);
  }
  void Release() {
    if (base) munmap(base, size);
    base = nullptr;
    size = 0;
  }
};
thread_local Memory memory;

int Allocate(std::uint8_t** out, std::size_t bytes) {
  *out = memory.Take(bytes);
  return *out ? ARGON2_OK : ARGON2_MEMORY_ALLOCATION_ERROR;
}

// The arguments can be ignored because the thread has just this one block, the one Allocate handed
// out.
void Free(std::uint8_t*, std::size_t) {
  if (!memory.keep) memory.Release();
}

bool Compute(std::string_view password, const std::vector<std::uint8_t>& salt, Cost cost,
             std::vector<std::uint8_t>& out) {
  // Zeroed flags leave libargon2's option to wipe the password off, so the const_casts below never
  // lead to a write.
  argon2_context context{};
  context.out = out.data();
  context.outlen = static_cast<std::uint32_t>(out.size());
  context.pwd = reinterpret_cast<std::uint8_t*>(const_cast<char*>(password.data()));
  context.pwdlen = static_cast<std::uint32_t>(password.size());
  context.salt = const_cast<std::uint8_t*>(salt.data());
  context.saltlen = static_cast<std::uint32_t>(salt.size());
  context.t_cost = cost.passes;
  context.m_cost = cost.memory_kib;
  context.lanes = 1;
  context.threads = 1;
  context.version = ARGON2_VERSION_13;
  context.allocate_cbk = Allocate;
  context.free_cbk = Free;
  return argon2id_ctx(&context) == ARGON2_OK;
}

std::string ToBase64(const std::vector<std::uint8_t>& bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), kBase64), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), kBase64);
  // The encoded length counts the terminating zero, which is cut off here: 16 bytes of salt give
  // 22 characters, 32 bytes of hash give 43.
  text.resize(text.find('\0'));
  return text;
}

std::optional<std::vector<std::uint8_t>> FromBase64(std::string_view text, std::size_t min,
                                                    std::size_t max) {
  std::vector<std::uint8_t> bytes(max);
  std::size_t size = 0;
  const char* end = nullptr;
  // Output beyond `max` bytes fails in the decoder. Since `end` is asked for, a stray character
  // only stops the decoding, so the caller's text must also be used up.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size, &end,
                        kBase64) != 0 ||
      end != text.data() + text.size() || size < min)
    return std::nullopt;
  bytes.resize(size);
  return bytes;
}

// Reads "NAME=NUMBER" and the separator after it from the front of `text`.
bool TakeNumber(std::string_view& text, std::string_view name, char separator,
                std::uint32_t& value) {
  if (!text.starts_with(name) || text.size() <= name.size() || text[name.size()] != '=')
    return false;
  text.remove_prefix(name.size() + 1);
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The bound is tested before *end is read, as a view has no terminator. From "m=65536,t=3,p=1$",
  // taking "m" with ',' leaves "t=3,p=1$".
  if (error != std::errc() || end == text.data() + text.size() || *end != separator) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return true;
}

struct Encoded {
  Cost cost{};
  std::vector<std::uint8_t> salt, hash;
};

std::optional<Encoded> Decode(std::string_view text) {
  if (!text.starts_with(kPrefix)) return std::nullopt;
  text.remove_prefix(kPrefix.size());
  Encoded encoded;
  std::uint32_t lanes = 0;
  if (!TakeNumber(text, "m", ',', encoded.cost.memory_kib) ||
      !TakeNumber(text, "t", ',', encoded.cost.passes) || !TakeNumber(text, "p", '$', lanes))
    return std::nullopt;
  const Cost& cost = encoded.cost;
  if (lanes != 1 || cost.passes < 1 || cost.passes > kMaxPasses ||
      cost.memory_kib < kMinMemoryKib || cost.memory_kib > kMaxMemoryKib)
    return std::nullopt;
  // '$' is no base64 character, so a further one in the hash part makes FromBase64 refuse it.
  std::size_t dollar = text.find('$');
  if (dollar == std::string_view::npos) return std::nullopt;
  auto salt = FromBase64(text.substr(0, dollar), 8, 64);
  auto hash = FromBase64(text.substr(dollar + 1), 16, 64);
  if (!salt || !hash) return std::nullopt;
  encoded.salt = std::move(*salt);
  encoded.hash = std::move(*hash);
  return encoded;
}

}  // namespace

std::string Hash(std::string_view password, Cost cost) {
  std::vector<std::uint8_t> salt(kSaltBytes), out(kHashBytes);
  randombytes_buf(salt.data(), salt.size());
  if (!Compute(password, salt, cost, out)) return {};
  return std::string(kPrefix) + "m=" + std::to_string(cost.memory_kib) +
         ",t=" + std::to_string(cost.passes) + ",p=1$" + ToBase64(salt) + "$" + ToBase64(out);
}

std::optional<bool> Verify(std::string_view encoded, std::string_view password) {
  std::optional<Encoded> parsed = Decode(encoded);
  if (!parsed) return std::nullopt;
  // The output length is itself an input of Argon2, so it must match the stored hash, not
  // kHashBytes.
  std::vector<std::uint8_t> out(parsed->hash.size());
  if (!Compute(password, parsed->salt, parsed->cost, out)) return false;
  // Compares in constant time, so the duration does not tell how many bytes matched.
  return sodium_memcmp(out.data(), parsed->hash.data(), out.size()) == 0;
}

void KeepMemory(bool keep) {
  memory.keep = keep;
  if (!keep) memory.Release();
}

// Leaves `keep` as it is: the next hash maps a new block and, if keeping is on, holds it.
void ReleaseMemory() {
  memory.Release();
}

}  // namespace Server::Argon2id
