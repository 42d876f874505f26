#pragma once
// Zelkora::UserData: the accounts used on this device, kept in "users201027.data" (two MS-NRBF
// streams: the last account's position, then the list of records). Access tokens never go
// into the file: they live in the credential store under the account's identity.

#include <string>
#include <vector>

#include "net/records.h"

namespace Zelkora {

class UserData {
 public:
  static constexpr const char* kFileName = "users201027.data";

  static inline std::vector<UserInfo> users;
  static inline int lastUserIndex = -1;
  static inline std::string path;

  // Reads the file of the data folder. A damaged file is set aside (nothing is lost) and the
  // store starts empty; a remembered position outside the list is forgotten.
  static void Init();
  // The position of the account with the same identity, or of `user` appended.
  static int Add(const UserInfo& user);
  // Moves the account to the end of the list with the new record; its new position.
  static int Replace(const UserInfo& user);
  static int Count() { return static_cast<int>(users.size()); }
  // Removes the entry and its token; false for a position outside the list.
  static bool Delete(int index);
  // Writes the file (tokens stored aside); false (logged) when it cannot be written.
  static bool Save();
  // Stores the signed-in player's record as it is now (the items it carries live only here)
  // and writes the file.
  static bool SaveCurrentUser();

  // What tells two accounts apart: the e-mail, or the user name for a guest (guests have no
  // e-mail of their own, and two of them must never become one entry).
  static std::string Identity(const UserInfo& user);
  static bool SameAccount(const UserInfo& a, const UserInfo& b) {
    return Identity(a) == Identity(b);
  }

  // The file's bytes for the records as they are (tokens left out); and back.
  static std::vector<uint8_t> Encode(int lastIndex, const std::vector<UserInfo>& records);
  static std::string Decode(const std::vector<uint8_t>& bytes, int& lastIndex,
                            std::vector<UserInfo>& records);
};

}  // namespace Zelkora
