// Reads a known-accounts file with .NET's BinaryFormatter, given classes of the same names and
// fields, and prints what it found, one "key=value" a line.
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;

namespace Corvix.Inventory {
[Serializable]
public struct Slot<T> {
  public int _count;
  public bool _favorite;
  public T Item;
}

[Serializable]
public class BagInventory<T> {
  public List<Slot<T>> slots;
  public float weightLimit;
  public float currentWeight;
}
}

namespace Zelkora {
public enum UserRole { player = 0, prof = 1, manager = 2, ceo = 3, admin = 4 }

[Serializable]
public class AvatarSet {
  public string parts;
  public string colors;
}

[Serializable]
public class UserInfo {
  public int id, experience, magic_power, combo, health, money, role_id, combo_times, combo_max,
      king_times, answers, right, wrong, likes, likes_given;
  public bool is_king, verified, in_quiz, is_guest, underaged;
  public string username, nickname, name, email, guardian_email, phone_number, avatar_json,
      avatar_parts, avatar_colors, unlocked_elements, mission_board, health_date, mission_daily,
      hunt_time, max_hunt_time, hunt_date, apiToken;
  public int max_health, level;
  public DateTime healthChanged, dailyMissionDate, huntDate;
  public TimeSpan huntTime, maxHuntTime;
  public UserRole role;
  public List<int> elements;
  public AvatarSet avatar;
  public Corvix.Inventory.BagInventory<int> inventory;
}

public static class ReadUsers {
  public static int Main(string[] args) {
    using (var file = File.OpenRead(args[0])) {
      var formatter = new BinaryFormatter();
      int last = (int)formatter.Deserialize(file);
      var users = (List<UserInfo>)formatter.Deserialize(file);
      Console.WriteLine("last=" + last);
      Console.WriteLine("count=" + users.Count);
      for (int i = 0; i < users.Count; ++i) {
        UserInfo u = users[i];
        Console.WriteLine(i + ".email=" + u.email);
        Console.WriteLine(i + ".nickname=" + u.nickname);
        Console.WriteLine(i + ".token=[" + u.apiToken + "]");
        Console.WriteLine(i + ".level=" + u.level);
        Console.WriteLine(i + ".role=" + u.role);
        Console.WriteLine(i + ".guest=" + u.is_guest);
        Console.WriteLine(i + ".elements=" + string.Join(",", u.elements));
        Console.WriteLine(i + ".healthChanged=" + u.healthChanged.ToString("yyyy-MM-dd HH:mm:ss"));
        Console.WriteLine(i + ".huntTime=" + u.huntTime);
        Console.WriteLine(i + ".avatar=" + (u.avatar == null ? "none" : "set"));
        var slots = new List<string>();
        foreach (var slot in u.inventory.slots)
          slots.Add(slot.Item + "x" + slot._count + (slot._favorite ? "*" : ""));
        Console.WriteLine(i + ".bag=" + string.Join(",", slots));
        Console.WriteLine(i + ".bagLimit=" + (u.inventory.weightLimit == float.MaxValue));
      }
    }
    return 0;
  }
}
}
