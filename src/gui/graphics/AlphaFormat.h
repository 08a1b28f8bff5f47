#pragma once
// How a control's 32-bit images are to be blended.

namespace gs {

// gafIgnored: copied opaquely; gafDefined: straight alpha (software blend, or premultiplied first for the
// system AlphaBlend); gafPremultiplied: premultiplied alpha, handed to the system AlphaBlend as it is.
enum GsAlphaFormat { gafIgnored, gafDefined, gafPremultiplied };

}  // namespace gs
