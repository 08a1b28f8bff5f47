/*
 * Passes each point's name to one process-wide hook, if set.
 */
#include "engine/CutPoint.h"

namespace {
CutHook g_hook = nullptr;
}  // namespace

void SetCutHook(CutHook hook) { g_hook = hook; }

void CutPoint(const std::string& point) {
  if (g_hook != nullptr) g_hook(point);
}
