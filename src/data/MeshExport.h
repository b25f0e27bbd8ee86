// Writer of a triangulated terrain as OFF, ASCII PLY or legacy ASCII VTK polydata.
#pragma once

#include <span>
#include <string>

#include "data/ListaMoja.h"
#include "data/MeshFormat.h"
#include "data/Typy.h"

namespace kestrum {

// Writes the vertices and triangles to path in the format its extension names (.off, .ply,
// .vtk in any letter case; see MeshFormatOf). Every coordinate is written as the
// shortest text that reads back to the same double, so WczytajTriangulacje returns exactly
// the lists that were written, and a run on the written mesh repeats the results digit for
// digit. Faces are written with three corners each, in the order of the list.
//
// Raises std::runtime_error, naming the path, when the extension is none of the three,
// a coordinate is not finite or a triangle names a vertex outside the list (nothing is
// written then), or when the file cannot be created or written in full (a partly written
// file may remain).
void WriteMesh(const std::string& path, const TListaMoja<TTripleDouble>& points,
               const TListaMoja<Tmatrix3int>& triangles);
void WriteMesh(const std::string& path, std::span<const TTripleDouble> points,
               std::span<const Tmatrix3int> triangles);

}  // namespace kestrum
