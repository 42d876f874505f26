#include "server/sign_in_guard.h"

#include <algorithm>
#include <cctype>

namespace Server {
namespace {

// Failures older than this are forgotten; it also bounds the memory an attacker can fill.
constexpr std::chrono::minutes kMemory{15};
constexpr size_t kMostRecords = 100000;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::chrono::seconds SignInGuard::Wait(const std::string& account, const std::string& address,
                                       Clock::time_point now) {
  std::lock_guard lock(mutex_);
  Clock::time_point until{};
  if (auto found = accounts_.find(Lower(account)); found != accounts_.end())
    until = found->second.blocked_until;
  if (auto found = addresses_.find(address); found != addresses_.end())
    until = std::max(until, found->second.blocked_until);
  if (until <= now) return std::chrono::seconds(0);
  return std::chrono::ceil<std::chrono::seconds>(until - now);
}

void SignInGuard::Failed(const std::string& account, const std::string& address,
                         Clock::time_point now) {
  std::lock_guard lock(mutex_);
  Forget(now);
  Count(accounts_, Lower(account), kAccountFreeFailures, now);
  Count(addresses_, address, kAddressFreeFailures, now);
}

void SignInGuard::Succeeded(const std::string& account) {
  std::lock_guard lock(mutex_);
  accounts_.erase(Lower(account));
}

void SignInGuard::Count(std::unordered_map<std::string, Record>& records, const std::string& key,
                        int free_failures, Clock::time_point now) {
  Record& record = records[key];
  if (now - record.last > kMemory) record.failures = 0;
  record.last = now;
  if (++record.failures <= free_failures) return;
  int doublings = std::min(record.failures - free_failures - 1, 16);
  auto wait = std::min<std::chrono::seconds>(std::chrono::seconds(1LL << doublings), kLongestWait);
  record.blocked_until = now + wait;
}

void SignInGuard::Forget(Clock::time_point now) {
  for (auto* records : {&accounts_, &addresses_}) {
    if (records->size() < kMostRecords / 2) continue;
    std::erase_if(*records, [now](const auto& entry) {
      return now - entry.second.last > kMemory && entry.second.blocked_until <= now;
    });
    if (records->size() >= kMostRecords) records->clear();  // a flood of names: start over
  }
}

}  // namespace Server
