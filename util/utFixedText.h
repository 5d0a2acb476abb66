#pragma once
// Fixed-point number text, character for character what std::to_chars writes with
// std::chars_format::fixed and a precision, in a fraction of its time for the common case: a
// value whose scaled magnitude fits an integer and lies clearly off a rounding tie is rounded
// with integer digits; anything else (ties, huge values, many decimals, NaN) goes to
// std::to_chars itself.  Machine files and exports write millions of such numbers.
#include <charconv>

std::to_chars_result utToCharsFixed(char* first, char* last, double value, int decimals);
