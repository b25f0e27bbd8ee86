/*
 * Fills the refusal record, and finds lines from raw pointers into the whole text: the line around
 * any position, and the last line for a text that ended too early.
 */
#include "data/TextCursor.h"

#include <utility>

namespace kestrum {

void FillReadError(ReadError* err, std::size_t line, std::string_view text, Phrase reason) {
    if (err == nullptr) return;
    err->line = line;
    err->text = ShownText(text);
    err->reason = std::move(reason);
}

void FillReadError(ReadError* err, std::size_t line, std::string_view text, std::string reason) {
    FillReadError(err, line, text, Phrase::Verbatim(std::move(reason)));
}

std::string_view TextCursor::LineAt(const char* at) const {
    const char* a = at;
    while (a > begin_ && a[-1] != '\n')
        --a;
    const char* b = at;
    while (b < end_ && *b != '\n')
        ++b;
    // Drops the CR of a CR LF ending, as RestOfLine does.
    if (b > a && b[-1] == '\r') --b;
    return {a, static_cast<std::size_t>(b - a)};
}

std::size_t TextCursor::LastLineNumber() const {
    // Once the final LF has been passed, line_ already counts the empty line after it, so the last
    // real line is one less.
    return (end_ > begin_ && end_[-1] == '\n' && line_ > 1) ? line_ - 1 : line_;
}

std::string_view TextCursor::LastLineText() const {
    const char* b = end_;
    if (b > begin_ && b[-1] == '\n') --b;
    // A final LF is stepped back over so the empty line after it is not shown; b - 1 is then a
    // character of the last line, since b itself lies past it.
    return LineAt(b == begin_ ? b : b - 1);
}

}  // namespace kestrum
