#pragma once
// Text from outside (a firmware string off the line) made safe to print on a
// terminal or in a label: control characters, the invisible format and
// direction controls of Unicode (which reorder or hide what follows) and bytes
// that are no UTF-8 are written as escapes. Plain C++.

#include <string>
#include <string_view>

namespace korvalix {

// Printable ASCII and well-formed UTF-8 stay as they are. A backslash becomes
// "\\", a control byte "\x1B", a byte that starts no UTF-8 character "\xE9",
// and a C1 control or a format control (bidi embeddings, overrides and
// isolates, marks, zero-width characters, the byte-order mark) "\u202E".
std::string EscapedForDisplay(std::string_view text);

}  // namespace korvalix
