#pragma once
// The game's scene against a stand-in server whose replies each test sets; it records every
// form it receives.

#include <gtest/gtest.h>
#include <sodium.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "quiz/result.h"
#include "social/profile.h"
#include "support/game_test.h"
#include "support/stand_in_server.h"

namespace QuizTests {

using Zelkora::Question;
using Zelkora::scr_scene_quiz;
using Zelkora::scr_scene_result;
using Zelkora::UserInfo;

// A 1 x 1 PNG, as the picture route sends it for names without "@".
inline constexpr const char* kPngBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJg"
    "gg==";

// The same picture as its file.
inline std::string PngBytes() {
  std::string bytes(std::strlen(kPngBase64), '\0');
  size_t length = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), kPngBase64,
                    std::strlen(kPngBase64), nullptr, &length, nullptr,
                    sodium_base64_VARIANT_ORIGINAL);
  bytes.resize(length);
  return bytes;
}

class StandInTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      const std::string route = req.matches[1];
      std::string body;
      int delayMs = 0;
      {
        std::lock_guard lock(mutex_);
        forms_[route].push_back(req.body);
        auto found = replies_.find(route);
        body = found == replies_.end() ? R"({"error_code":0})" : found->second;
        delayMs = delays_[route];
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      if (route == "question/image" && cutPictures_) {
        // Half the promised bytes, then the connection drops: a failure at the network level.
        res.set_content_provider(100, "application/octet-stream",
                                 [](size_t, size_t, httplib::DataSink& sink) {
                                   sink.write("\x89PNG\r\n\x1a\n", 8);
                                   return false;
                                 });
        return;
      }
      if (route == "question/image" && body == R"({"error_code":0})") {
        std::this_thread::sleep_for(std::chrono::milliseconds(pictureDelayMs_));
        res.set_content(req.get_param_value("file_name").starts_with("@") ? PngBytes() : kPngBase64,
                        "application/octet-stream");
        return;
      }
      res.set_content(body, "application/json");
    };
    server_.server.Post("/api/v03/(.*)", handle);
    server_.server.Get("/api/v03/(.*)", handle);
    ASSERT_TRUE(server_.Start());
    StartManager(server_.Url("/api/v03/"));
    UserInfo::User = UserInfo{};
    UserInfo::User.nickname = "Tester";
    UserInfo::User.magic_power = 100;
    UserInfo::User.combo = 2;
    UserInfo::User.in_quiz = true;
    // Today's reward was given; the test of the reward says otherwise.
    UserInfo::User.dailyMissionDate = std::chrono::floor<std::chrono::days>(Corvix::LocalNow());
    LoadPerfil();
  }
  void TearDown() override {
    GameTest::TearDown();
    server_.Stop();
    UserInfo::User = UserInfo{};
  }
  void Reply(const std::string& route, std::string json) {
    std::lock_guard lock(mutex_);
    replies_[route] = std::move(json);
  }
  // The route's replies leave `ms` after its requests arrive (a request on its way stays so).
  void Delay(const std::string& route, int ms) {
    std::lock_guard lock(mutex_);
    delays_[route] = ms;
  }
  size_t Sent(const std::string& route) {
    std::lock_guard lock(mutex_);
    return forms_[route].size();
  }
  static Question Make(int id, std::string picture = "", bool answered = false, int score = 0) {
    Question q;
    q.id = id;
    q.text = "Pergunta " + std::to_string(id);
    q.opt0 = "a", q.opt1 = "b", q.opt2 = "c";
    q.image_filename = std::move(picture);
    q.answered = answered;
    q.score = score;
    q.ConvertOptionsToArray();
    return q;
  }
  // The result page's rows and routines once it has run to its end.
  scr_scene_result* FinishedResult() {
    auto* result = Page("Resultado")->GetComponent<scr_scene_result>();
    EXPECT_TRUE(RunUntil([&] { return PageShown("Resultado"); }));
    EXPECT_TRUE(RunUntil(
        [&] {
          return result->submitting && result->submitting.IsDone() && result->animation.IsDone();
        },
        std::chrono::seconds(15)));
    return result;
  }

  TestSupport::StandInServer server_;
  std::mutex mutex_;
  std::map<std::string, std::string> replies_;
  std::map<std::string, std::vector<std::string>> forms_;
  std::map<std::string, int> delays_;
  std::atomic<int> pictureDelayMs_ = 0;
  std::atomic<bool> cutPictures_ = false;
};

}  // namespace QuizTests
