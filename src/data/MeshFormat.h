// Mesh file formats the program reads and writes.
#pragma once

#include <string>

namespace kestrum {

enum class FormatSiatki { Off, Ply, Vtk, Nieznany };

// The format the file name's extension names: .off, .ply or .vtk in any letter case;
// Nieznany for any other extension or none. Only the name is looked at, never the file.
FormatSiatki FormatZRozszerzenia(const std::string& path);

}  // namespace kestrum
