/*
 * Presents a window of the control layer to assistive programs such as screen readers through
 * IAccessible. AccessibleClientResult wraps the window in a ClientObject and has the system
 * library turn that into a message result. Each request then looks the control up again from the
 * window handle, finds the child that the id names, and answers from that control's current
 * properties. Children with a window of their own are handed out as separate objects; windowless
 * ones are simple elements described by their parent. The object also enumerates its children's
 * ids, from a snapshot taken at Reset.
 */
#include "vcl/Accessible.h"

#include <oleacc.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "system/DllSearch.h"
#include "vcl/Controls.h"

namespace vcl {

namespace {

// The system's accessibility library, loaded by its full path in the system folder at first use: the
// program imports nothing that a planted library could stand in for.
struct Oleacc {
  // Each pointer is null when the library or that export is missing, so users test the one they
  // need before calling it.
  decltype(&::LresultFromObject) lresultFromObject = nullptr;
  decltype(&::AccessibleObjectFromWindow) objectFromWindow = nullptr;
};

// Loads the library once, whichever thread comes first. A failed attempt is not repeated: the
// pointers then stay null for the life of the process. The module is not freed, because the
// pointers lead into it.
const Oleacc& Library() {
  static Oleacc oleacc;
  static std::once_flag once;
  std::call_once(once, [] {
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    // A return of MAX_PATH or more is the size needed, not a length, and the buffer then holds no
    // usable path.
    if (length == 0 || length >= MAX_PATH) return;
    HMODULE module = rook::LoadLibraryFromPath(std::wstring(folder, length) + L"\\oleacc.dll");
    if (module == nullptr) return;
    oleacc.lresultFromObject = reinterpret_cast<decltype(&::LresultFromObject)>(
        reinterpret_cast<void*>(::GetProcAddress(module, "LresultFromObject")));
    oleacc.objectFromWindow = reinterpret_cast<decltype(&::AccessibleObjectFromWindow)>(
        reinterpret_cast<void*>(::GetProcAddress(module, "AccessibleObjectFromWindow")));
  });
  return oleacc;
}

// The length is passed explicitly, so the text needs no terminator. Returns null when memory runs
// out; otherwise the receiver frees the string.
BSTR ToBstr(const std::wstring& text) { return ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

// The children that a person sees, by control id: every windowed one with an id, and every windowless
// one with an id and a role (decoration has none).
std::vector<TControl*> VisibleChildren(TWinControl* parent) {
  // The list holds bare pointers to controls, so it is built for each request and not kept. Hidden
  // controls are included too; get_accState marks them invisible and accHitTest passes over them.
  std::vector<TControl*> children;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* child = parent->Controls(i);
    // Id 0 is CHILDID_SELF, which stands for the container itself, so a child with that id could
    // not be addressed.
    if (child->ControlId() == 0) continue;
    const bool windowed = dynamic_cast<TWinControl*>(child) != nullptr;
    if (!windowed && child->AccessibleRole() == 0) continue;
    children.push_back(child);
  }
  return children;
}

// COM interfaces have no virtual destructor (it would change the vtable their callers use); these objects
// are deleted by their own Release, through their own type, never through an interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The ids of a container's children, handed out one by one.
class ChildEnumerator : public IEnumVARIANT {
public:
  // The count starts at one, which is the creator's reference; a new object needs no AddRef.
  explicit ChildEnumerator(std::vector<LONG> ids, size_t next = 0) : m_ids(std::move(ids)), m_next(next) {}
  virtual ~ChildEnumerator() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IEnumVARIANT) {
      *out = static_cast<IEnumVARIANT*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because the member is gone once the object has deleted
    // itself.
    const ULONG refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override {
    if (items == nullptr) return E_POINTER;
    ULONG got = 0;
    // Continues where the last call stopped. With 5 ids, position 3 and a count of 4, two items
    // are filled and the result is S_FALSE.
    for (; got < count && m_next < m_ids.size(); ++got, ++m_next) {
      ::VariantInit(&items[got]);
      items[got].vt = VT_I4;
      items[got].lVal = m_ids[m_next];
    }
    if (fetched != nullptr) *fetched = got;
    return got == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    // Clamped to the end, so the position never passes the number of ids.
    m_next = std::min(m_ids.size(), m_next + static_cast<size_t>(count));
    return m_next < m_ids.size() ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    m_next = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override {
    // The copy has its own ids, position and reference count, and moving one enumerator does not
    // move the other.
    if (out == nullptr) return E_POINTER;
    *out = new ChildEnumerator(m_ids, m_next);
    return S_OK;
  }

private:
  std::atomic<ULONG> m_refs{1};
  std::vector<LONG> m_ids;
  size_t m_next;
};

// The client area of one of the layer's windows. It holds the window, not the control: a client may keep
// the object after the window has gone, and then learns that it has.
class ClientObject : public IAccessible, public IEnumVARIANT {
public:
  explicit ClientObject(HWND wnd) : m_wnd(wnd) {}
  // The enumerator is deleted directly, not released: no pointer to it leaves this object, since
  // Clone hands out a copy.
  virtual ~ClientObject() { delete m_children; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    // Both base interfaces bring their own IUnknown. COM identity requires the same pointer for
    // every IUnknown query, so the IAccessible side is the one that answers.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
      *out = static_cast<IAccessible*>(this);
    } else if (iid == IID_IEnumVARIANT) {
      *out = static_cast<IEnumVARIANT*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
  }

  // IDispatch: clients use the interface's own methods.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    // Zero tells the client that there is no type information to ask for.
    if (count != nullptr) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (parent == nullptr) return E_POINTER;
    *parent = nullptr;
    // The control behind the window is gone. The result was set to null first, so the client holds
    // no stray pointer.
    if (Self() == nullptr) return RPC_E_DISCONNECTED;
    const Oleacc& oleacc = Library();
    if (oleacc.objectFromWindow == nullptr) return S_FALSE;
    // The parent of a client area is its own window object, the frame around it, not the client
    // area of the parent control.
    return oleacc.objectFromWindow(m_wnd, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                   reinterpret_cast<void**>(parent));
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    TWinControl* self = Self();
    if (self == nullptr) return RPC_E_DISCONNECTED;
    *count = static_cast<LONG>(VisibleChildren(self).size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    TControl* control = nullptr;
    HRESULT hr = Find(child, control);
    if (hr != S_OK) return hr;
    auto* windowed = dynamic_cast<TWinControl*>(control);
    // Child id 0 leads back to this object, so it counts as a simple element like a windowless
    // child.
    if (windowed == nullptr || control == Self()) return S_FALSE;  // a simple element: ask its parent
    const Oleacc& oleacc = Library();
    // HandleAllocated is asked before Handle, so a child without a window yet is treated as a
    // simple element.
    if (oleacc.objectFromWindow == nullptr || !windowed->HandleAllocated()) return S_FALSE;
    return oleacc.objectFromWindow(windowed->Handle(), static_cast<DWORD>(OBJID_CLIENT), IID_IDispatch,
                                   reinterpret_cast<void**>(object));
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    return Text(child, name, [](TControl* c) { return c->AccessibleName(); });
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return Text(child, value, [](TControl* c) { return c->AccessibleValue(); });
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT, BSTR* text) override { return Nothing(text); }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (role == nullptr) return E_POINTER;
    ::VariantInit(role);
    TControl* control = nullptr;
    const HRESULT hr = Find(child, control);
    if (hr != S_OK) return hr;
    role->vt = VT_I4;
    // A windowed child is listed even without a role, and the window itself may have none; both
    // then report as a plain client area.
    role->lVal = control->AccessibleRole() != 0 ? control->AccessibleRole() : ROLE_SYSTEM_CLIENT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (state == nullptr) return E_POINTER;
    ::VariantInit(state);
    TControl* control = nullptr;
    const HRESULT hr = Find(child, control);
    if (hr != S_OK) return hr;
    if (control == nullptr) return E_INVALIDARG;
    LONG flags = 0;
    auto* windowed = dynamic_cast<TWinControl*>(control);
    // With a window, the system's own state counts: IsWindowVisible also takes hidden parents into
    // account, which the control's own flag need not.
    if (windowed != nullptr && windowed->HandleAllocated()) {
      HWND wnd = windowed->Handle();
      if (!::IsWindowEnabled(wnd)) flags |= STATE_SYSTEM_UNAVAILABLE;
      if (!::IsWindowVisible(wnd)) flags |= STATE_SYSTEM_INVISIBLE;
      if (windowed->TabStop()) flags |= STATE_SYSTEM_FOCUSABLE;
      // GetFocus knows the focus of the calling thread's message queue, so this holds when the
      // call runs on the window's thread.
      if (::GetFocus() == wnd) flags |= STATE_SYSTEM_FOCUSED;
    } else {
      // No window to ask: the control's own properties decide, and it is reported as neither
      // focusable nor focused.
      if (!control->Enabled()) flags |= STATE_SYSTEM_UNAVAILABLE;
      if (!control->Visible()) flags |= STATE_SYSTEM_INVISIBLE;
    }
    if (control->AccessibleRole() == ROLE_SYSTEM_STATICTEXT || control->AccessibleRole() == ROLE_SYSTEM_PROGRESSBAR)
      flags |= STATE_SYSTEM_READONLY;
    state->vt = VT_I4;
    state->lVal = flags;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* text) override { return Nothing(text); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
    if (file != nullptr) *file = nullptr;
    if (topic != nullptr) *topic = 0;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* text) override { return Nothing(text); }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (focus == nullptr) return E_POINTER;
    ::VariantInit(focus);
    TWinControl* self = Self();
    if (self == nullptr) return RPC_E_DISCONNECTED;
    HWND wnd = ::GetFocus();
    if (wnd == m_wnd) {
      focus->vt = VT_I4;
      focus->lVal = CHILDID_SELF;
      return S_OK;
    }
    // Looks at direct children; focus deeper down, or elsewhere, ends in S_FALSE with an empty
    // result.
    for (TControl* child : VisibleChildren(self)) {
      auto* windowed = dynamic_cast<TWinControl*>(child);
      if (windowed != nullptr && windowed->HandleAllocated() && windowed->Handle() == wnd) {
        focus->vt = VT_I4;
        focus->lVal = child->ControlId();
        return S_OK;
      }
    }
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (selection == nullptr) return E_POINTER;
    ::VariantInit(selection);
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (action == nullptr) return E_POINTER;
    *action = nullptr;
    TControl* control = nullptr;
    const HRESULT hr = Find(child, control);
    if (hr != S_OK) return hr;
    // Must agree with accDoDefaultAction, which carries out a press for the same role.
    if (control->AccessibleRole() != ROLE_SYSTEM_PUSHBUTTON) return S_FALSE;
    *action = ToBstr(L"Press");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
    TControl* control = nullptr;
    const HRESULT hr = Find(child, control);
    if (hr != S_OK) return hr;
    auto* windowed = dynamic_cast<TWinControl*>(control);
    // Taking the focus is the one selection supported. Other flags are ignored when combined with
    // it and give S_FALSE on their own.
    if ((flags & SELFLAG_TAKEFOCUS) == 0 || windowed == nullptr || !windowed->TabStop()) return S_FALSE;
    windowed->SetFocus();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return E_POINTER;
    TControl* control = nullptr;
    const HRESULT hr = Find(child, control);
    if (hr != S_OK) return hr;
    RECT r{};
    // The window itself is measured by its client area, because Left and Top would place it within
    // its parent.
    if (control == Self()) {
      ::GetClientRect(m_wnd, &r);
      ::MapWindowPoints(m_wnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    } else {
      // A child's position is relative to this client area and is mapped to the screen as two
      // corner points. A child at Left 10 with Width 80, in a client area starting at screen x
      // 200, reports left 210 and width 80.
      r = RECT{control->Left(), control->Top(), control->Left() + control->Width(), control->Top() + control->Height()};
      ::MapWindowPoints(m_wnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    }
    *left = r.left;
    *top = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG, VARIANT, VARIANT* end) override {
    if (end != nullptr) ::VariantInit(end);
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* hit) override {
    if (hit == nullptr) return E_POINTER;
    ::VariantInit(hit);
    TWinControl* self = Self();
    if (self == nullptr) return RPC_E_DISCONNECTED;
    POINT p{x, y};
    ::ScreenToClient(m_wnd, &p);
    RECT client{};
    ::GetClientRect(m_wnd, &client);
    // Outside the client area the result stays empty, which tells the client that nothing was hit.
    if (!::PtInRect(&client, p)) return S_FALSE;
    hit->vt = VT_I4;
    // The window itself is the answer unless a child below replaces it.
    hit->lVal = CHILDID_SELF;
    // The topmost: windows lie above the windowless children, later ones above earlier ones.
    const std::vector<TControl*> children = VisibleChildren(self);
    // Pass 0 takes the windowed children, pass 1 the windowless ones. Each runs from the last
    // child to the first, so the first match is the topmost.
    for (int pass = 0; pass < 2; ++pass) {
      for (auto it = children.rbegin(); it != children.rend(); ++it) {
        TControl* child = *it;
        if (child == nullptr || (dynamic_cast<TWinControl*>(child) != nullptr) != (pass == 0) || !child->Visible())
          continue;
        const RECT r{child->Left(), child->Top(), child->Left() + child->Width(), child->Top() + child->Height()};
        if (!::PtInRect(&r, p)) continue;
        hit->lVal = child->ControlId();
        return S_OK;
      }
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    TControl* control = nullptr;
    const HRESULT hr = Find(child, control);
    if (hr != S_OK) return hr;
    auto* windowed = dynamic_cast<TWinControl*>(control);
    // The press is a message to the button's window, so a control without one cannot carry it out.
    if (control->AccessibleRole() != ROLE_SYSTEM_PUSHBUTTON || windowed == nullptr) return DISP_E_MEMBERNOTFOUND;
    // Posted: the press may open a modal popup, which must not hold the caller.
    ::PostMessageW(windowed->Handle(), BM_CLICK, 0, 0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

  // IEnumVARIANT: the children's ids, for AccessibleChildren. Each Reset takes them anew.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override {
    // The first use takes the snapshot, so a client need not call Reset beforehand.
    if (m_children == nullptr) (void)Reset();
    return m_children->Next(count, items, fetched);
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    if (m_children == nullptr) (void)Reset();
    return m_children->Skip(count);
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    // Takes the ids as they are now; children added or removed later show up after the next Reset.
    // If the window is gone the list is empty, and enumeration ends at once without an error.
    std::vector<LONG> ids;
    if (TWinControl* self = Self()) {
      for (TControl* child : VisibleChildren(self)) ids.push_back(child->ControlId());
    }
    delete m_children;
    m_children = new ChildEnumerator(std::move(ids));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override {
    // The clone carries on from the current position and does not depend on this object staying
    // alive.
    if (m_children == nullptr) (void)Reset();
    return m_children->Clone(out);
  }

private:
  // Looked up on every request instead of being stored, since the control may be destroyed while a
  // client still holds this object. Callers take null as disconnected.
  TWinControl* Self() const { return TWinControl::FromHandle(m_wnd); }

  // The control a child id names: the window's own control for CHILDID_SELF, or a child by its id.
  HRESULT Find(const VARIANT& child, TControl*& control) const {
    // Cleared first, so control is set exactly when the result is S_OK. Callers rely on that and
    // use it without a further check.
    control = nullptr;
    TWinControl* self = Self();
    if (self == nullptr) return RPC_E_DISCONNECTED;
    // Child ids arrive as VT_I4; any other variant type is refused before lVal is read.
    if (child.vt != VT_I4) return E_INVALIDARG;
    if (child.lVal == CHILDID_SELF) {
      control = self;
      return S_OK;
    }
    for (TControl* c : VisibleChildren(self)) {
      // If two children share an id, the earlier one is found.
      if (c->ControlId() == child.lVal) {
        control = c;
        return S_OK;
      }
    }
    return E_INVALIDARG;
  }

  // Shared path of the text properties: finds the child, then lets get read the text from it.
  // Empty text becomes S_FALSE with a null string, so the client can tell "no text" from a
  // failure.
  template <class Get>
  HRESULT Text(const VARIANT& child, BSTR* out, Get get) const {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    TControl* control = nullptr;
    const HRESULT hr = Find(child, control);
    if (hr != S_OK) return hr;
    const std::wstring text = get(control);
    if (text.empty()) return S_FALSE;
    *out = ToBstr(text);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  // Answer for the text properties that no control offers.
  static HRESULT Nothing(BSTR* text) {
    if (text == nullptr) return E_POINTER;
    *text = nullptr;
    return S_FALSE;
  }

  std::atomic<ULONG> m_refs{1};
  HWND m_wnd;
  ChildEnumerator* m_children = nullptr;  // owned (its own count is never shared)
};

#pragma GCC diagnostic pop

}  // namespace

// Builds the reply to a window's WM_GETOBJECT message; wParam is that message's own and is passed
// on unchanged. Zero means that there is no object to offer.
LRESULT AccessibleClientResult(HWND wnd, WPARAM wParam) {
  const Oleacc& oleacc = Library();
  if (oleacc.lresultFromObject == nullptr) return 0;
  auto* object = new ClientObject(wnd);
  const LRESULT result = oleacc.lresultFromObject(IID_IAccessible, wParam, static_cast<IAccessible*>(object));
  // Gives up the creator's reference. If the library took none because it failed, this deletes the
  // object.
  object->Release();  // the result holds its own reference
  // A negative value is an error code, which must not reach the client as if it were an object.
  return result < 0 ? 0 : result;
}

}  // namespace vcl
