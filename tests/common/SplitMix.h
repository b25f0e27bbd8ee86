// Deterministic uniform numbers, the same on every platform and standard library.
#pragma once

#include <cstdint>

namespace kestrum::testing {

class SplitMix {
  public:
    explicit SplitMix(std::uint64_t seed) : s_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Uniform(double a, double b) { return a + (b - a) * double(Next() >> 11) * 0x1p-53; }
    int Below(int n) { return int(Next() % std::uint64_t(n)); }

  private:
    std::uint64_t s_;
};

}  // namespace kestrum::testing
