/*
 * Maps a path to a mesh format by the extension after the last dot of its file name, folding ASCII
 * a to z to upper case before comparing with OFF, PLY and VTK.
 */
#include "data/MeshFormat.h"

#include <filesystem>

namespace kestrum {

MeshFormat MeshFormatOf(const std::string& path) {
    // Taking the file name first keeps a dot in a directory name, as in "v1.2/mesh", from being
    // read as an extension.
    const std::string name = std::filesystem::path(path).filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return MeshFormat::Unknown;
    std::string key = name.substr(dot + 1);
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (key == "OFF") return MeshFormat::Off;
    if (key == "PLY") return MeshFormat::Ply;
    if (key == "VTK") return MeshFormat::Vtk;
    return MeshFormat::Unknown;
}

}  // namespace kestrum
