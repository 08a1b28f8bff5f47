#include <gtest/gtest.h>
#include <windows.h>

#include <utility>

#include "system/ComPtr.h"

namespace {

// Counts its references; ends its life nowhere (the test owns it). A COM interface has no virtual
// destructor (it would change the vtable COM callers use), and nothing is deleted through one here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class CountedObject : public IUnknown {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }
  ULONG m_refs = 0;
};
#pragma GCC diagnostic pop

// Hands out a new reference through an out-parameter, as CoCreateInstance does.
void Create(CountedObject& object, void** out) { object.QueryInterface(IID_IUnknown, out); }

TEST(ComPtr, ReleasesItsReferenceOnceWhereverItGoes) {
  CountedObject a, b;
  {
    rook::ComPtr<IUnknown> p;
    EXPECT_FALSE(p);
    Create(a, p.Receive());
    EXPECT_TRUE(p);
    EXPECT_EQ(1u, a.m_refs);
    // Receiving again releases what was held first.
    Create(b, p.Receive());
    EXPECT_EQ(0u, a.m_refs);
    EXPECT_EQ(1u, b.m_refs);

    rook::ComPtr<IUnknown> moved(std::move(p));
    EXPECT_FALSE(p);
    EXPECT_EQ(&b, moved.Get());
    EXPECT_EQ(1u, b.m_refs);
    moved.Reset();
    EXPECT_EQ(0u, b.m_refs);
    Create(a, moved.Receive());
  }
  EXPECT_EQ(0u, a.m_refs);
  EXPECT_EQ(0u, b.m_refs);
}

}  // namespace
