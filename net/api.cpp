/*
 * Builds the requests to the game's server from a path, form fields and the type the answer is
 * read into. Apart from sign-in, the Route functions only hand the request back, and the caller
 * sends and checks it. Route with a type gives a request with a result, Route without one a bare
 * RequestBase. Signing in puts the token into the shared headers, so it has to finish before calls
 * that need a user.
 */
#include "net/api.h"

#include "corvix/prompts.h"

namespace Zelkora {
namespace {

using Corvix::FormValue;

Engine::Routine ServerMessage(const std::string& text) {
  return Corvix::UserInput::Popup(text).routine();
}

// Gives a flag its form text, 1 or 0.
const char* Bit(bool value) {
  return value ? "1" : "0";
}

}  // namespace

// The entry exists from the start, and an empty value means signed out.
std::shared_ptr<Corvix::Headers> ApiZelkora::headers =
    std::make_shared<Corvix::Headers>(Corvix::Headers{{"Authorization", ""}});

Engine::Routine ApiZelkora::ShowPopup(const std::string& text) {
  return Popup ? Popup(text) : ServerMessage(text);
}

Engine::Routine ApiZelkora::Auth(std::string email, std::string password) {
  // Runs on the long-lived request host, so signing in outlives the screen that asked for it.
  return Engine::Routines::Start(Corvix::WebRequest::Instance(),
                                 AuthRoutine(std::move(email), std::move(password)));
}

// The texts are taken by value because the coroutine goes on after the caller's own strings are
// gone.
Engine::Routine ApiZelkora::AuthRoutine(std::string email, std::string password) {
  // Any old token goes first, so a failed sign-in leaves the player signed out.
  Logout();
  auto request = Route<cauth>("auth", {"email", email, "password", password});
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  // A request that did not succeed ends without a popup; one shows only when the result is missing
  // or has a nonzero error_code.
  if (!request->Suceed()) co_return;
  if (!request->result || request->result->error_code != 0) {
    Engine::Routine popup = ShowPopup(request->error());
    // Holds the routine open until the popup is done, so whoever waits for the sign-in waits for
    // it too.
    co_await popup;
    co_return;
  }
  // This is the overload that stores a token; it is reached only with error_code 0.
  Auth(request->result->token);
}

void ApiZelkora::Auth(const std::string& token) {
  (*headers)["Authorization"] = token;
}
// Local only: the server is not told.
void ApiZelkora::Logout() {
  (*headers)["Authorization"] = "";
}
bool ApiZelkora::IsLogged() {
  // Says that a token is held, not that the server still accepts it.
  return !Token().empty();
}
std::string ApiZelkora::Token() {
  return (*headers)["Authorization"];
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cnewguest>> ApiZelkora::CreateGuest(
    const std::string& username) {
  return Route<cnewguest>("guest/create", {"username", username});
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cother_token>> ApiZelkora::GuestSubmitInfo(
    bool underaged, const std::string& username, const std::string& password,
    const std::string& name, const std::string& email, const std::string& guardian,
    const std::string& number) {
  // Keys and values alternate, so each key must keep its value right after it; name goes out as
  // full_name and guardian as guardian_email.
  return Route<cother_token>(
      "guest/submit_info",
      {"is_underaged", Bit(underaged), "username", username, "password", password, "full_name",
       name, "email", email, "guardian_email", guardian, "number", number});
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cverify>> ApiZelkora::VerifyClassCode(
    const std::string& code) {
  return Route<cverify>("class/verifycode", {"code", code});
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cverify>> ApiZelkora::VerifyNickname(
    const std::string& code) {
  // The nickname travels in a field called code, as the class code does above.
  return Route<cverify>("user/verifynickname", {"code", code});
}

std::shared_ptr<ApiZelkora::RequestBase> ApiZelkora::ClassSign(const std::string& code) {
  return Route("class/sign", {"code", code});
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::clogin_info>> ApiZelkora::LoginInfo() {
  return Route<clogin_info>("user/login");
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::clogin_info>> ApiZelkora::GetUserDetails() {
  return Route<clogin_info>("user/details");
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cdata<ApiZelkora::Class>>> ApiZelkora::Classes() {
  return Route<cdata<Class>>("user/classes");
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cdata<BadgeInfo>>> ApiZelkora::Badges() {
  return Route<cdata<BadgeInfo>>("user/badges");
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::crandom_nickname>> ApiZelkora::RandomNickname() {
  return Route<crandom_nickname>("user/random_nickname");
}

std::shared_ptr<ApiZelkora::RequestBase> ApiZelkora::UserSetNickname(const std::string& value) {
  return Route("user/set/nickname", {"value", value});
}

std::shared_ptr<ApiZelkora::RequestBase> ApiZelkora::PlayerUpdate(const std::string& set) {
  // The whole change is one text prepared by the caller, while the nickname above has an endpoint
  // of its own.
  return Route("user/set", {"fields_values", set});
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::csettings>> ApiZelkora::Settings(bool personal) {
  return Route<csettings>("app/settings", {"personal", Bit(personal)});
}

std::shared_ptr<ApiZelkora::RequestBase> ApiZelkora::ReportErrorToServer(
    const std::vector<cerror_report>& errors) {
  // Form fields are flat, so the list is wrapped in an object and sent as one JSON text.
  return Route("app/report_error", {"errors", Engine::Json::ToJson(error_report_wrapper{errors})});
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cdata<QuizInfo>>> ApiZelkora::QuizAvailable() {
  return Route<cdata<QuizInfo>>("quiz/available");
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cdata<Question>>> ApiZelkora::QuizGet(
    std::optional<int> quiz_id, int questions) {
  // The field is sent even without a quiz: id 12 goes out as 12, no id as the word null.
  const FormValue quiz = quiz_id ? FormValue(*quiz_id) : FormValue("null");
  return Route<cdata<Question>>("quiz/get", {"quiz_id", quiz, "questions", questions});
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cquiz_answer>> ApiZelkora::QuizAnswer(
    int question, int answer, bool searched) {
  return Route<cquiz_answer>("quiz/answer",
                             {"question", question, "answer", answer, "searched", searched});
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cquiz_submit>> ApiZelkora::QuizSubmit() {
  // No fields: the answers go one at a time through QuizAnswer.
  return Route<cquiz_submit>("quiz/submit");
}

std::shared_ptr<ApiZelkora::RequestBase> ApiZelkora::ReportQuestion(int question,
                                                                    const std::string& note) {
  return Route("question/report", {"id", question, "note", note});
}

std::shared_ptr<ApiZelkora::RequestBase> ApiZelkora::RequestMoreQuestions() {
  return Route("question/request_more");
}

std::shared_ptr<Corvix::WRequest> ApiZelkora::QuestionImage(int question_id,
                                                            const std::string& file_name) {
  // The fields are part of the address here, so they are joined by hand; the name is encoded
  // because an & in it would begin a new field.
  const std::string url = apiUrl + "question/image?question_id=" + std::to_string(question_id) +
                          "&file_name=" + Corvix::UrlEncode(file_name);
  Engine::Log(url);
  // The picture needs no token: no headers at all.
  return Corvix::WebRequest::Get(url);
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cdata<Ranking>>> ApiZelkora::RankingVisible() {
  return Route<cdata<Ranking>>("ranking/visible");
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cdata<Ranking>>> ApiZelkora::RankingProfAll() {
  return Route<cdata<Ranking>>("ranking/prof/all");
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cdata<RankingCard>>> ApiZelkora::RankingClass(
    int id, int first, int count) {
  // first and count choose the slice of the ranking and pass through unchecked. The class, hq and
  // school variants differ only in the path, so a change to the fields of one likely concerns all
  // three.
  return Route<cdata<RankingCard>>("ranking/class", {"id", id, "first", first, "count", count});
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cdata<RankingCard>>> ApiZelkora::RankingHQ(
    int id, int first, int count) {
  return Route<cdata<RankingCard>>("ranking/hq", {"id", id, "first", first, "count", count});
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cdata<RankingCard>>> ApiZelkora::RankingSchool(
    int id, int first, int count) {
  return Route<cdata<RankingCard>>("ranking/school", {"id", id, "first", first, "count", count});
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cdata<RankingCard>>> ApiZelkora::RankingGlobal(
    int first, int count) {
  // Takes the same slice, with no id to narrow it.
  return Route<cdata<RankingCard>>("ranking/global", {"first", first, "count", count});
}

std::shared_ptr<ApiZelkora::Request<RankingCard>> ApiZelkora::RankingUserDetails(int id) {
  // One card, so the answer is a RankingCard itself, without the cdata wrapper.
  return Route<RankingCard>("ranking/user/details", {"id", id});
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cdata<ApiZelkora::cfeed>>>
ApiZelkora::SocialFeed() {
  return Route<cdata<cfeed>>("social/feed");
}

std::shared_ptr<ApiZelkora::RequestBase> ApiZelkora::SocialLike(int event_id) {
  return Route("social/like", {"event", event_id});
}

std::shared_ptr<ApiZelkora::RequestBase> ApiZelkora::SocialPoke(int user_id) {
  return Route("social/poke", {"user_id", user_id});
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cdata<ApiZelkora::cpoke_info>>>
ApiZelkora::SocialFetchPokes() {
  return Route<cdata<cpoke_info>>("social/poke/fetch");
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cdata<BossDungeon>>> ApiZelkora::BossAll() {
  return Route<cdata<BossDungeon>>("battle/boss/all");
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cvalue<BossDungeon>>> ApiZelkora::OpenBossDungeon(
    int class_id) {
  // The answer is the single dungeon in a cvalue, where BossAll answers with cdata.
  return Route<cvalue<BossDungeon>>("battle/boss/open", {"class_id", class_id});
}

std::shared_ptr<ApiZelkora::RequestBase> ApiZelkora::BossUpdate(int classId, int health) {
  // Sends the health itself; BossDamage uses the same path and differs in the field name alone, so
  // the two names must not be mixed up.
  return Route("battle/boss/update", {"class", classId, "health", health});
}

std::shared_ptr<ApiZelkora::RequestBase> ApiZelkora::BossDamage(int classId, int damage) {
  return Route("battle/boss/update", {"class", classId, "damage", damage});
}

std::shared_ptr<ApiZelkora::RequestBase> ApiZelkora::UpdateHuntTime(Corvix::TimeSpan time) {
  return Route("battle/update_hunt_time", {"time", time});
}

std::shared_ptr<ApiZelkora::RequestBase> ApiZelkora::ResetHuntTime() {
  return Route("battle/reset_hunt_time");
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cdata<ApiZelkora::ctovra_activity>>>
ApiZelkora::TovraActivities() {
  return Route<cdata<ctovra_activity>>("tovra/activities");
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cdata<ApiZelkora::ctovra_user>>>
ApiZelkora::TovraUsers(int class_id) {
  return Route<cdata<ctovra_user>>("tovra/users", {"class_id", class_id});
}

std::shared_ptr<ApiZelkora::Request<ApiZelkora::cother_token>> ApiZelkora::GetUserToken(
    int user_id) {
  // The token comes back in the result and the shared headers stay as they are; acting as that
  // user takes a call to Auth.
  return Route<cother_token>("adm/user/token", {"user_id", user_id});
}

std::shared_ptr<ApiZelkora::RequestBase> ApiZelkora::AdmQuery(const std::string& query,
                                                              int multiline) {
  // The query goes out as given, and multiline is a number, not a flag through Bit.
  return Route("adm/query", {"query", query, "multiline", multiline});
}

}  // namespace Zelkora
