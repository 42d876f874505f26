#!/usr/bin/env python3
"""Writes exp_needed.csv: the experience needed for levels 1..100.

Computed independently of the game code: every single-precision step is emulated exactly
(round to nearest even after each operation), and 27 ^ e is evaluated with 50 decimal digits
and then rounded to the nearest single-precision value.

    e = lvl * 0.04 + 1;  p = 27 ^ e;  exp = trunc((p + 15) * (lvl - 1))
"""
import math
import struct
from decimal import Decimal, getcontext
from pathlib import Path

getcontext().prec = 50


def f32(x: float) -> float:
    """Rounds a double to the nearest single-precision value."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def f32_neighbours(x: float):
    bits = struct.unpack("<I", struct.pack("<f", x))[0]
    for b in (bits - 1, bits, bits + 1):
        yield struct.unpack("<f", struct.pack("<I", b))[0]


def nearest_f32(value: Decimal) -> float:
    """The single-precision value nearest to an exact decimal (ties to even)."""
    best = None
    for c in f32_neighbours(f32(float(value))):
        d = abs(Decimal(c) - value)
        even = struct.unpack("<I", struct.pack("<f", c))[0] % 2 == 0
        if best is None or d < best[0] or (d == best[0] and even):
            best = (d, c)
    return best[1]


def exp_needed(lvl: int) -> int:
    e = f32(f32(float(lvl) * f32(0.04)) + 1.0)
    p = nearest_f32((Decimal(e) * Decimal(27).ln()).exp())
    total = f32(f32(p + 15.0) * f32(float(lvl - 1)))
    return math.trunc(total)


def main() -> None:
    out = Path(__file__).with_name("exp_needed.csv")
    lines = ["level,exp_needed"] + [f"{lvl},{exp_needed(lvl)}" for lvl in range(1, 101)]
    out.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
