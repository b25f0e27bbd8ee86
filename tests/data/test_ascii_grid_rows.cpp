// An ESRI ASCII grid read from its text: GDAL's values bit for bit, in whatever order rows
// are asked for and however the text lays them out, and no value GDAL would read otherwise.
#include <gdal.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "common/TestRasters.h"
#include "data/AsciiGridRows.h"
#include "data/GdalBand.h"

namespace kestrum {
namespace {

using testing::Grid;
using testing::TempDir;
using testing::WriteAsciiGrid;
using testing::WriteRaster;

constexpr int kColumns = 600, kRows = 17;  // more than two runs of 256 values a row

// Values of every kind of digits a float holds: long fractions, small and negative ones.
Grid Values(GDALDataType type) {
    Grid g;
    g.columns = kColumns;
    g.rows = kRows;
    g.gt = {1000, 30, 0, 9000, 0, -30};
    g.type = type;
    g.nodata = -9999;
    std::uint64_t k = 99;
    for (int j = 0; j < kRows; ++j)
        for (int i = 0; i < kColumns; ++i) {
            k = k * 6364136223846793005ULL + 1442695040888963407ULL;
            const double v = (static_cast<double>(k >> 11) / 9007199254740992.0 - 0.3) * 3000;
            g.z.push_back(type == GDT_Int32 ? static_cast<int>(v) : v);
        }
    g.At(4, 2) = -9999;
    return g;
}

// GDAL's own reading, as doubles when asked (its driver reads floats by default).
GDALDatasetH OpenGdal(const std::string& path, bool doubles) {
    const char* options[] = {doubles ? "DATATYPE=Float64" : nullptr, nullptr};
    return GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, options, nullptr);
}

std::vector<double> GdalCells(const std::string& path, bool doubles, int row, int h) {
    GDALDatasetH ds = OpenGdal(path, doubles);
    EXPECT_NE(ds, nullptr);
    std::vector<double> v(static_cast<std::size_t>(kColumns) * h);
    if (ds == nullptr) return v;
    EXPECT_TRUE(ReadCells(GDALGetRasterBand(ds, 1), 0, row, kColumns, h, v.data(), kColumns));
    GDALClose(ds);
    return v;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * 8) == 0;
}

TEST(AsciiGridRows, GdalsValuesInAnyOrderOfRowsAndAnyLayoutOfTheText) {
    TempDir dir;
    GDALAllRegister();
    const Grid f = Values(GDT_Float32), d = Values(GDT_Float64), n = Values(GDT_Int32);
    const auto full = [&](const Grid& g) {
        return [&g](int i, int j) {
            char b[40];
            std::snprintf(b, sizeof b, "%.17g", g.At(i, j));
            return std::string(b);
        };
    };
    const auto blank = [](int i, int) { return i + 1 == kColumns ? "\n" : " "; };
    struct Case {
        const char* name;
        std::string path;
        bool doubles = false;
    };
    const std::vector<Case> cases = {
        {"as GDAL writes floats", WriteRaster(dir, "f.asc", f, "AAIGrid")},
        {"as GDAL writes integers", WriteRaster(dir, "n.asc", n, "AAIGrid")},
        {"17 digits read as floats", WriteAsciiGrid(dir, "d.asc", d, full(d), blank, "\n")},
        {"17 digits read as doubles", dir.File("d.asc"), true},
        {"rows over lines of 5 values, CR LF, tabs, signs, exponents",
         WriteAsciiGrid(
             dir, "x.asc", f,
             [&](int i, int j) {
                 char b[40];
                 const char* form[] = {"%+.9g", "%.9e", "%.12f", "  %.9g"};
                 std::snprintf(b, sizeof b, form[(i + j) % 4], f.At(i, j));
                 return std::string(b);
             },
             [](int i, int j) { return (j * kColumns + i) % 5 == 4 ? "\r\n" : " \t"; }, "\r\n")},
        {"a row a line, leading blanks",
         WriteAsciiGrid(
             dir, "b.asc", d, full(d),
             [](int i, int) { return i + 1 == kColumns ? "\n   " : "  "; }, "\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GDALDatasetH ds = OpenGdal(c.path, c.doubles);
        ASSERT_NE(ds, nullptr);
        const GDALDataType type = GDALGetRasterDataType(GDALGetRasterBand(ds, 1));
        GDALClose(ds);
        AsciiGridRows rows;
        ASSERT_TRUE(rows.Open(c.path, kColumns, kRows, type));
        // The last rows first, past rows never read; then the first rows, and rows whose
        // starts were learnt on the way; a window; a row read again.
        for (auto [row, h] : {std::pair{12, 5}, {0, 3}, {5, 4}, {16, 1}, {0, kRows}}) {
            SCOPED_TRACE("rows " + std::to_string(row) + " + " + std::to_string(h));
            std::vector<double> ours(static_cast<std::size_t>(kColumns) * h);
            ASSERT_TRUE(rows.Read(0, row, kColumns, h, ours.data(), kColumns));
            EXPECT_TRUE(SameBits(ours, GdalCells(c.path, c.doubles, row, h)));
        }
        EXPECT_EQ(rows.RowsKnown(), kRows);
        // Windows, first from a reader that learns the rows as it reads the first one, then
        // from the one that knows them; as doubles and floats, at a stride wider than each.
        const std::vector<double> all = GdalCells(c.path, c.doubles, 0, kRows);
        AsciiGridRows fresh;
        ASSERT_TRUE(fresh.Open(c.path, kColumns, kRows, type));
        struct Window {
            int col, row, w, h;
        };
        const Window windows[] = {
            {300, 12, 299, 5}, {7, 9, 3, 4}, {256, 2, 257, 5}, {511, 0, 1, 17}, {599, 16, 1, 1}};
        for (const AsciiGridRows* reader : {&fresh, &rows}) {
            for (const Window& v : windows) {
                SCOPED_TRACE("window at " + std::to_string(v.col) + ", " + std::to_string(v.row));
                const std::size_t stride = static_cast<std::size_t>(v.w) + 3;
                std::vector<double> d(stride * v.h, -1);
                std::vector<float> f(stride * v.h, -1);
                ASSERT_TRUE(reader->Read(v.col, v.row, v.w, v.h, d.data(), stride));
                ASSERT_TRUE(reader->Read(v.col, v.row, v.w, v.h, f.data(), stride));
                for (int j = 0; j < v.h; ++j)
                    for (std::size_t i = 0; i < stride; ++i) {
                        const double want =
                            i < static_cast<std::size_t>(v.w)
                                ? all[static_cast<std::size_t>(v.row + j) * kColumns + v.col + i]
                                : -1.0;
                        EXPECT_EQ(d[j * stride + i], want);
                        EXPECT_EQ(f[j * stride + i], static_cast<float>(want));
                    }
            }
        }
        std::vector<double> win(static_cast<std::size_t>(kColumns) * 2);
        EXPECT_FALSE(rows.Read(0, kRows - 1, kColumns, 2, win.data(), kColumns));
        EXPECT_FALSE(rows.Read(kColumns - 1, 0, 2, 1, win.data(), kColumns));
    }
}

// Values GDAL reads in a way of its own are left to it: the rows before them are read, the
// rows that hold them are not.
TEST(AsciiGridRows, ValuesThatAreNotPlainNumbersAreLeftToGdal) {
    TempDir dir;
    GDALAllRegister();
    const Grid f = Values(GDT_Float32);
    struct Case {
        const char* name;
        const char* token;
        GDALDataType type;
        bool passed = true;  // a row that holds it is passed over to rows below
    };
    const Case cases[] = {
        {"decimal comma", "12,5", GDT_Float32},
        {"nan", "nan", GDT_Float32},
        {"null", "null", GDT_Float32},
        {"beyond a float", "1e39", GDT_Float32},
        {"beyond a double", "1e400", GDT_Float64},
        {"two signs", "+-5", GDT_Int32},
        {"a fraction in an integer grid", "12.5", GDT_Int32},
        {"hexadecimal", "0x10", GDT_Float32},
        {"a control character", "1\x01", GDT_Float32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteAsciiGrid(
            dir, "t.asc", f,
            [&](int i, int j) {
                if (i == 6 && j == 9) return std::string(c.token);
                return std::to_string(static_cast<int>(f.At(i, j)));
            },
            [](int i, int) { return i + 1 == kColumns ? "\n" : " "; }, "\n");
        AsciiGridRows rows;
        ASSERT_TRUE(rows.Open(path, kColumns, kRows, c.type));
        std::vector<double> v(static_cast<std::size_t>(kColumns) * kRows);
        EXPECT_TRUE(rows.Read(0, 0, kColumns, 9, v.data(), kColumns));
        EXPECT_FALSE(rows.Read(0, 9, kColumns, 1, v.data(), kColumns));
        EXPECT_FALSE(rows.Read(0, 5, kColumns, 10, v.data(), kColumns));
        // Its row is passed over, not converted, on the way to the rows below.
        EXPECT_EQ(rows.Read(0, 10, kColumns, 7, v.data(), kColumns), c.passed);
    }
    // A short text.
    const std::string shortText = WriteAsciiGrid(
        dir, "s.asc", f, [&](int i, int j) { return std::to_string(static_cast<int>(f.At(i, j))); },
        [](int, int) { return " "; }, "\n");
    AsciiGridRows rows;
    ASSERT_TRUE(rows.Open(shortText, kColumns, kRows + 1, GDT_Float32));
    std::vector<double> v(static_cast<std::size_t>(kColumns) * (kRows + 1));
    EXPECT_TRUE(rows.Read(0, 0, kColumns, kRows, v.data(), kColumns));
    EXPECT_FALSE(rows.Read(0, kRows, kColumns, 1, v.data(), kColumns));
}

}  // namespace
}  // namespace kestrum
