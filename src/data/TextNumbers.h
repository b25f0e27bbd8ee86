// Number tokens of the survey text files: "." is the decimal point whatever the locale.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrum {

// Characters with a code of 32 or less separate tokens (blanks, tabs, line ends, controls).
inline bool IsSeparator(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// A decimal integer with an optional sign that fits 32 bits; nothing else in the token.
bool ParseIntToken(std::string_view token, std::int32_t& value);

// A finite decimal real with an optional sign, "." and an optional exponent; no "inf",
// "nan", hexadecimal or comma, and nothing else in the token.
bool ParseRealToken(std::string_view token, double& value);

}  // namespace kestrum
