/*
 * Keeps the accounts used on the device in one shared list and moves them to and from a file. The
 * table in Fields() drives both directions: Layouts declares its members, UserValue writes a
 * record in that order and ReadUser looks the same names up again. Encode and Decode convert
 * between records and bytes without touching the disk, while Init and Save put the file and the
 * credential store around them. Init fills the list at the start, and the records it loads pass
 * through ParseValues, which derives the role, level, dates and avatar again from the raw fields.
 */
#include "accounts/user_data.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "accounts/user_info.h"
#include "avatar/avatar.h"
#include "engine/core/log.h"
#include "engine/nrbf/lists.h"
#include "engine/nrbf/reader.h"
#include "engine/nrbf/writer.h"
#include "engine/storage/credentials.h"
#include "engine/storage/data_folder.h"

namespace Zelkora {
namespace {

namespace Nrbf = Engine::Nrbf;
using P = Nrbf::PrimitiveType;

// Layout() files its classes under this library, and the list types name it too. The name goes
// into the file, but Decode finds members by their own names and does not compare class or library
// names.
const std::string kLibrary =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
constexpr const char* kUserClass = "Zelkora.UserInfo";
constexpr const char* kAvatarClass = "Zelkora.AvatarSet";
constexpr const char* kRoleEnum = "Zelkora.UserRole";

// .NET's names of the generic bag of ints and of its slots.
const std::string& BagClass() {
  // In .NET's form for a closed generic type, the backtick and 1 tell that there is one type
  // parameter, and the double brackets hold that parameter's assembly-qualified name.
  static const std::string name =
      "Corvix.Inventory.BagInventory`1[[" + Nrbf::SystemQualifiedName("System.Int32") + "]]";
  return name;
}
const std::string& SlotClass() {
  static const std::string name =
      "Corvix.Inventory.Slot`1[[" + Nrbf::SystemQualifiedName("System.Int32") + "]]";
  return name;
}

// One member of the stored record: its declared type and how it is read and written.
struct Field {
  // This is also the key ReadUser searches by, so after a change of name the member is no longer
  // found in files written before.
  const char* name;
  // Has to agree with the kind of value that get returns: the layout declares the member from this
  // type, and the value is then written under that declaration.
  P type;
  std::function<Nrbf::Value(const UserInfo&)> get;
  // Takes the graph besides the value because a string can be held as a reference to another
  // record. A value of an unexpected kind leaves the member as it was.
  std::function<void(UserInfo&, const Nrbf::Graph&, const Nrbf::Value&)> set;
};

// Gives null when the value holds another type. Callers test for that and skip or refuse the
// value, where std::get would throw.
template <class T>
const T* As(const Nrbf::Value& v) {
  return std::get_if<T>(&v);
}

// The distance from kMinDateTime: that moment itself gives 0, and one 10 ticks later gives 10.
// FromTicks adds the same origin back, so the two must keep using one origin.
int64_t Ticks(Corvix::DateTime moment) {
  return (moment - Corvix::kMinDateTime).count();
}
Corvix::DateTime FromTicks(int64_t ticks) {
  return Corvix::kMinDateTime + Corvix::TimeSpan(ticks);
}

// The preprocessor turns the member's name into the stored name, so renaming a member of UserInfo
// renames it in the file as well. The cast to int32_t selects the 32-bit alternative of the value,
// the same one the setter looks for.
#define INT_FIELD(m)                                                                \
  Field {                                                                           \
#m, P::Int32, [](const UserInfo& u) -> Nrbf::Value { return int32_t(u.m); },      \
        [](UserInfo& u, const Nrbf::Graph&, const Nrbf::Value& v) {                      \
          if (auto* x = As<int32_t>(v)) u.m = *x;                                         \
        } \
  }
#define BOOL_FIELD(m)                                                               \
  Field {                                                                           \
#m, P::Boolean, [](const UserInfo& u) -> Nrbf::Value { return u.m; },             \
        [](UserInfo& u, const Nrbf::Graph&, const Nrbf::Value& v) {                      \
          if (auto* x = As<bool>(v)) u.m = *x;                                            \
        } \
  }
#define TEXT_FIELD(m)                                                               \
  Field {                                                                           \
#m, P::String, [](const UserInfo& u) -> Nrbf::Value { return u.m; },              \
        [](UserInfo& u, const Nrbf::Graph& g, const Nrbf::Value& v) {                    \
          if (auto* x = g.StringAt(v)) u.m = *x;                                          \
        } \
  }
#define DATE_FIELD(m)                                                               \
  Field {                                                                           \
#m, P::DateTime,                                                                  \
        [](const UserInfo& u) -> Nrbf::Value { return Nrbf::DateTime{Ticks(u.m)}; },      \
        [](UserInfo& u, const Nrbf::Graph&, const Nrbf::Value& v) {                      \
          if (auto* x = As<Nrbf::DateTime>(v)) u.m = FromTicks(x->ticks);                 \
        } \
  }
#define SPAN_FIELD(m)                                                               \
  Field {                                                                           \
#m, P::TimeSpan,                                                                  \
        [](const UserInfo& u) -> Nrbf::Value { return Nrbf::TimeSpan{u.m.count()}; },     \
        [](UserInfo& u, const Nrbf::Graph&, const Nrbf::Value& v) {                      \
          if (auto* x = As<Nrbf::TimeSpan>(v)) u.m = Corvix::TimeSpan(x->ticks);          \
        } \
  }

// The order of this table is the order of the members in the file. Layouts, UserValue and ReadUser
// all walk it, so a new entry reaches the declaration, the writing and the reading together.
const std::vector<Field>& Fields() {
  static const std::vector<Field> fields = {
      INT_FIELD(id), INT_FIELD(experience), INT_FIELD(magic_power), INT_FIELD(combo),
      INT_FIELD(health), INT_FIELD(money), INT_FIELD(role_id), INT_FIELD(combo_times),
      INT_FIELD(combo_max), INT_FIELD(king_times), INT_FIELD(answers), INT_FIELD(right),
      INT_FIELD(wrong), INT_FIELD(likes), INT_FIELD(likes_given), BOOL_FIELD(is_king),
      BOOL_FIELD(verified), BOOL_FIELD(in_quiz), BOOL_FIELD(is_guest), BOOL_FIELD(underaged),
      TEXT_FIELD(username), TEXT_FIELD(nickname), TEXT_FIELD(name), TEXT_FIELD(email),
      TEXT_FIELD(guardian_email), TEXT_FIELD(phone_number), TEXT_FIELD(avatar_json),
      TEXT_FIELD(avatar_parts), TEXT_FIELD(avatar_colors), TEXT_FIELD(unlocked_elements),
      TEXT_FIELD(mission_board), TEXT_FIELD(health_date), TEXT_FIELD(mission_daily),
      TEXT_FIELD(hunt_time), TEXT_FIELD(max_hunt_time), TEXT_FIELD(hunt_date), TEXT_FIELD(apiToken),
      // Computed on the client; stored so that the file carries the whole record.
      INT_FIELD(max_health), INT_FIELD(level), DATE_FIELD(healthChanged),
      DATE_FIELD(dailyMissionDate), DATE_FIELD(huntDate), SPAN_FIELD(huntTime),
      SPAN_FIELD(maxHuntTime),
      Field{"role", P::Int32, [](const UserInfo& u) -> Nrbf::Value { return int32_t(u.role); },
            [](UserInfo&, const Nrbf::Graph&, const Nrbf::Value&) {}},  // recomputed on load
  };
  return fields;
}

std::shared_ptr<Nrbf::ClassLayout> Layout(std::string name, std::vector<Nrbf::MemberInfo> members) {
  auto layout = std::make_shared<Nrbf::ClassLayout>();
  layout->name = std::move(name);
  layout->library = kLibrary;
  layout->members = std::move(members);
  return layout;
}

// Class descriptions shared by the records of a file. The order of members is a contract with
// UserValue, AvatarValue and BagValue, which hand over bare values without names: the second value
// lands in the second member. A member added here needs its value added at the same place there.
struct Layouts {
  std::shared_ptr<Nrbf::ClassLayout> user, avatar, bag, slot, role;
  // These two list types are initialised before the constructor's body runs, which needs their
  // names to declare the elements and slots members.
  Nrbf::ListType ints = Nrbf::ListType::OfPrimitive(P::Int32);
  Nrbf::ListType slots = Nrbf::ListType::OfClass(SlotClass(), kLibrary);
  Layouts() {
    std::vector<Nrbf::MemberInfo> members;
    for (const auto& f : Fields())
      members.push_back(
          {f.name, f.type == P::String ? Nrbf::TypeInfo::String() : Nrbf::TypeInfo::Of(f.type)});
    // The role is an enum (a value type); it is recomputed from role_id on load.
    members.push_back({"role", Nrbf::TypeInfo::Class(kRoleEnum, kLibrary)});
    members.push_back({"elements", Nrbf::TypeInfo::System(ints.name)});
    members.push_back({"avatar", Nrbf::TypeInfo::Class(kAvatarClass, kLibrary)});
    members.push_back({"inventory", Nrbf::TypeInfo::Class(BagClass(), kLibrary)});
    user = Layout(kUserClass, std::move(members));
    avatar = Layout(kAvatarClass,
                    {{"parts", Nrbf::TypeInfo::String()}, {"colors", Nrbf::TypeInfo::String()}});
    // An enum is stored as a class with a single number inside; value__ is the name .NET gives to
    // an enum's underlying field.
    role = Layout(kRoleEnum, {{"value__", Nrbf::TypeInfo::Of(P::Int32)}});
    bag = Layout(BagClass(), {{"slots", Nrbf::TypeInfo::System(slots.name)},
                              {"weightLimit", Nrbf::TypeInfo::Of(P::Single)},
                              {"currentWeight", Nrbf::TypeInfo::Of(P::Single)}});
    slot = Layout(SlotClass(), {{"_count", Nrbf::TypeInfo::Of(P::Int32)},
                                {"_favorite", Nrbf::TypeInfo::Of(P::Boolean)},
                                {"Item", Nrbf::TypeInfo::Of(P::Int32)}});
  }
};

// A record without an avatar stores a null. ReadUser does not read this member back: ParseValues
// rebuilds the avatar from avatar_parts and avatar_colors.
Nrbf::Value AvatarValue(Nrbf::Graph& g, const Layouts& l, const UserInfo& u) {
  if (!u.avatar) return Nrbf::Null{};
  return g.AddClass(l.avatar, {u.avatar->SQLParts(), u.avatar->SQLParams()});
}

// The bag's slots in order, emptied ones included, as structs (so a list's spare capacity holds
// empty slots, not nulls).
Nrbf::Value BagValue(Nrbf::Graph& g, Nrbf::ListBuilder& lists, const Layouts& l,
                     const UserInfo& u) {
  // A copy of the list type, because the padding slot is a record of this one graph, while the
  // layouts are shared between calls of Encode.
  Nrbf::ListType slots = l.slots;
  slots.padding = g.AddClass(l.slot, {int32_t(0), false, int32_t(0)}, true);
  std::vector<Nrbf::Value> items;
  for (const auto& s : u.inventory.slots)
    items.push_back(g.AddClass(l.slot, {int32_t(s._count), s._favorite, int32_t(s.Item)}, true));
  return g.AddClass(l.bag, {lists.Add(slots, std::move(items)), u.inventory.weightLimit,
                            u.inventory.currentWeight});
}

// Puts the values in exactly the order in which Layouts declared the members: the table's fields,
// then the role, the elements, the avatar and the inventory. Strings and numbers come straight
// from the getters; lists and objects are first added to the graph and then referred to by the
// value they return.
Nrbf::Value UserValue(Nrbf::Graph& g, Nrbf::ListBuilder& lists, const Layouts& l,
                      const UserInfo& u) {
  std::vector<Nrbf::Value> values;
  for (const auto& f : Fields()) values.push_back(f.get(u));
  values.push_back(g.AddClass(l.role, {int32_t(u.role)}, true));
  std::vector<Nrbf::Value> elements(u.elements.begin(), u.elements.end());
  values.push_back(lists.Add(l.ints, std::move(elements)));
  values.push_back(AvatarValue(g, l, u));
  values.push_back(BagValue(g, lists, l, u));
  return g.AddClass(l.user, std::move(values));
}

// The stored slots go back into the record's bag; its weight limit stays the record's own.
void ReadBag(const Nrbf::Graph& g, const Nrbf::Value& bag, UserInfo& user) {
  // When the slots member is missing or is not a list, the bag stays as the new record made it.
  const Nrbf::Value* list = g.Member(bag, "slots");
  auto items = list ? Nrbf::ListItems(g, *list) : std::nullopt;
  if (!items) return;
  std::vector<Corvix::Inventory::Slot<int>> slots;
  for (const auto& item : *items) {
    const Nrbf::Value* count = g.Member(item, "_count");
    const Nrbf::Value* favorite = g.Member(item, "_favorite");
    const Nrbf::Value* id = g.Member(item, "Item");
    const int32_t* c = count ? As<int32_t>(*count) : nullptr;
    const bool* f = favorite ? As<bool>(*favorite) : nullptr;
    const int32_t* i = id ? As<int32_t>(*id) : nullptr;
    // A slot counts as damaged when any of its three members is missing or of another type, or
    // when the count is negative. A count of 0 passes, since emptied slots are stored on purpose.
    // Only the damaged slot is lost, not the account.
    if (!c || !f || !i || *c < 0) {
      Engine::LogWarning("UserData: a damaged inventory slot of " + user.email + " is dropped");
      continue;
    }
    slots.emplace_back(*i, *c, *f);
  }
  // Kept slots close up over dropped ones: of three stored slots with the second damaged, the
  // third becomes the second.
  user.inventory.Load(std::move(slots), false);
}

// Starts from a default record and overwrites what the file holds, so a member absent from the
// file keeps its default. The computed values are not complete until ParseValues has run on the
// result.
UserInfo ReadUser(const Nrbf::Graph& g, const Nrbf::Value& value) {
  UserInfo user;
  // The file lists the members in the order of Fields(): each is found at its own index.
  const auto& fields = Fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    if (const Nrbf::Value* v = g.Member(value, fields[i].name, int(i))) fields[i].set(user, g, *v);
  }
  // Entries that are not 32-bit integers are skipped. These elements last only for a record whose
  // unlocked_elements text is empty; otherwise ParseValues clears them and rebuilds the list from
  // that text.
  if (const Nrbf::Value* list = g.Member(value, "elements")) {
    if (auto items = Nrbf::ListItems(g, *list)) {
      for (const auto& item : *items)
        if (auto* x = As<int32_t>(item)) user.elements.push_back(*x);
    }
  }
  if (const Nrbf::Value* bag = g.Member(value, "inventory")) ReadBag(g, *bag, user);
  return user;
}

// Guests' records from the server carry no e-mail; their user name is their identity.
std::string GuestName(const UserInfo& user) {
  return user.username.empty() ? user.email : user.username;
}

}  // namespace

// The result is also the key of the token in the credential store, so a change of its form would
// leave stored tokens unfound. The prefix keeps guests apart from registered accounts: a guest
// with the user name ana becomes guest:ana, which cannot equal the plain e-mail ana.
std::string UserData::Identity(const UserInfo& user) {
  if (user.is_guest) return "guest:" + GuestName(user);
  return user.email;
}

// Builds two graphs, one holding just the index and one holding the list, and writes them one
// after the other into the same buffer. Decode expects them in this order.
std::vector<uint8_t> UserData::Encode(int lastIndex, const std::vector<UserInfo>& records) {
  static const Layouts layouts;
  Nrbf::Graph index;
  index.root = int32_t(lastIndex);
  Nrbf::Graph list;
  Nrbf::ListBuilder lists(list);
  std::vector<Nrbf::Value> items;
  // Taken by value, so that clearing the token changes the copy and the caller's record keeps its
  // own.
  for (UserInfo user : records) {
    user.apiToken.clear();
    items.push_back(UserValue(list, lists, layouts, user));
  }
  list.root = lists.Add(Nrbf::ListType::OfClass(kUserClass, kLibrary), std::move(items));
  std::vector<uint8_t> bytes;
  std::string error;
  // A failure of either stream empties the buffer, so half a file is never handed on. Save takes
  // an empty result as the sign of failure.
  if (!Nrbf::WriteStream(index, bytes, &error) || !Nrbf::WriteStream(list, bytes, &error)) {
    Engine::LogError("UserData: cannot encode the accounts: " + error);
    bytes.clear();
  }
  return bytes;
}

// Returns an empty text on success and the reason otherwise. The index is assigned only at the
// end, but records may already hold some entries when a later one fails, so a caller should use
// neither after an error.
std::string UserData::Decode(const std::vector<uint8_t>& bytes, int& lastIndex,
                             std::vector<UserInfo>& records) {
  std::vector<Nrbf::Graph> streams;
  std::string error = Nrbf::ReadStreams(bytes, 2, streams);
  if (!error.empty()) return error;
  const Nrbf::Graph& index = streams[0];
  // .NET writes a lone integer as an object whose member m_value holds the number. A root that is
  // the bare integer is accepted as well.
  const Nrbf::Value* boxed = index.Member(index.root, "m_value");
  const int32_t* last = boxed ? As<int32_t>(*boxed) : As<int32_t>(index.root);
  if (!last) return "the first record is not a 32-bit integer";
  const Nrbf::Graph& list = streams[1];
  std::vector<Nrbf::Value> items;
  // The users may come as a list object or as a plain array. ListItems is tried first, and
  // anything that is neither ends the decoding.
  if (auto listed = Nrbf::ListItems(list, list.root)) {
    items = std::move(*listed);
  } else if (const auto* array = list.ArrayAt(list.root)) {
    items = array->items;
  } else {
    return "the second record is not a list of users";
  }
  records.clear();
  for (const auto& item : items) {
    // One entry that is not an object refuses the whole file, unlike a damaged inventory slot,
    // which is dropped alone.
    if (!list.ClassAt(item)) return "a user record is not an object";
    records.push_back(ReadUser(list, item));
  }
  lastIndex = *last;
  return {};
}

// Resets the list and the index first, so each early return leaves an empty store with nobody
// remembered. A missing file is the normal first start and is not logged.
void UserData::Init() {
  path = Engine::DataFolder::File(kFileName);
  users.clear();
  lastUserIndex = -1;
  if (path.empty() || !Engine::Files::Exists(path)) return;
  std::vector<uint8_t> bytes;
  std::string error;
  int last = -1;
  std::vector<UserInfo> records;
  // Decoding runs only on a file that could be read, and it fills local variables, so a failure
  // halfway does not reach the shared list.
  if (Engine::Files::ReadAll(path, bytes, &error)) error = Decode(bytes, last, records);
  if (!error.empty()) {
    // The damaged file is moved before the store goes on empty, because the next Save writes to
    // this same path. An empty answer means it could not be moved, and the log then says it was
    // kept as it is.
    std::string aside = Engine::Files::SetAside(path);
    Engine::LogError("UserData: " + std::string(kFileName) + " is damaged (" + error +
                     "); kept as " + (aside.empty() ? "is" : aside) + ", starting empty");
    return;
  }
  // Identity needs just the raw fields, so the token can be fetched before ParseValues completes
  // the record.
  for (auto& user : records) {
    // A token found in an old file is kept; the store's copy wins.
    if (auto token = Engine::Credentials::Load(Identity(user))) user.apiToken = *token;
    ParseValues(user);
    users.push_back(std::move(user));
  }
  lastUserIndex = last;
  // Valid positions run from 0 to Count() - 1, and -1 stands for nobody. With three accounts, a
  // remembered 3 becomes -1 with a warning, while a remembered -1 passes silently.
  if (lastUserIndex >= Count() || lastUserIndex < -1) {
    Engine::LogWarning("UserData: the remembered account " + std::to_string(lastUserIndex) +
                       " is not in the list; none is signed in automatically");
    lastUserIndex = -1;
  }
}

// An account already in the list keeps its old record; the one passed in is then ignored. To
// refresh a record, use Replace.
int UserData::Add(const UserInfo& user) {
  for (int i = 0; i < Count(); ++i)
    if (SameAccount(users[static_cast<size_t>(i)], user)) return i;
  users.push_back(user);
  return Count() - 1;
}

// Erases the old entry first, since Add would otherwise find it and keep it. With A, B, C in the
// list, replacing B gives A, C, B and returns 2. The argument must not refer to an entry of the
// list itself, because the erase shifts the entries before Add reads it.
int UserData::Replace(const UserInfo& user) {
  auto same = std::find_if(users.begin(), users.end(),
                           [&](const UserInfo& u) { return SameAccount(u, user); });
  if (same != users.end()) users.erase(same);
  return Add(user);
}

bool UserData::Delete(int index) {
  if (index < 0 || index >= Count()) return false;
  // The token goes first, while the entry that yields its identity still exists. After the erase,
  // the accounts behind it move down one position.
  Engine::Credentials::Remove(Identity(users[static_cast<size_t>(index)]));
  users.erase(users.begin() + index);
  return true;
}

bool UserData::SaveCurrentUser() {
  // Replace has just moved the account to the end, so the remembered position is the last one in
  // the list.
  lastUserIndex = Replace(UserInfo::User);
  return Save();
}

bool UserData::Save() {
  if (path.empty()) path = Engine::DataFolder::File(kFileName);
  // Tokens are stored here because Encode leaves them out. An account with an empty token is
  // passed over, so its stored token is not overwritten by nothing.
  for (const auto& user : users) {
    if (!user.apiToken.empty()) Engine::Credentials::Store(Identity(user), user.apiToken);
  }
  std::vector<uint8_t> bytes = Encode(lastUserIndex, users);
  std::string error = bytes.empty() ? "encoding failed" : "";
  if (error.empty() && !path.empty() && Engine::Files::WriteAtomically(path, bytes, &error))
    return true;
  Engine::LogError("UserData: cannot save the accounts: " + error);
  return false;
}

}  // namespace Zelkora
