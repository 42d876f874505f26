#include "corvix/dates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "engine/core/time.h"

using namespace std::chrono;
using Corvix::DateTime;
using Corvix::TimeSpan;

namespace {

// The device's zone for one test (a POSIX rule, so no zone database is needed) and a wall
// clock the test sets; both are put back afterwards.
class Dates : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_tz_ = tz;
  }
  void TearDown() override {
    if (saved_tz_)
      setenv("TZ", saved_tz_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    Engine::Time::SetWallClock(nullptr);
  }
  static void Zone(const char* rule) {
    setenv("TZ", rule, 1);
    tzset();
  }
  static DateTime Local(int y, unsigned mo, unsigned d, int h, int mi, int s, long long ticks = 0) {
    return DateTime{local_days{year{y} / mo / d}.time_since_epoch() + hours{h} + minutes{mi} +
                    seconds{s} + TimeSpan{ticks}};
  }
  static sys_time<TimeSpan> Utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    return sys_time<TimeSpan>{sys_days{year{y} / mo / d}.time_since_epoch() + hours{h} +
                              minutes{mi} + seconds{s}};
  }

 private:
  std::optional<std::string> saved_tz_;
};

TEST_F(Dates, UtcMomentsTakeTheZoneOffsetInForceAtThatMoment) {
  Zone("CET-1CEST,M3.5.0,M10.5.0/3");  // +1 in winter, +2 in summer
  EXPECT_EQ(Corvix::UtcToLocal(Utc(2024, 1, 15, 12, 0, 0)), Local(2024, 1, 15, 13, 0, 0));
  EXPECT_EQ(Corvix::UtcToLocal(Utc(2024, 7, 15, 12, 0, 0)), Local(2024, 7, 15, 14, 0, 0));
  Zone("<-03>3");
  // West of UTC the local date can be the day before.
  EXPECT_EQ(Corvix::UtcToLocal(Utc(2024, 3, 1, 1, 30, 0)), Local(2024, 2, 29, 22, 30, 0));
}

TEST_F(Dates, LocalNowIsTheEngineClockInTheDeviceZoneWithItsFraction) {
  Zone("<-03>3");
  const auto instant =
      sys_days{year{2026} / 3 / 1} + hours{2} + minutes{5} + seconds{7} + microseconds{250001};
  Engine::Time::SetWallClock(
      [instant] { return time_point_cast<system_clock::duration>(instant); });
  // Ticks are 100 ns: 0.250001 s is 2500010 ticks.
  EXPECT_EQ(Corvix::LocalNow(), Local(2026, 2, 28, 23, 5, 7, 2500010));
}

TEST(DateTexts, TimeSpansAreWrittenAsTheServerReadsThem) {
  struct Case {
    const char* text;
    TimeSpan span;
  };
  const Case texts[] = {
      {"01:30:00", minutes{90}},
      {"-01:30:00", -minutes{90}},
      {"2.03:04:05", days{2} + hours{3} + minutes{4} + seconds{5}},
      {"00:00:01.5000000", milliseconds{1500}},
      {"00:00:00", TimeSpan::zero()},
  };
  for (const auto& c : texts) EXPECT_EQ(Corvix::TimeSpanText(c.span), c.text);
}

}  // namespace
