/*
 * Stores a raster's moment pyramid in a binary file and reads it back only when the header fields,
 * the stored key, each level's size and a trailing checksum all match. PyramidKey builds the key
 * text from the band, the grid text and a description of each file GDAL lists for the dataset, and
 * PyramidCacheFile names the file by a hash of that key. SavePyramid writes the fields in the same
 * order LoadPyramid reads them, passing each through one Hasher so the final checksum covers every
 * byte before it. LoadPyramid renews the file's times on success, and PrunePyramidCache ranks
 * files by those times to remove the least recently used.
 */
#include "outer/PyramidCache.h"

#include <cpl_string.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace kestrum::outer {

namespace {

// Written first; LoadPyramid refuses a file whose first eight bytes differ from these.
constexpr char kMagic[8] = {'K', 'E', 'S', 'T', 'P', 'Y', 'R', '\n'};
// Part of both the file header and the key text, so a change of layout changes every file name and
// also fails the header check.
constexpr std::uint32_t kFormat = 2;
// Stored in native byte order: on a machine of the other order it reads back as a different value
// and the file is refused.
constexpr std::uint32_t kByteOrder = 0x01020304;

// A 64-bit hash of a byte stream, eight bytes at a time: a checksum against truncation and
// damage, not against tampering.
class Hasher {
  public:
    // Three phases: bytes that complete a partly filled word go through Byte, then whole words go
    // straight to Word, then the rest waits in pending_. Byte packs bytes least significant first,
    // which matches the memcpy words on a little-endian machine, so there a call of 3 bytes
    // followed by one of 13 feeds Word the same two words as one call of 16.
    void Add(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        while (n > 0 && fill_ > 0) {
            Byte(*p++);
            --n;
        }
        while (n >= 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, p, 8);
            Word(w);
            p += 8;
            n -= 8;
        }
        while (n > 0) {
            Byte(*p++);
            --n;
        }
    }
    // Folds in the partial word and the total byte count (count_ + fill_), so two streams that
    // differ only by trailing zero bytes still differ, then mixes with shifts and multiplies. The
    // state is not changed, so Value can be taken at any point of a stream.
    std::uint64_t Value() const {
        std::uint64_t h = h_ ^ (pending_ * 0x9e3779b97f4a7c15ULL) ^ (count_ + fill_);
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return h;
    }

  private:
    void Byte(unsigned char c) {
        // Byte k of the word goes to bits 8k to 8k + 7; at the eighth byte the word is passed to
        // Word and pending_ starts again from zero.
        pending_ |= static_cast<std::uint64_t>(c) << (8 * fill_);
        if (++fill_ == 8) {
            const std::uint64_t w = pending_;
            pending_ = 0;
            fill_ = 0;
            Word(w);
        }
    }
    // Multiplies, rotates left by 31 and multiplies-adds into h_; count_ advances by 8 for every
    // word absorbed, whether it came from Add or from Byte.
    void Word(std::uint64_t w) {
        h_ ^= w * 0x87c37b91114253d5ULL;
        h_ = (h_ << 31) | (h_ >> 33);
        h_ = h_ * 0x4cf5ad432745937fULL + 0x52dce729;
        count_ += 8;
    }
    std::uint64_t h_ = 0x243f6a8885a308d3ULL;
    std::uint64_t pending_ = 0;
    std::uint64_t count_ = 0;
    // Bytes waiting in pending_, 0 to 7 between calls.
    unsigned fill_ = 0;
};

// Sixteen zero-padded lowercase hex digits; the 17-byte buffer leaves room for the terminator.
std::string Hex(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Lets File close its stream on every return path unless the pointer is released first, as
// SavePyramid does to check fclose's result.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Size, times and sampled bytes of one file: the first 64 KB (headers, tags, offsets),
// 16 pieces of 4 KB spread over the rest and the last 4 KB.
bool DescribeFile(const char* path, std::string& out) {
    // Only a regular file is described; a failed stat, a directory or a file that cannot be opened
    // gives false, which empties the key in PyramidKey.
    struct stat st {};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    File f(std::fopen(path, "rb"));
    if (!f) return false;
    const auto size = static_cast<long long>(st.st_size);
    Hasher h;
    std::vector<unsigned char> buf(std::size_t{64} << 10);
    // Offsets outside the file are skipped and count as success; a short read hashes only the
    // bytes got, so a file under 64 KB is hashed whole by the first sample. Only a failed seek
    // makes a sample fail.
    auto sample = [&](long long at, std::size_t n) {
        if (at < 0 || at >= size) return true;
        if (::fseeko(f.get(), static_cast<off_t>(at), SEEK_SET) != 0) return false;
        const std::size_t got = std::fread(buf.data(), 1, n, f.get());
        h.Add(buf.data(), got);
        return true;
    };
    bool ok = sample(0, buf.size());
    for (int k = 1; ok && k <= 16; ++k)
        ok = sample(size / 17 * k, 4096);
    // From size - 4096, or from 0 when the file is 4096 bytes or shorter; an empty file samples
    // nothing here.
    ok = ok && sample(size - 4096 > 0 ? size - 4096 : 0, 4096);
    if (!ok) return false;
    // One line per file with size, modification and change times as seconds.nanoseconds and the
    // sample hash, appended so that all the files of a dataset make up one key.
    out += "file " + std::to_string(size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ctim.tv_sec) + "." +
           std::to_string(st.st_ctim.tv_nsec) + " " + Hex(h.Value()) + "\n";
    return true;
}

// Hashes only after a full read, so the hash follows the same bytes WriteAll hashed before writing
// them.
bool ReadAll(std::FILE* f, void* p, std::size_t n, Hasher& h) {
    if (std::fread(p, 1, n, f) != n) return false;
    h.Add(p, n);
    return true;
}

// Hashes before writing, so the hash advances even when the write fails; the caller then drops the
// file anyway.
bool WriteAll(std::FILE* f, const void* p, std::size_t n, Hasher& h) {
    h.Add(p, n);
    return std::fwrite(p, 1, n, f) == n;
}

// Copies the value's raw bytes in native layout; here it serves fixed-width integers and the
// double zref.
template <class T>
bool ReadValue(std::FILE* f, T& v, Hasher& h) {
    return ReadAll(f, &v, sizeof v, h);
}

template <class T>
bool WriteValue(std::FILE* f, const T& v, Hasher& h) {
    return WriteAll(f, &v, sizeof v, h);
}

}  // namespace

// XDG_CACHE_HOME counts only when it is an absolute path; an unset, empty or relative value falls
// through to HOME. An empty result makes RegionalDem::Open skip the cache.
std::string DefaultPyramidCacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/kestrum";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.cache/kestrum";
    return {};
}

// The first lines hold the format, the size of Moments, the band and the grid text, so a change to
// any of them gives another key and another file name. The dataset's file list must be non-empty
// and every file on it describable; otherwise the key is empty.
std::string PyramidKey(GDALDatasetH ds, int band, const std::string& grid) {
    std::string key = "kestrum pyramid " + std::to_string(kFormat) + "\nmoments " +
                      std::to_string(sizeof(Moments)) + "\nband " + std::to_string(band) +
                      "\ngrid " + grid + "\n";
    char** files = GDALGetFileList(ds);
    if (files == nullptr) return {};
    bool ok = files[0] != nullptr;
    for (char** p = files; ok && *p != nullptr; ++p)
        ok = DescribeFile(*p, key);
    // The list is freed on both outcomes, after the loop and before the return.
    CSLDestroy(files);
    return ok ? key : std::string();
}

// Files are named by the hash of the whole key; two keys that share a name are still told apart
// because LoadPyramid compares the stored key text.
std::string PyramidCacheFile(const std::string& folder, const std::string& key) {
    Hasher h;
    h.Add(key.data(), key.size());
    return folder + "/pyramid-" + Hex(h.Value()) + ".bin";
}

// Reads the fields in SavePyramid's order and returns false at the first mismatch or short read;
// data is left untouched until the checksum and the end-of-file check pass, because the result is
// built in d and only then moved into data.
bool LoadPyramid(const std::string& file, const std::string& key,
                 const std::vector<std::size_t>& sizes, PyramidData& data) {
    File f(std::fopen(file.c_str(), "rb"));
    if (!f) return false;
    Hasher h;
    char magic[sizeof kMagic];
    std::uint32_t format = 0, order = 0, momentSize = 0, keyLength = 0, levelCount = 0;
    if (!ReadAll(f.get(), magic, sizeof magic, h) || std::memcmp(magic, kMagic, sizeof kMagic))
        return false;
    if (!ReadValue(f.get(), format, h) || format != kFormat) return false;
    if (!ReadValue(f.get(), order, h) || order != kByteOrder) return false;
    if (!ReadValue(f.get(), momentSize, h) || momentSize != sizeof(Moments)) return false;
    // Checking the length against key.size() before allocating keeps a damaged length from sizing
    // the string.
    if (!ReadValue(f.get(), keyLength, h) || keyLength != key.size()) return false;
    std::string stored(keyLength, '\0');
    if (!ReadAll(f.get(), stored.data(), keyLength, h) || stored != key) return false;
    PyramidData d;
    std::int32_t columns = 0, rows = 0;
    if (!ReadValue(f.get(), columns, h) || !ReadValue(f.get(), rows, h) ||
        !ReadValue(f.get(), d.zref, h) || !ReadValue(f.get(), levelCount, h) ||
        levelCount != sizes.size())
        return false;
    d.columns = columns;
    d.rows = rows;
    d.levels.resize(levelCount);
    // All level counts are read and compared before any level is allocated, so a file for another
    // grid is refused without reading its payload.
    for (std::size_t l = 0; l < sizes.size(); ++l) {
        std::uint64_t n = 0;
        if (!ReadValue(f.get(), n, h) || n != sizes[l]) return false;
    }
    // Each level is read straight into its vector; its size is the expected count, so sizes[l] *
    // sizeof(Moments) bytes fill it exactly.
    for (std::size_t l = 0; l < sizes.size(); ++l) {
        d.levels[l].resize(sizes[l]);
        if (!ReadAll(f.get(), d.levels[l].data(), sizes[l] * sizeof(Moments), h)) return false;
    }
    const std::uint64_t expected = h.Value();
    std::uint64_t checksum = 0;
    // Read with plain fread so the checksum is not itself fed to the hasher, matching how
    // SavePyramid writes it.
    if (std::fread(&checksum, sizeof checksum, 1, f.get()) != 1 || checksum != expected)
        return false;
    if (std::fgetc(f.get()) != EOF) return false;  // nothing may follow the checksum
    data = std::move(d);
    // Used now: the pruning drops the files least recently used, not the oldest made.
    ::utimensat(AT_FDCWD, file.c_str(), nullptr, 0);
    return true;
}

bool SavePyramid(const std::string& file, const std::string& key, const PyramidData& data) {
    namespace fs = std::filesystem;
    // The process id together with a counter shared by all calls in the process gives each
    // concurrent writer its own temporary name.
    static std::atomic<unsigned> serial{0};
    std::error_code ec;
    // A folder that cannot be created is not reported here; fopen of the temporary file then fails
    // and the save returns false.
    fs::create_directories(fs::path(file).parent_path(), ec);
    const std::string temp =
        file + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(serial.fetch_add(1));
    bool ok = false;
    {
        File f(std::fopen(temp.c_str(), "wb"));
        if (f) {
            Hasher h;
            const auto keyLength = static_cast<std::uint32_t>(key.size());
            const auto levelCount = static_cast<std::uint32_t>(data.levels.size());
            ok = WriteAll(f.get(), kMagic, sizeof kMagic, h) && WriteValue(f.get(), kFormat, h) &&
                 WriteValue(f.get(), kByteOrder, h) &&
                 WriteValue(f.get(), static_cast<std::uint32_t>(sizeof(Moments)), h) &&
                 WriteValue(f.get(), keyLength, h) &&
                 WriteAll(f.get(), key.data(), key.size(), h) &&
                 WriteValue(f.get(), static_cast<std::int32_t>(data.columns), h) &&
                 WriteValue(f.get(), static_cast<std::int32_t>(data.rows), h) &&
                 WriteValue(f.get(), data.zref, h) && WriteValue(f.get(), levelCount, h);
            for (const auto& l : data.levels)
                ok = ok && WriteValue(f.get(), static_cast<std::uint64_t>(l.size()), h);
            for (const auto& l : data.levels)
                ok = ok && WriteAll(f.get(), l.data(), l.size() * sizeof(Moments), h);
            const std::uint64_t checksum = h.Value();
            ok = ok && std::fwrite(&checksum, sizeof checksum, 1, f.get()) == 1;
            // Flushed and synced before the rename, so the bytes reach the disk before the final
            // name points at them.
            ok = ok && std::fflush(f.get()) == 0 && ::fsync(::fileno(f.get())) == 0;
            // The stream is closed even after an earlier failure; release hands it to fclose so
            // the unique_ptr does not close it a second time, and a failed close fails the save.
            ok = std::fclose(f.release()) == 0 && ok;
        }
    }
    if (ok) {
        // A POSIX rename replaces an existing file in one step, so a reader sees either the old
        // file or the whole new one.
        fs::rename(temp, file, ec);
        ok = !ec;
    }
    // Any failure, including a failed rename, removes the temporary file.
    if (!ok) fs::remove(temp, ec);
    return ok;
}

// Collects the folder's finished cache files, removing temporaries older than a day, then keeps
// files newest first until the file count or byte total would be exceeded and removes the rest.
void PrunePyramidCache(const std::string& folder, const std::string& keep, std::size_t files,
                       std::uintmax_t bytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    struct Entry {
        fs::file_time_type used;
        std::uintmax_t size;
        fs::path path;
    };
    std::vector<Entry> entries;
    // An error from the directory iterator ends the scan; an error on a single entry only skips
    // that entry.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("pyramid-", 0) != 0 || !it->is_regular_file(ec)) continue;
        const fs::file_time_type used = it->last_write_time(ec);
        if (ec) continue;
        // Temporary names begin with the same prefix, so they pass the first check and are
        // recognised here by their middle part.
        if (name.find(".bin.tmp.") != std::string::npos) {
            // A writer's temporary file: a writer that is still at it renames it in seconds.
            if (now - used > std::chrono::hours(24)) fs::remove(it->path(), ec);
            ec.clear();
            continue;
        }
        // Only names ending in .bin are ranked; other files with the prefix are left alone.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".bin") != 0) continue;
        const std::uintmax_t size = it->file_size(ec);
        if (ec) continue;
        entries.push_back({used, size, it->path()});
    }
    // Newest modification time first; LoadPyramid renews that time, so this is an order of last
    // use.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.used > b.used; });
    std::size_t count = 0;
    std::uintmax_t total = 0;
    const fs::path kept(keep);
    // The kept file is counted first, whatever its age, so it takes its share of both limits
    // before any other file.
    for (const Entry& e : entries) {
        if (e.path == kept) {
            ++count;
            total += e.size;
        }
    }
    // The most recently used first: from the first that does not fit on, all go.
    bool full = false;
    for (const Entry& e : entries) {
        if (e.path == kept) continue;
        // With files = 8 and keep present, seven more fit; at the eighth other file count + 1 = 9
        // > 8 sets full, and that file and every older one go, even a small one that would fit the
        // byte limit.
        full = full || count + 1 > files || total + e.size > bytes;
        if (full) {
            fs::remove(e.path, ec);
        } else {
            ++count;
            total += e.size;
        }
    }
}

}  // namespace kestrum::outer
