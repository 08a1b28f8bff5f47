#pragma once
// Base classes of the framework layer: objects, components with an owner, messages and event types.

#include <windows.h>

#include <functional>
#include <vector>

namespace vcl {

struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
};

enum TMouseButton { mbLeft, mbRight, mbMiddle };
// The mouse buttons and modifier keys held: the MK_* bits of a mouse message, plus ssAlt and ssDouble.
using TShiftState = unsigned;
constexpr TShiftState ssLeft = MK_LBUTTON;
constexpr TShiftState ssRight = MK_RBUTTON;
constexpr TShiftState ssShift = MK_SHIFT;
constexpr TShiftState ssCtrl = MK_CONTROL;
constexpr TShiftState ssMiddle = MK_MBUTTON;
constexpr TShiftState ssAlt = 0x1000;
constexpr TShiftState ssDouble = 0x2000;  // the press is the second of a double click

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

enum : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TObject {
public:
  virtual ~TObject() = default;
};

// An object whose contents another of a compatible class can take over (Assign). Assign asks the source
// to copy itself into this object (AssignTo); a class overrides either side. Assigning between classes
// that know nothing of each other is a programming error.
class TPersistent : public TObject {
public:
  virtual void Assign(TPersistent* source);

protected:
  virtual void AssignTo(TPersistent* dest);
  [[noreturn]] static void AssignError();
};

using TNotifyEvent = std::function<void(TObject* sender)>;
using TMouseEvent = std::function<void(TObject* sender, TMouseButton, TShiftState, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState, int x, int y)>;
// The key may be changed (0 swallows it for the control's own handling).
using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState)>;
using TWndMethod = std::function<void(TMessage&)>;

// What a component is going through: csReading while its properties are read from a stored layout
// (setters then leave derived work such as re-measuring to the end), csDesigning inside a form designer.
using TComponentState = unsigned;
constexpr TComponentState csReading = 0x1;
constexpr TComponentState csDesigning = 0x2;

// A component belongs to its owner, which deletes what it owns, newest first, when it goes.
class TComponent : public TObject {
public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return m_owner; }
  int ComponentCount() const { return static_cast<int>(m_components.size()); }
  TComponent* Components(int i) const;

  TComponentState ComponentState() const { return m_componentState; }
  // For the code that reads a stored layout into the component: marks the start and end of reading.
  void BeginReading() { m_componentState |= csReading; }
  void EndReading() { m_componentState &= ~csReading; }

private:
  void Remove(TComponent* component);

  TComponent* m_owner;
  std::vector<TComponent*> m_components;
  TComponentState m_componentState = 0;
};

}  // namespace vcl
