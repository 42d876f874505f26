// Writes the byte fixtures of the NRBF tests with the runtime's own BinaryFormatter.
// Build and run: mcs -out:make_fixtures.exe make_fixtures.cs && mono make_fixtures.exe OUTDIR
// (the assembly name, make_fixtures, is part of every class record).
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters;
using System.Runtime.Serialization.Formatters.Binary;

namespace Fixtures {

public enum Mood { Calm = 0, Angry = 3 }

[Serializable]
public class AllPrimitives {
  public bool flag = true;
  public byte b = 200;
  public sbyte sb = -100;
  public char c = '\u00e7';
  public short s = -12345;
  public ushort us = 54321;
  public int i = -123456789;
  public uint ui = 3000000000;
  public long l = -1234567890123456789;
  public ulong ul = 18000000000000000000;
  public float f = 1.5f;
  public double d = -2.25;
  public decimal m = 123.456m;
  public DateTime utc = new DateTime(2020, 10, 27, 13, 14, 15, DateTimeKind.Utc);
  public DateTime unspecified = new DateTime(2001, 2, 3, 4, 5, 6, DateTimeKind.Unspecified);
  public TimeSpan span = new TimeSpan(1, 2, 3, 4, 5);
  public string text = "Olá, mundo";
  public string none = null;
  public Mood mood = Mood.Angry;
}

[Serializable]
public class Node {
  public string name;
  public Node left;
  public Node right;
  [NonSerialized] public int scratch = 7;
  public Node(string n) { name = n; }
}

[Serializable]
public class Arrays {
  public int[] ints = { 1, -2, 3 };
  public double[] doubles = { 0.5 };
  public string[] strings = { "a", null, "a", "b" };
  public object[] objects = { 1, "two", null, null, null, 3.0f, true, new DateTime(2000, 1, 1), null };
  public Node[] nodes = { new Node("x"), null };
  public int[][] jagged = { new int[] { 1 }, new int[] { 2, 3 } };
  public int[,] square = { { 1, 2 }, { 3, 4 } };
  public List<int> list = new List<int> { 5, 6, 7 };
  public List<string> names = new List<string> { "p", "q" };
  public List<Node> children = new List<Node>();
  public byte[] empty = new byte[0];
  public object[] many_nulls = new object[300];
}

// Shaped like the records the game keeps: scalars, dates, lists, an enum and nested objects.
[Serializable]
public class Profile {
  public int id;
  public string email;
  public bool is_guest;
  public float ratio;
  public DateTime when;
  public TimeSpan hunt;
  public Mood mood;
  public List<int> elements = new List<int>();
  public List<Node> friends = new List<Node>();
  public Node best;
}

public static class Program {
  static void Write(string dir, string name, params object[] graphs) {
    var formatter = new BinaryFormatter();
    using (var stream = File.Create(Path.Combine(dir, name))) {
      foreach (var g in graphs) formatter.Serialize(stream, g);
    }
  }

  static void WriteUntyped(string dir, string name, object graph) {
    var formatter = new BinaryFormatter();
    formatter.TypeFormat = FormatterTypeStyle.TypesWhenNeeded;
    using (var stream = File.Create(Path.Combine(dir, name))) formatter.Serialize(stream, graph);
  }

  public static void Main(string[] args) {
    string dir = args.Length > 0 ? args[0] : ".";

    Write(dir, "primitives.bin", new AllPrimitives());

    var arrays = new Arrays();
    arrays.children.Add(arrays.nodes[0]);
    Write(dir, "arrays.bin", arrays);

    // Shared references, a cycle and a forward reference (root.right is written after its
    // first mention inside root.left).
    var root = new Node("root");
    var shared = new Node("shared");
    root.left = new Node("left");
    root.left.left = shared;
    root.left.right = root;
    root.right = shared;
    Write(dir, "graph.bin", root);

    // The two-record configuration layout: keys, then values.
    Write(dir, "configs.bin", new string[] { "guest_nick", "count", "ratio", "on", "when" },
          new object[] { "Zé", 42, 0.25f, true, new DateTime(2021, 5, 6, 7, 8, 9) });

    // A counted sequence of records, the way the serializer facade writes it.
    Write(dir, "sequence.bin", 2, new Node("one"), new Node("two"));

    WriteUntyped(dir, "untyped.bin", root);
    WriteUntyped(dir, "untyped_system.bin", new List<int> { 1, 2, 3 });

    // An index followed by a list of records, as the known-accounts file holds them.
    var first = new Profile { id = 7, email = "ana@escola.br", ratio = 0.5f, mood = Mood.Angry,
                              when = new DateTime(2022, 3, 4, 5, 6, 7, DateTimeKind.Utc),
                              hunt = TimeSpan.FromMinutes(90) };
    first.elements.Add(1);
    first.elements.Add(4);
    first.best = new Node("gato");
    first.friends.Add(first.best);
    var second = new Profile { id = 8, email = "convidado123", is_guest = true };
    Write(dir, "profiles.bin", 1, new List<Profile> { first, second });
  }
}
}
