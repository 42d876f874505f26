/*
 * Tests that Logger delivers entries to a subscriber until it unsubscribes, and that a subscriber
 * may itself log.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Log, SubscribersReceiveEveryEntryUntilUnsubscribed) {
  Engine::Logger::SetEcho(false);
  std::vector<Engine::LogEntry> seen;
  int id = Engine::Logger::Subscribe([&](const Engine::LogEntry& e) { seen.push_back(e); });
  Engine::Log("one");
  Engine::LogWarning("two", "ctx");
  EXPECT_TRUE(Engine::LogAssert(true, "not logged"));
  EXPECT_FALSE(Engine::LogAssert(false, "three"));
  Engine::Logger::Unsubscribe(id);
  Engine::LogError("after");
  // The three are "one", "two" and "three": the passing assertion logs nothing, and "after" comes
  // too late.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].type, Engine::LogType::Warning);
  EXPECT_EQ(seen[1].context, "ctx");
  EXPECT_EQ(seen[2].type, Engine::LogType::Assert);
  EXPECT_EQ(seen[2].message, "three");
}

TEST(Log, SubscriberThatLogsDoesNotRecurseForever) {
  Engine::Logger::SetEcho(false);
  int calls = 0;
  int id = Engine::Logger::Subscribe([&](const Engine::LogEntry&) {
    ++calls;
    Engine::Log("echo");
  });
  Engine::Log("start");
  Engine::Logger::Unsubscribe(id);
  EXPECT_GT(calls, 0);
  // The bound is loose on purpose: it rules out endless recursion without fixing how many nested
  // entries arrive.
  EXPECT_LT(calls, 10);
}

}  // namespace
