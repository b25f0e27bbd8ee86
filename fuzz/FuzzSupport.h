// Shared by the fuzz targets: a private scratch folder for the input files, and checks
// that stop the fuzzer (as a crash it can save and minimise) when a promise is broken.
#pragma once

#include <unistd.h>

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "data/Phrase.h"

namespace kestrum::fuzz {

// Memory-backed when there is such a folder and TMPDIR does not say otherwise: every input
// is written to a file, and a disk would make that the slowest part of an execution.
inline std::filesystem::path ScratchBase() {
    std::error_code ec;
    if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", ec) &&
        ::access("/dev/shm", W_OK) == 0) {
        return "/dev/shm";
    }
    return std::filesystem::temp_directory_path();
}

inline void RemoveScratch();

// One folder per process, so that parallel fuzzing jobs never share their files.
inline const std::filesystem::path& Scratch() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (ScratchBase() / "kestrum-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        return std::filesystem::path(pattern);
    }();
    // Registered after dir is built, so that it runs before dir is destroyed.
    static const bool removedAtExit = std::atexit(RemoveScratch) == 0;
    (void)removedAtExit;
    return dir;
}

inline void RemoveScratch() {
    std::error_code ec;
    std::filesystem::remove_all(Scratch(), ec);
}

// Writes the bytes under name in the scratch folder and returns the full path.
inline std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = (Scratch() / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size) ||
        std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
    return path;
}

inline std::string WriteInput(const std::string& name, std::string_view text) {
    return WriteInput(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The file's bytes; empty when it does not exist.
inline std::string ReadBack(const std::string& path) {
    std::string out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

[[noreturn]] inline void Broken(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "\n*** broken promise: %s\n", what);
    if (!detail.empty()) {
        std::fprintf(stderr, "*** %.*s\n", static_cast<int>(detail.size()), detail.data());
    }
    std::abort();
}

inline void Expect(bool ok, const char* what, std::string_view detail = {}) {
    if (!ok) Broken(what, detail);
}

// Messages and detail lines go to a message box or a terminal: printable and short.
inline void ExpectShowable(std::string_view text, const char* what) {
    Expect(!text.empty(), what, "empty text");
    Expect(text.size() <= 1000, what, text.substr(0, 200));
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        Expect(u >= 32 && u != 127, what, text);
    }
}

// A detail line's words come from the catalogues by id (every id has them); what the code
// puts in, the values and any text passed through as it came, must be showable.
inline void ExpectShowable(const Detail& detail, const char* what) {
    Expect(!detail.empty(), what, "empty detail");
    for (const Phrase& p : detail) {
        if (p.id == nullptr) {
            Expect(!p.args.empty(), what, "a verbatim phrase without text");
            ExpectShowable(p.args.empty() ? std::string_view{} : p.args[0], what);
            continue;
        }
        for (const std::string& arg : p.args) {
            Expect(arg.size() <= 1000, what, std::string_view(arg).substr(0, 200));
            for (char c : arg) {
                const auto u = static_cast<unsigned char>(c);
                Expect(u >= 32 && u != 127, what, arg);
            }
        }
    }
}

inline void Expect(bool ok, const char* what, const Detail& detail) {
    if (!ok) Broken(what, PhraseError::Raw(detail));
}

// Appends the shortest text that reads back to v, then the separator.
inline void Put(std::string& out, double v, char after = ' ') {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
    out += after;
}

inline bool Same(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace kestrum::fuzz
