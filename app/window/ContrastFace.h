#pragma once
// The windows' backgrounds when Windows runs a high-contrast theme: the skin's bands, frames and product
// name drawn plainly in the theme's window and window-text colours, at the places the skin images give
// them, so that the controls stand where they always stand.

#include "vcl/Bitmap.h"

// Draws over all of bitmap (its size is the window's at dpi, kept) the plain face of the main window: the
// window's outline, the lines under the title band and above the command bar, the frames of the list and
// of the destination field, the vendor badge and the product name.
void DrawMainContrastFace(vcl::TBitmap& bitmap, int dpi);
// The popup's: its outline and the lines under its title band and above its command bar.
void DrawPopupContrastFace(vcl::TBitmap& bitmap, int dpi);
