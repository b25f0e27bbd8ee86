// Mesh file formats the program reads and writes.
#pragma once

#include <string>

namespace kestrum {

enum class MeshFormat { Off, Ply, Vtk, Unknown };

// The format the file name's extension names: .off, .ply or .vtk in any letter case;
// Unknown for any other extension or none. Only the name is looked at, never the file.
MeshFormat MeshFormatOf(const std::string& path);

}  // namespace kestrum
