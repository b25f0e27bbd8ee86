#include "data/MeshFormat.h"

#include <filesystem>

namespace kestrum {

FormatSiatki FormatZRozszerzenia(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return FormatSiatki::Nieznany;
    std::string key = name.substr(dot + 1);
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (key == "OFF") return FormatSiatki::Off;
    if (key == "PLY") return FormatSiatki::Ply;
    if (key == "VTK") return FormatSiatki::Vtk;
    return FormatSiatki::Nieznany;
}

}  // namespace kestrum
