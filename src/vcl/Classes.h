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
using TShiftState = unsigned;  // MK_* bits of the mouse message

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
using TWndMethod = std::function<void(TMessage&)>;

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

private:
  void Remove(TComponent* component);

  TComponent* m_owner;
  std::vector<TComponent*> m_components;
};

}  // namespace vcl
