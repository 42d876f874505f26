// Loads every stream of a file with BinaryFormatter, prints what it loaded and writes the same
// graphs back with BinaryFormatter. Built together with make_fixtures.cs (for its classes):
//   mcs -out:make_fixtures.exe -main:Fixtures.RoundTrip make_fixtures.cs roundtrip.cs
//   mono make_fixtures.exe IN OUT
using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization.Formatters.Binary;

namespace Fixtures {

public static class RoundTrip {
  static string Format(object o) {
    if (o == null) return "null";
    if (o is string) return "\"" + o + "\"";
    if (o is bool) return (bool)o ? "true" : "false";
    if (o is char) return ((char)o).ToString();
    if (o is DateTime) {
      var d = (DateTime)o;
      return d.ToString("yyyy-MM-dd HH:mm:ss", CultureInfo.InvariantCulture) + " " + d.Kind;
    }
    if (o is float) return ((float)o).ToString("R", CultureInfo.InvariantCulture);
    if (o is double) return ((double)o).ToString("R", CultureInfo.InvariantCulture);
    if (o is IFormattable) return ((IFormattable)o).ToString(null, CultureInfo.InvariantCulture);
    if (o is Node) return "Node(" + ((Node)o).name + ")";
    if (o is IEnumerable) {
      var parts = new List<string>();
      foreach (var item in (IEnumerable)o) parts.Add(Format(item));
      return "[" + string.Join(", ", parts) + "]";
    }
    var fields = new List<string>();
    foreach (var f in o.GetType().GetFields(BindingFlags.Public | BindingFlags.Instance)) {
      fields.Add(f.Name + "=" + Format(f.GetValue(o)));
    }
    return o.GetType().Name + "{" + string.Join(", ", fields) + "}";
  }

  public static int Main(string[] args) {
    var formatter = new BinaryFormatter();
    var graphs = new List<object>();
    using (var input = File.OpenRead(args[0])) {
      while (input.Position < input.Length) graphs.Add(formatter.Deserialize(input));
    }
    foreach (var g in graphs) {
      Console.WriteLine(Format(g));
      var node = g as Node;
      if (node != null && node.left != null) {
        Console.WriteLine("shared=" + ReferenceEquals(node.left.left, node.right) +
                          " cycle=" + ReferenceEquals(node.left.right, node));
      }
    }
    using (var output = File.Create(args[1])) {
      foreach (var g in graphs) formatter.Serialize(output, g);
    }
    return 0;
  }
}
}
