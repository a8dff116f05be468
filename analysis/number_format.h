#pragma once

#include <cstdint>
#include <string>

// The number formats of the report. None of them depends on the C library's
// locale; the general format's decimal separator is a parameter.

// Decimal, "-" for negative values, padded on the left with spaces to `width`;
// a wider number is written in full.
std::string FormatInteger(std::int64_t value, int width);

// General format with 9 significant digits: the value's digits are taken to 18
// significant digits (rounded to nearest), then cut to 9, rounding up on a first
// dropped digit of 5 or more; trailing zeros go. With the value as 0.d1d2... x 10^X,
// the scientific form ("1.234E-5") is used when X > 9 or X < -3, the fixed form
// otherwise. Zero is "0".
std::string FormatGeneral9(long double value, char decimalSeparator = '.');

// Fixed format, 5 decimals in a field of 10: the 18-digit value rounded to 5
// decimals (up on a first dropped digit of 5 or more), "-" for every negative
// value, also one that rounds to zero ("-0.00000").
std::string FormatFixed10_5(long double value);
