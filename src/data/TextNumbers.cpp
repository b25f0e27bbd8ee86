#include "data/TextNumbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace kestrum {

namespace {
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

bool ParseIntToken(std::string_view token, std::int32_t& value) {
    const char* first = token.data();
    const char* last = first + token.size();
    if (first != last && *first == '+') ++first;  // from_chars takes "-" but not "+"
    if (first == last || !(IsDigit(*first) || (*first == '-' && last - first > 1))) return false;
    std::int32_t v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v, 10);
    if (ec != std::errc() || ptr != last) return false;
    value = v;
    return true;
}

bool ParseRealToken(std::string_view token, double& value) {
    const char* first = token.data();
    const char* last = first + token.size();
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    // A digit or a point must open the number: this keeps out "inf", "nan" and a second sign.
    if (first == last || !(IsDigit(*first) || *first == '.')) return false;
    double v = 0.0;
    auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (ec != std::errc() || ptr != last || !std::isfinite(v)) return false;
    value = negative ? -v : v;
    return true;
}

}  // namespace kestrum
