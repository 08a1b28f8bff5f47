#pragma once
// Common controls: the report-style list view with its column and row proxies, and the progress bar.

#include <windows.h>
// windows.h first
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/Controls.h"

namespace vcl {

class TListView;

// A column of a list view. Caption and width live in the control; the width limits are kept here and
// enforced when the user drags a divider (0 means no limit).
class TListColumn {
public:
  TListColumn(TListView* view, int index) : m_view(view), m_index(index) {}
  int Index() const { return m_index; }
  std::wstring Caption() const;
  void SetCaption(const std::wstring& caption);
  int Width() const;
  void SetWidth(int width);
  int MinWidth() const { return m_minWidth; }
  void SetMinWidth(int width);
  int MaxWidth() const { return m_maxWidth; }
  void SetMaxWidth(int width);
  // The width that the limits allow for a requested one.
  int Clamp(int width) const;

private:
  TListView* m_view;
  int m_index;
  int m_minWidth = 0;
  int m_maxWidth = 0;
};

// A row of a list view; its texts and check state live in the control.
class TListItem {
public:
  TListItem(TListView* view, int index) : m_view(view), m_index(index) {}
  int Index() const { return m_index; }
  std::wstring Caption() const;
  void SetCaption(const std::wstring& caption);
  bool Checked() const;
  void SetChecked(bool checked);
  int SubItemCount() const { return m_subItemCount; }
  void AddSubItem(const std::wstring& text);
  // Sub-item i is column i + 1; an index past the count extends it.
  std::wstring SubItem(int i) const;
  void SetSubItem(int i, const std::wstring& text);

private:
  TListView* m_view;
  int m_index;
  int m_subItemCount = 0;
};

class TListView : public TWinControl {
public:
  explicit TListView(TComponent* owner);
  ~TListView() override;

  // Never null: a column the control does not take throws.
  TListColumn* AddColumn();
  TListColumn* Column(int i);
  int ColumnCount() const { return static_cast<int>(m_columns.size()); }
  // Appends a row with an empty caption, unchecked.
  TListItem* AddItem();
  // Null when out of range.
  TListItem* Item(int i);
  int ItemCount() const;

  bool Checkboxes() const { return m_bCheckboxes; }
  void SetCheckboxes(bool checkboxes);
  void SetReadOnly(bool readOnly);
  void SetColumnClick(bool columnClick);
  void SetViewStyleReport();

  // bsSingle (the default): the sunken edge of the system; bsNone: none, for a list framed by its parent.
  TBorderStyle BorderStyle() const { return m_borderStyle; }
  void SetBorderStyle(TBorderStyle style);
  // The rows' background; their text takes Font's colour.
  TColor Color() const { return m_color; }
  void SetColor(TColor color);
  // Draws the column header flat in these colours (face, captions, the lines between the columns and
  // under them) instead of the system's raised look.
  void SetHeaderColors(TColor face, TColor text, TColor line);
  // Applies the colours again, after the system colours they may name have changed.
  void RefreshColors();
  void FontChanged() override;
  // The columns' widths and their limits too (a limit of 0 or 1, none or hidden, stays).
  void ChangeScale(int to, int from) override;

  // Every change of a row (texts, selection, check box); the item is null for a change of all rows.
  std::function<void(TObject* sender, TListItem* item)> OnChange;

  void WndProc(TMessage& msg) override;

protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;

private:
  DWORD ListStyle() const;
  void UpdateStyle();
  void ApplyExtendedStyle();
  void ApplyColors();
  // A custom-draw notification of the header; the result to give it back.
  LRESULT DrawHeader(const NMCUSTOMDRAW& draw);

  std::vector<std::unique_ptr<TListColumn>> m_columns;
  std::vector<std::unique_ptr<TListItem>> m_items;
  bool m_bCheckboxes = false;
  bool m_bReadOnly = false;
  bool m_bColumnClick = true;
  TBorderStyle m_borderStyle = bsSingle;
  TColor m_color = clWindow;
  bool m_bHeaderColors = false;
  TColor m_headerFace = 0;
  TColor m_headerText = 0;
  TColor m_headerLine = 0;
};

class TProgressBar : public TWinControl {
public:
  explicit TProgressBar(TComponent* owner);
  int Min() const { return m_min; }
  void SetMin(int value);
  int Max() const { return m_max; }
  void SetMax(int value);
  int Position() const { return m_position; }
  void SetPosition(int value);

protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;

private:
  int m_min = 0;
  int m_max = 100;
  int m_position = 0;
};

}  // namespace vcl
