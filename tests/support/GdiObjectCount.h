#pragma once
// The number of GDI objects the process holds, for leak tests.

namespace orvotest {

// GetGuiResources(GR_GDIOBJECTS) where the system answers it. Wine does not (a stub that returns 0), so
// there the live entries of the process's GDI handle table are counted instead. Compare two counts taken
// after a warm-up round: the first use of text and device contexts leaves caches behind.
unsigned GdiObjectCount();

}  // namespace orvotest
