// Plain copies of list contents, for comparing what a list holds.
#pragma once

#include <array>
#include <vector>

#include "data/ListaMoja.h"
#include "data/Typy.h"

namespace kestrum::testing {

inline std::vector<std::array<double, 3>> Points(const TListaMoja<TTripleDouble>& l) {
    std::vector<std::array<double, 3>> out;
    for (int i = 0; i < l.Count(); ++i)
        out.push_back({l[i].x, l[i].y, l[i].z});
    return out;
}

}  // namespace kestrum::testing
