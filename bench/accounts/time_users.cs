// Times .NET's BinaryFormatter (under mono) loading a known-accounts file: built together with
// tests/accounts/read_users.cs, which declares the game's classes. Prints the mean
// microseconds of one load (both streams) over `loads` loads, after as many warm-up loads.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;

namespace Zelkora {
public static class TimeUsers {
  static int Load(byte[] bytes) {
    using (var stream = new MemoryStream(bytes)) {
      var formatter = new BinaryFormatter();
      int last = (int)formatter.Deserialize(stream);
      var users = (List<UserInfo>)formatter.Deserialize(stream);
      return last + users.Count;
    }
  }

  public static int Main(string[] args) {
    byte[] bytes = File.ReadAllBytes(args[0]);
    int loads = int.Parse(args[1]);
    int check = 0;
    for (int i = 0; i < loads; ++i) check += Load(bytes);
    var clock = Stopwatch.StartNew();
    for (int i = 0; i < loads; ++i) check += Load(bytes);
    clock.Stop();
    Console.WriteLine(clock.Elapsed.TotalMilliseconds * 1000 / loads);
    return check > 0 ? 0 : 1;
  }
}
}
