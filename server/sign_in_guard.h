#pragma once
// Slows down password guessing: after a few failed sign-ins an account, and after more an
// address (a whole school may share one), must wait before the next try, twice as long after
// each further failure. Two stores behind one interface: this process's memory (one server on a
// SQLite file; a restart forgives, which is acceptable for a game) and the database (several
// servers on one PostgreSQL count the same failures).

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Server {

class Database;

class SignInGuard {
 public:
  // Wall time: servers on several machines agree on it, a steady clock of one process does not.
  using Clock = std::chrono::system_clock;
  virtual ~SignInGuard() = default;

  // How long the caller must still wait before a try on this account from this address
  // (zero: go ahead).
  std::chrono::seconds Wait(const std::string& account, const std::string& address,
                            Clock::time_point now = Clock::now()) {
    return WaitAt(AccountKey(account), AddressKey(address), now);
  }
  void Failed(const std::string& account, const std::string& address,
              Clock::time_point now = Clock::now()) {
    FailedAt(AccountKey(account), AddressKey(address), now);
  }
  void Succeeded(const std::string& account) { Forgive(AccountKey(account)); }

  static constexpr int kAccountFreeFailures = 5;
  static constexpr int kAddressFreeFailures = 30;
  static constexpr std::chrono::seconds kLongestWait{300};
  // Failures older than this are forgotten; it also bounds what an attacker can fill.
  static constexpr std::chrono::minutes kMemory{15};

 protected:
  // The wait a key earns with its `failures`-th failure in a row (zero while they are free).
  static std::chrono::seconds WaitAfter(int failures, int free_failures);
  static int FreeFailures(const std::string& key);

 private:
  // Keys: "account/<name in lower case>" and "address/<address>".
  static std::string AccountKey(const std::string& account);
  static std::string AddressKey(const std::string& address);
  virtual std::chrono::seconds WaitAt(const std::string& account_key,
                                      const std::string& address_key, Clock::time_point now) = 0;
  virtual void FailedAt(const std::string& account_key, const std::string& address_key,
                        Clock::time_point now) = 0;
  virtual void Forgive(const std::string& account_key) = 0;
};

class MemorySignInGuard final : public SignInGuard {
 private:
  struct Record {
    int failures = 0;
    Clock::time_point blocked_until{};
    Clock::time_point last{};
  };
  std::chrono::seconds WaitAt(const std::string& account_key, const std::string& address_key,
                              Clock::time_point now) override;
  void FailedAt(const std::string& account_key, const std::string& address_key,
                Clock::time_point now) override;
  void Forgive(const std::string& account_key) override;
  void Count(const std::string& key, Clock::time_point now);
  void Forget(Clock::time_point now);

  std::mutex mutex_;
  std::unordered_map<std::string, Record> records_;
};

// Each failure is counted by one atomic statement on a connection of the guard's own, outside
// any request's transaction; records past their memory are swept now and then. A guard that
// cannot read its records refuses the try for a second rather than let guesses through.
class DatabaseSignInGuard final : public SignInGuard {
 public:
  explicit DatabaseSignInGuard(std::unique_ptr<Database> connection);
  ~DatabaseSignInGuard() override;

 private:
  std::chrono::seconds WaitAt(const std::string& account_key, const std::string& address_key,
                              Clock::time_point now) override;
  void FailedAt(const std::string& account_key, const std::string& address_key,
                Clock::time_point now) override;
  void Forgive(const std::string& account_key) override;
  void Count(const std::string& key, Clock::time_point now);

  std::unique_ptr<Database> db_;
  const std::string count_sql_;
  const std::string block_sql_;
  std::chrono::steady_clock::time_point next_sweep_{};
};

}  // namespace Server
