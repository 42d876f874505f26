#pragma once
// Argon2id password hashes in their standard text form, "$argon2id$v=19$m=KIB,t=PASSES,p=1$
// SALT$HASH" (what libsodium writes and reads), computed by libargon2 in memory that a thread
// may keep between hashes. Mapping and unmapping 64 MiB for every hash, as libsodium does,
// takes the process's memory-map lock so often that every other thread that maps memory or
// faults a page waits behind it (tens of milliseconds during a rush of sign-ins).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Server::Argon2id {

struct Cost {
  std::uint32_t passes;
  std::uint32_t memory_kib;
};

// The encoded hash of `password` with a fresh random salt; empty on failure.
std::string Hash(std::string_view password, Cost cost);
// Whether `encoded` is the hash of `password`; std::nullopt when `encoded` is not in the form
// above (one lane, a cost of at most 16 passes and 1 GiB) and someone else must judge it.
std::optional<bool> Verify(std::string_view encoded, std::string_view password);

// Whether the calling thread keeps its hash memory after a hash for the next one (until
// ReleaseMemory or the end of the thread). Off by default: a thread that hashes once gives the
// memory back at once.
void KeepMemory(bool keep);
void ReleaseMemory();

}  // namespace Server::Argon2id
