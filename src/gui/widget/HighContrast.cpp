/*
 * Answers through a replaceable function pointer whether high contrast is on, and asks Windows
 * itself while that pointer is null; a failed system query counts as off.
 */
#include "gui/widget/HighContrast.h"

#include <windows.h>

namespace gs {

namespace {

HighContrastQuery g_query = nullptr;

bool SystemHighContrastOn() {
  HIGHCONTRASTW contrast{};
  // Windows checks cbSize to recognise the structure, so it must be set before the call.
  contrast.cbSize = sizeof(contrast);
  if (!::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0)) return false;
  return (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

}  // namespace

bool HighContrastOn() { return g_query != nullptr ? g_query() : SystemHighContrastOn(); }

HighContrastQuery SetHighContrastQuery(HighContrastQuery query) {
  const HighContrastQuery previous = g_query;
  g_query = query;
  return previous;
}

}  // namespace gs
