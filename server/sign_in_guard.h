#pragma once
// Slows down password guessing: after a few failed sign-ins an account, and after more an
// address (a whole school may share one), must wait before the next try, twice as long after
// each further failure. Kept in memory: a restart forgives, which is acceptable for a game.

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Server {

class SignInGuard {
 public:
  using Clock = std::chrono::steady_clock;

  // How long the caller must still wait before a try on this account from this address
  // (zero: go ahead).
  std::chrono::seconds Wait(const std::string& account, const std::string& address,
                            Clock::time_point now = Clock::now());
  void Failed(const std::string& account, const std::string& address,
              Clock::time_point now = Clock::now());
  void Succeeded(const std::string& account);

  static constexpr int kAccountFreeFailures = 5;
  static constexpr int kAddressFreeFailures = 30;
  static constexpr std::chrono::seconds kLongestWait{300};

 private:
  struct Record {
    int failures = 0;
    Clock::time_point blocked_until{};
    Clock::time_point last{};
  };
  void Count(std::unordered_map<std::string, Record>& records, const std::string& key,
             int free_failures, Clock::time_point now);
  void Forget(Clock::time_point now);

  std::mutex mutex_;
  std::unordered_map<std::string, Record> accounts_;
  std::unordered_map<std::string, Record> addresses_;
};

}  // namespace Server
