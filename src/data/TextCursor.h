// The read position of the text readers in a whole file: tokens, lines, the number of the
// line being read, and the detail line of a refusal.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "data/Readers.h"
#include "data/TextNumbers.h"

namespace kestrum {

// Fills err, when given: the line (0 for the file as a whole), the text as a message may
// show it, and the reason.
void FillReadError(ReadError* err, std::size_t line, std::string_view text, Phrase reason);
// The same with a reason worded elsewhere (the system's, a library's).
void FillReadError(ReadError* err, std::size_t line, std::string_view text, std::string reason);

// Reads a text from its start, past a UTF-8 byte order mark. Tokens lie between
// separators (IsSeparator); a line ends with LF or CR LF. The text must outlive the cursor.
class TextCursor {
  public:
    explicit TextCursor(std::string_view text)
        : begin_(text.data()), p_(begin_), end_(begin_ + text.size()) {
        if (text.starts_with("\xEF\xBB\xBF")) p_ += 3;
    }

    bool AtEnd() const { return p_ == end_; }
    // The 1-based number of the line the read position is on.
    std::size_t Line() const { return line_; }
    std::size_t Remaining() const { return static_cast<std::size_t>(end_ - p_); }

    // The next token, past separators and line ends; false at the end of the text.
    bool NextToken(std::string_view& token) {
        while (p_ < end_ && IsSeparator(*p_)) {
            if (*p_ == '\n') ++line_;
            ++p_;
        }
        if (p_ == end_) return false;
        TakeToken(token);
        return true;
    }

    // The next token of the current line; false at the end of the line or of the text.
    bool NextTokenOnLine(std::string_view& token) {
        while (p_ < end_ && IsSeparator(*p_) && *p_ != '\n')
            ++p_;
        if (p_ == end_ || *p_ == '\n') return false;
        TakeToken(token);
        return true;
    }

    // The rest of the current line without its line end, which is passed; empty at the end
    // of the text.
    std::string_view RestOfLine() {
        const char* a = p_;
        const void* found = std::memchr(p_, '\n', Remaining());
        const char* b = found == nullptr ? end_ : static_cast<const char*>(found);
        if (b == end_) {
            p_ = end_;
        } else {
            p_ = b + 1;
            ++line_;
        }
        if (b > a && b[-1] == '\r') --b;
        return {a, static_cast<std::size_t>(b - a)};
    }

    void SkipLine() { RestOfLine(); }

    // The line that holds the character at `at`, without its line end.
    std::string_view LineAt(const char* at) const;

    // Number and text of the last line, for a text read to its end too early.
    std::size_t LastLineNumber() const;
    std::string_view LastLineText() const;

  private:
    void TakeToken(std::string_view& token) {
        const char* a = p_;
        while (p_ < end_ && !IsSeparator(*p_))
            ++p_;
        token = {a, static_cast<std::size_t>(p_ - a)};
    }

    const char* begin_;  // the text's start, byte order mark included
    const char* p_;
    const char* end_;
    std::size_t line_ = 1;
};

}  // namespace kestrum
