#include "window/FinishMessage.h"

#include <cstddef>

namespace {

constexpr int kHeaderLines = 2;

}  // namespace

std::wstring FinishFailedMessage(const std::wstring& header, const std::vector<std::wstring>& failed, int lines,
                                 const std::wstring& more) {
  const size_t room = lines > kHeaderLines ? static_cast<size_t>(lines - kHeaderLines) : 1;
  // All of them when they fit; otherwise one line less of names and the count in its place.
  const size_t shown = failed.size() <= room ? failed.size() : room - 1;
  std::wstring text = header;
  for (size_t i = 0; i < shown; ++i) text += L"\n" + failed[i];
  if (shown == failed.size()) return text;
  // The count goes in by hand: a translated text is no format string.
  std::wstring count = more;
  const size_t at = count.find(L"%d");
  const std::wstring number = std::to_wstring(failed.size() - shown);
  if (at == std::wstring::npos) {
    count = number + L" " + count;
  } else {
    count.replace(at, 2, number);
  }
  return text + L"\n" + count;
}
