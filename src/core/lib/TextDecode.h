#pragma once
// The text encodings a classroom's files come in, decoded to UTF-8 in one place for programs,
// settings and dictionaries alike.
#include <string>
#include <string_view>

namespace tarvel {

// UTF-8 with or without a byte-order mark, UTF-16 LE or BE with a mark, UTF-16 without a mark
// (as Windows Notepad may save it: recognised by its NUL bytes on one side of every pair), and
// anything else as Windows-1251. The mark is dropped. False, with Text empty, when the result
// would hold a NUL character: the bytes are no text.
bool DecodeText(std::string_view bytes, std::string& text);

} // namespace tarvel
