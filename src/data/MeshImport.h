// Reader of a ready triangulated terrain: OFF, ASCII PLY or legacy ASCII VTK.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "data/ListaMoja.h"
#include "data/Readers.h"
#include "data/Typy.h"

namespace kestrum {

// Raised for a malformed number or count in a mesh file; what() names the line, e.g.
// "Invalid numeric input (line 7: \"1,5\")" or "'abc' is not a valid integer value (line 3)".
class MeshFileError : public std::runtime_error {
  public:
    MeshFileError(const std::string& message, std::size_t line)
        : std::runtime_error(message), line_(line) {}
    std::size_t Line() const { return line_; }

  private:
    std::size_t line_;
};

// Clears both lists, then reads the mesh in the format its extension names (.off, .ply,
// .vtk in any case). Under any other name the first line names it, by the rule of that
// format's header check: beginning with OFF, ply alone, or beginning with "# vtk" (any
// case); a file whose first line names none is rejected. IlpPktTeren and IlpTrojkaty take
// the counts the file states as soon as they are read. False (err filled): the file was
// rejected and both lists are empty. Raises MeshFileError for a malformed number or count;
// the lists then keep what was read.
bool WczytajTriangulacje(const std::string& path, TListaMoja<TTripleDouble>& ListaPunktowTeren,
                         TListaMoja<Tmatrix3int>& ListaTrojkatow, int& IlpPktTeren,
                         int& IlpTrojkaty, ReadError* err = nullptr);

}  // namespace kestrum
