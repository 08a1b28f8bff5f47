#pragma once
// A windowless label whose text is drawn with an outer glow ("radiation") and measured with the glow
// included, so that AutoSize leaves room for it. A disabled label draws plain clGrayText without glow.
// The label keeps its drawn text as an alpha layer and puts that down on every paint, until the text,
// its font, its glow or its size change: a window repaints its labels far more often than they change.
// With the plain face (high contrast) the text is drawn without glow in the system's window text colour
// (gray text when disabled), measured as before.

#include <cstdint>
#include <memory>
#include <string>

#include "gui/Painter/OuterGlowTextPainter.h"
#include "gui/widget/GsComposable.h"
#include "vcl/Canvas.h"
#include "vcl/StdCtrls.h"

namespace gs {

class GsLabel;

// The glow settings of a label, as views of its glow painter. Each writer stores only a different value,
// then has the label measure itself again (unless the label is being read from a stored layout).
class GsRadiation : public vcl::TPersistent {
public:
  explicit GsRadiation(GsLabel* label) : m_label(label) {}

  uint8_t Opacity() const;
  void SetOpacity(uint8_t value);
  uint32_t Radius() const;
  void SetRadius(uint32_t value);
  uint8_t Spread() const;
  void SetSpread(uint8_t value);
  vcl::TColor Color() const;
  void SetColor(vcl::TColor value);
  int X() const;
  void SetX(int value);
  int Y() const;
  void SetY(int value);

protected:
  // The destination must be a GsRadiation: its label takes these glow settings and measures itself.
  void AssignTo(vcl::TPersistent* dest) override;

private:
  TOuterGlowTextPainter& Glow() const;
  void Changed();

  GsLabel* m_label;  // not owned
};

class GsLabel : public vcl::TCustomLabel, public GsComposable {
public:
  explicit GsLabel(vcl::TComponent* owner);
  ~GsLabel() override;

  GsRadiation* Radiation() { return m_radiation.get(); }
  // Copies the given settings.
  void SetRadiation(GsRadiation* radiation) { m_radiation->Assign(radiation); }
  TOuterGlowTextPainter& GlowPainter() { return *m_glowPainter; }

  // The label's drawing into a bitmap of its size, or at its position into an ancestor's bitmap; the text
  // is placed vertically by Layout. Nothing for an empty text.
  void PaintToBitmap(vcl::TBitmap* bitmap) override;
  void ComposeInto(vcl::TBitmap* bitmap, bool withChildren) override;

  // The DrawText flags of the label's own drawing operations.
  unsigned TextFlags() const;

  bool PlainFace() const { return m_bPlainFace; }
  void SetPlainFace(bool plain);

protected:
  friend class GsRadiation;
  // Measures with the glow painter (DT_CALCRECT), otherwise draws with it.
  void DoDrawText(vcl::TRect& rect, UINT flags) override;

private:
  // Everything the drawn text depends on; the text is drawn again only when one of them changes.
  struct TextLook {
    std::wstring text;
    std::wstring fontName;
    int fontHeight = 0;
    vcl::TColor fontColor = 0;
    bool enabled = true;
    uint8_t opacity = 0;
    uint32_t radius = 0;
    uint8_t spread = 0;
    vcl::TColor glowColor = 0;
    vcl::TPoint offset;
    int width = 0;
    int height = 0;
    unsigned flags = 0;
    bool operator==(const TextLook& o) const;
  };

  void Measure(vcl::TCanvas* canvas, vcl::TRect& rect, unsigned flags);
  void DrawLabel(vcl::TCanvas* canvas, const vcl::TRect& rect, unsigned flags);
  // The text (and its glow) as the painters draw it over a transparent bitmap of rect's size.
  void RenderText(vcl::TCanvas* canvas, const vcl::TRect& rect, unsigned flags);
  void DrawPlaced(vcl::TBitmap* bitmap, vcl::TRect rect);

  TextPainterHolder<TOuterGlowTextPainter> m_glowPainter;
  std::unique_ptr<GsRadiation> m_radiation;
  bool m_bPlainFace = false;
  TextLook m_renderedLook;
  vcl::TBitmap m_renderedText;  // premultiplied, for the system AlphaBlend
};

}  // namespace gs
