#!/usr/bin/env python3
"""Prints the table of 10^(8 * 2^i), i = 0..9, for src/runtime/number.cpp.

Each power is rounded to nearest, ties to even, to a 64-bit significand, using exact
integer arithmetic, so the table does not depend on any host floating-point type.
"""


def round_to_64_bits(value):
    """Returns (significand, exponent) with value ~= significand * 2^exponent."""
    shift = value.bit_length() - 64
    if shift <= 0:
        return value << -shift, shift
    kept = value >> shift
    rest = value - (kept << shift)
    half = 1 << (shift - 1)
    if rest > half or (rest == half and kept & 1):
        kept += 1
        if kept.bit_length() > 64:
            kept >>= 1
            shift += 1
    return kept, shift


def main():
    for i in range(10):
        power = 8 << i
        significand, exponent = round_to_64_bits(10**power)
        print(f"    {{false, {exponent}, 0x{significand:016X}}},  // 10^{power}")


if __name__ == "__main__":
    main()
