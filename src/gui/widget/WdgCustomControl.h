#pragma once
// A widget with a caption drawn into its rectangle with alignment, vertical layout, word wrap and
// margins, by the text painter a derived widget supplies for each visual state.

#include <memory>

#include "gui/Painter/TextPainter.h"
#include "gui/widget/GsTextMargins.h"
#include "gui/widget/GsWidget.h"
#include "vcl/StdCtrls.h"

namespace gs {

class WdgCustomControl : public GsWidget {
public:
  WdgCustomControl();
  ~WdgCustomControl() override;

  // Draws Caption into bitmap with the painter of the state (CaptionPainter); a disabled widget's canvas
  // font colour is set to clGrayText first.
  virtual void DrawCaption(vcl::TBitmap* bitmap, int state);
  // The painter that draws and measures the caption in a state; owned by the widget.
  virtual TTextPainter* CaptionPainter(int state) = 0;
  // These writers store without repainting: the new value shows at the next paint.
  virtual void SetAlignment(vcl::TAlignment alignment) { m_alignment = alignment; }
  virtual void SetLayout(vcl::TTextLayout layout) { m_layout = layout; }
  // Copies the margins into the widget's own margins object.
  virtual void SetTextMargins(GsTextMargins* margins);

  bool WordWrap() const { return m_bWordWrap; }
  void SetWordWrap(bool wordWrap) { m_bWordWrap = wordWrap; }
  vcl::TAlignment Alignment() const { return m_alignment; }
  vcl::TTextLayout Layout() const { return m_layout; }
  GsTextMargins* TextMargins() const { return m_textMargins.get(); }

  // The caption's rectangle before vertical placement: (0, 0, Width, Height) inside the margins.
  vcl::TRect TextRect() const;
  // DrawText flags from Alignment, Layout and WordWrap; a single line is always centred vertically.
  unsigned TextFlags() const;

private:
  bool m_bWordWrap = false;
  vcl::TAlignment m_alignment = vcl::taCenter;
  vcl::TTextLayout m_layout = vcl::tlCenter;
  std::unique_ptr<GsTextMargins> m_textMargins;
};

}  // namespace gs
