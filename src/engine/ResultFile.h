// The result file: one line per station, written and flushed as soon as it is known.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace kestrum {

// One line of the result file, CR LF included; "." as decimal point in every locale.
// Raises when a value is not finite: no inf or nan may reach the file.
std::string ResultLine(int nr, double xp, double yp, double zp, double dgtot);
// The same for a station named by text: right-aligned in the station's 8 characters, a
// longer name written whole.
std::string ResultLine(std::string_view name, double xp, double yp, double zp, double dgtot);

// Created (or emptied) when constructed; every line is on disk before WriteLine returns.
// A failure raises with the path and the system's reason; the lines before it stay.
class ResultFile {
  public:
    explicit ResultFile(const std::string& path);
    // An existing file continued: its first `keep` bytes stay, the rest is cut off.
    ResultFile(const std::string& path, std::size_t keep);
    ~ResultFile();
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    void WriteLine(const std::string& line);
    void Close();

  private:
    [[noreturn]] void Fail(const char* id);
    std::string path_;
    std::FILE* f_ = nullptr;
};

}  // namespace kestrum
