/*
 * Checks TextCursor, which splits text into tokens at whitespace and control bytes while counting
 * lines, and FillReadError, which builds the printable report a reader gives for a bad line. A
 * helper runs NextToken to the end and pairs every token with Line(), and table-driven cases fix
 * how line ends, blank lines, a leading byte order mark and control bytes are treated. The other
 * tests walk one text through the line-bound calls in a fixed order, because each call moves the
 * same cursor and every later expectation depends on where the previous call left it.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/Said.h"
#include "data/TextCursor.h"

namespace kestrum {
namespace {

// Every token of the text with the line the cursor was on after reading it.
std::vector<std::pair<std::string, std::size_t>> Tokens(std::string_view text) {
    TextCursor c(text);
    std::vector<std::pair<std::string, std::size_t>> out;
    std::string_view token;
    while (c.NextToken(token))
        out.emplace_back(token, c.Line());
    // When NextToken reports false, the cursor must also have passed any trailing separators; this
    // holds for every case in the table.
    EXPECT_TRUE(c.AtEnd());
    return out;
}

TEST(TextCursorTest, TokensAndTheirLines) {
    using List = std::vector<std::pair<std::string, std::size_t>>;
    const struct {
        const char* name;
        std::string text;
        List tokens;
    } cases[] = {
        {"empty", "", {}},
        {"separators only", " \t\r\n\n \x01", {}},
        {"unix lines", "a b\nc\n", {{"a", 1}, {"b", 1}, {"c", 2}}},
        {"windows lines and blank ones", "a\r\n\r\n\r\n b\tc", {{"a", 1}, {"b", 4}, {"c", 4}}},
        {"byte order mark skipped",
         "\xEF\xBB\xBF"
         "1 2",
         {{"1", 1}, {"2", 1}}},
        {"byte order mark later is text", "x \xEF\xBB\xBF", {{"x", 1}, {"\xEF\xBB\xBF", 1}}},
        {"control characters separate",
         "a\x1f"
         "b\x7f",
         {{"a", 1}, {"b\x7f", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokens(c.text), c.tokens);
    }
}

TEST(TextCursorTest, TokensOfOneLineAndTheRestOfIt) {
    const std::string text =
        "\xEF\xBB\xBF"
        "1 2  three\r\n\r\n4 5\nlast";
    TextCursor c(text);
    std::string_view t;
    // The leading byte order mark is passed before the first token is read.
    ASSERT_TRUE(c.NextTokenOnLine(t));
    EXPECT_EQ(t, "1");
    ASSERT_TRUE(c.NextTokenOnLine(t));
    EXPECT_EQ(t, "2");
    EXPECT_EQ(c.RestOfLine(), "  three");  // without CR LF, which is passed
    EXPECT_EQ(c.Line(), 2u);
    EXPECT_FALSE(c.NextTokenOnLine(t));  // a blank line holds none
    EXPECT_EQ(c.Line(), 2u);
    EXPECT_EQ(c.RestOfLine(), "");
    ASSERT_TRUE(c.NextTokenOnLine(t));
    EXPECT_EQ(t, "4");
    // LineAt takes a pointer into the text, here the token's own data, and returns the whole line
    // around it without its line end.
    EXPECT_EQ(c.LineAt(t.data()), "4 5");
    c.SkipLine();
    EXPECT_EQ(c.Line(), 4u);
    // Remaining counts the unread bytes, which are the four of "last".
    EXPECT_EQ(c.Remaining(), 4u);
    EXPECT_EQ(c.RestOfLine(), "last");
    EXPECT_TRUE(c.AtEnd());
    EXPECT_EQ(c.Line(), 4u);  // no line end, no further line
    EXPECT_EQ(c.RestOfLine(), "");
    EXPECT_FALSE(c.NextTokenOnLine(t));
    EXPECT_FALSE(c.NextToken(t));
}

TEST(TextCursorTest, LineAtAndTheLastLine) {
    const struct {
        const char* name;
        std::string text;
        std::size_t lastNumber;
        const char* lastText;
    } cases[] = {
        {"line end at the end", "a\nbb\r\n", 2, "bb"},
        {"no line end at the end", "a\nbb", 2, "bb"},
        {"one line", "only", 1, "only"},
        {"empty", "", 1, ""},
        {"byte order mark stays in the first line",
         "\xEF\xBB\xBF"
         "x\n",
         1,
         "\xEF\xBB\xBF"
         "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextCursor cursor(c.text);
        while (!cursor.AtEnd())
            cursor.SkipLine();
        EXPECT_EQ(cursor.LastLineNumber(), c.lastNumber);
        EXPECT_EQ(cursor.LastLineText(), c.lastText);
    }
    const std::string text = "first\r\nsecond line\nthird";
    const TextCursor c(text);
    EXPECT_EQ(c.LineAt(text.data()), "first");
    // Offset 5 is the CR of "first" and still belongs to that line. Offset 10 falls inside "second
    // line", and the end pointer belongs to the unterminated last line.
    EXPECT_EQ(c.LineAt(text.data() + 5), "first");  // at its CR
    EXPECT_EQ(c.LineAt(text.data() + 10), "second line");
    EXPECT_EQ(c.LineAt(text.data() + text.size()), "third");
}

TEST(TextCursorTest, FillReadErrorShowsTheTextPrintably) {
    FillReadError(nullptr, 3, "x", "ignored");  // nowhere to report: nothing happens
    ReadError err;
    FillReadError(&err, 7, "1\t2\x7f", "powód");
    EXPECT_EQ(err.line, 7u);
    // The tab and the 0x7f byte each come out as '?'.
    EXPECT_EQ(err.text, "1?2?");
    EXPECT_EQ(kestrum::testing::Polish(err.reason), "powód");
    // Describe joins the line number, the quoted text and the reason.
    EXPECT_EQ(kestrum::testing::Polish(err.Describe()), "wiersz 7: \"1?2?\": powód");
    FillReadError(&err, 0, std::string(100, 'a'), "");
    // With 100 bytes of text, only the first 80 are kept, followed by "...".
    EXPECT_EQ(err.text, std::string(80, 'a') + "...");
    EXPECT_EQ(kestrum::testing::Polish(err.Describe()), err.text);
}

}  // namespace
}  // namespace kestrum
