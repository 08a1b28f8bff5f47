#pragma once
// The finish popup's message when applications failed: the header, then one failed application a line.
// The popup's message has room for a fixed number of lines; a longer list is cut to what fits and its
// last line counts the rest, so that no failure goes unsaid.

#include <string>
#include <vector>

// lines: how many lines the message shows; the header is given two of them, as it wraps in some
// languages. more: the text of the counting line, "%d" standing for the number of the names left out.
[[nodiscard]] std::wstring FinishFailedMessage(const std::wstring& header, const std::vector<std::wstring>& failed,
                                               int lines, const std::wstring& more);
