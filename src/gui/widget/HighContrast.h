#pragma once
// Whether Windows runs a high-contrast theme. The skinned controls then draw a plain face in the system's
// colours instead of their images: the skin's fixed colours cannot follow the theme a user chose to read
// the screen.

namespace gs {

// SPI_GETHIGHCONTRAST with HCF_HIGHCONTRASTON, asked anew on every call (the theme may change while a
// window is open).
bool HighContrastOn();

// Replaces the question asked of the system (Wine's SystemParametersInfo always answers "off", so a test
// build answers it itself); null restores the system's. Returns the previous function (null: the system's).
using HighContrastQuery = bool (*)();
HighContrastQuery SetHighContrastQuery(HighContrastQuery query);

}  // namespace gs
