// The editor's window on Windows: a child of the host's window with a WGL context, the window's
// messages turned into the toolkit's input, a 15 ms redraw timer, and a real EDIT control for the
// text entry. Everything runs on the thread that made the window (the host's UI thread).

#include "platform/igraphics/GLSurface.h"

#include <windows.h>
#include <windowsx.h>

#include <glad/gl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/igraphics/IGraphicsWin.h"

namespace iplug::igraphics {

namespace {

// One class name per process, registered with the first window and unregistered with the last.
constexpr wchar_t kClassName[] = L"QuovanEditor";
// WM_TIMER checks this id, so other timers fall through to DefWindowProcW.
constexpr UINT_PTR kRedrawTimer = 1;
// An ended edit field is destroyed from the queue, never inside its own messages.
constexpr UINT kMsgDestroyEdit = WM_APP + 1;

// The window class is shared by every editor window of the process: registered with the first,
// unregistered with the last.
std::mutex sClassLock;
// The number of live windows made under the class, guarded by sClassLock.
int sWindowCount = 0;
// The module the class was registered with; CreateWindowExW and UnregisterClassW must use the same
// one.
HINSTANCE sClassModule = nullptr;

// Finds the module holding this code from the address of this function; the reference count is
// left unchanged, so nothing needs freeing.
HINSTANCE ThisModule()
{
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

// The EDIT class's own procedure, the same for every edit control of the process.
WNDPROC sEditProc = nullptr;

IGraphicsNanoVG::GLProc GetProc(const char* name)
{
  PROC p = wglGetProcAddress(name);
  // The GL 1.1 functions come from opengl32.dll itself; some drivers answer 1, 2, 3 or -1.
  const auto bad = reinterpret_cast<INT_PTR>(p);
  if (bad == 0 || bad == 1 || bad == 2 || bad == 3 || bad == -1) {
    // Loaded once per process, on the first GL 1.1 lookup.
    static HMODULE gl = LoadLibraryW(L"opengl32.dll");
    p = gl ? GetProcAddress(gl, name) : nullptr;
  }
  return reinterpret_cast<IGraphicsNanoVG::GLProc>(p);
}

// n includes the terminator, so n <= 1 means empty or failed. For "ab", n is 3, the buffer holds 3
// and is cut to 2.
std::wstring Widen(const char* utf8)
{
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (n <= 1) return {};
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w.data(), n);
  w.resize(static_cast<std::size_t>(n - 1));
  return w;
}

// Mirrors Widen: the terminator is counted in n, then dropped.
std::string Narrow(const std::wstring& w)
{
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, s.data(), n, nullptr, nullptr);
  s.resize(static_cast<std::size_t>(n - 1));
  return s;
}

// The high bit of GetKeyState marks a held key and makes the SHORT negative.
bool KeyHeld(int vk) { return GetKeyState(vk) < 0; }

// A pixel format for GL on the window, from the driver (not the system's GL 1.1 renderer):
// single-buffered first, so the pixels stay between the redraw clock's partial repaints.
int ChooseFormat(HDC dc, bool& doubleBuffered)
{
  // Format indices run from 1 to n.
  const int n = DescribePixelFormat(dc, 1, sizeof(PIXELFORMATDESCRIPTOR), nullptr);
  int best = 0, bestScore = -1;
  for (int i = 1; i <= n; ++i) {
    PIXELFORMATDESCRIPTOR pfd{};
    if (!DescribePixelFormat(dc, i, sizeof pfd, &pfd)) continue;
    const DWORD need = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    if ((pfd.dwFlags & need) != need || pfd.iPixelType != PFD_TYPE_RGBA || pfd.cColorBits < 24) continue;
    const bool generic = (pfd.dwFlags & PFD_GENERIC_FORMAT) && !(pfd.dwFlags & PFD_GENERIC_ACCELERATED);
    // Unaccelerated generic formats are the system's software renderer, so they are skipped.
    if (generic) continue;
    int score = 0;
    // Single buffering outweighs alpha and no depth or stencil together (8 against 3), so any
    // single-buffered format beats every double-buffered one. Ties keep the lower index.
    if (!(pfd.dwFlags & PFD_DOUBLEBUFFER)) score += 8;
    if (pfd.cAlphaBits >= 8) score += 2;
    if (pfd.cDepthBits == 0 && pfd.cStencilBits == 0) score += 1;
    if (score > bestScore) bestScore = score, best = i;
  }
  // When no driver format qualifies, the system's choice is taken, whatever it is.
  if (!best) {
    PIXELFORMATDESCRIPTOR want{};
    want.nSize = sizeof want;
    want.nVersion = 1;
    want.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    want.iPixelType = PFD_TYPE_RGBA;
    want.cColorBits = 32;
    want.cAlphaBits = 8;
    want.iLayerType = PFD_MAIN_PLANE;
    best = ChoosePixelFormat(dc, &want);
  }
  PIXELFORMATDESCRIPTOR got{};
  if (best) DescribePixelFormat(dc, best, sizeof got, &got);
  // With no format found, got stays zeroed and this is false.
  doubleBuffered = (got.dwFlags & PFD_DOUBLEBUFFER) != 0;
  return best;
}

class Win32Surface final : public GLSurface {
public:
  Win32Surface(IGraphicsWin& owner, int width, int height) : mOwner(owner), mW(std::max(1, width)), mH(std::max(1, height)) {}

  // The text-entry callbacks are cleared first, so the owner stops calling into this object. The
  // user data is cleared before DestroyWindow, so messages sent during destruction reach
  // DefWindowProcW, and EditProc no longer sees the field as live. ReleaseGL runs while mWnd is
  // still set, because ReleaseDC needs it.
  ~Win32Surface() override
  {
    mOwner.SetPlatformTextEntry(nullptr, nullptr);
    mEdit = nullptr;  // destroyed with the window, without committing
    if (mWnd) {
      KillTimer(mWnd, kRedrawTimer);
      SetWindowLongPtrW(mWnd, GWLP_USERDATA, 0);
    }
    ReleaseGL();
    if (mWnd) DestroyWindow(mWnd);
    if (mBrush) DeleteObject(mBrush);
    if (mFont) DeleteObject(mFont);
    // Only a Create that got as far as counting gives its count back.
    if (mCounted) {
      std::lock_guard<std::mutex> lock(sClassLock);
      if (--sWindowCount == 0) {
        UnregisterClassW(kClassName, sClassModule);
        sClassModule = nullptr;
      }
    }
  }

  bool Create(HWND parent)
  {
    // The owner's module is preferred; this module is the fallback.
    HINSTANCE module = static_cast<HINSTANCE>(mOwner.GetModuleHandle());
    if (!module) module = ThisModule();
    {
      std::lock_guard<std::mutex> lock(sClassLock);
      if (sWindowCount == 0) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS | CS_OWNDC;
        wc.lpfnWndProc = &WndProc;
        wc.hInstance = module;
        wc.hCursor = nullptr;  // WM_SETCURSOR sets it
        wc.lpszClassName = kClassName;
        // A class already registered is accepted as well.
        if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
        sClassModule = module;
      }
      ++sWindowCount;
      // Set before the later steps that can fail, so the destructor undoes the count even after a
      // failed Create.
      mCounted = true;
    }
    // this travels as lpCreateParams, and WndProc stores it at WM_NCCREATE.
    mWnd = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, mW, mH,
                           parent, nullptr, sClassModule, this);
    if (!mWnd) return false;
    // CS_OWNDC gives the window one private DC, kept until ReleaseGL.
    mDC = GetDC(mWnd);
    if (!mDC) return false;
    const int format = ChooseFormat(mDC, mDoubleBuffered);
    PIXELFORMATDESCRIPTOR pfd{};
    if (!format || !DescribePixelFormat(mDC, format, sizeof pfd, &pfd) || !SetPixelFormat(mDC, format, &pfd))
      return false;
    mRC = wglCreateContext(mDC);
    if (!mRC || !MakeCurrent()) return false;
    if (mDoubleBuffered) {
      // Swaps wait for the vertical blank where the driver can.
      using SwapInterval = BOOL(WINAPI*)(int);
      if (auto swapInterval = reinterpret_cast<SwapInterval>(reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT"))))
        swapInterval(1);
    }
    // The frame interval, or 15 ms where it is below 20 ms.
    const int fps = mOwner.FPS();
    // At 60 fps, 1000/60 is 16, which is below 20, so the interval becomes 15. At 30 fps it stays
    // 33, and at 50 it stays 20. Zero or negative fps gives 15.
    UINT interval = fps > 0 ? static_cast<UINT>(1000 / fps) : 15u;
    if (interval < 20) interval = 15;
    SetTimer(mWnd, kRedrawTimer, interval, nullptr);
    // The lambdas capture this; the destructor clears them before anything else goes.
    mOwner.SetPlatformTextEntry(
        [this](const IRECT& bounds, const IText& text, const char* str) { return OpenEdit(bounds, text, str); },
        [this]() { return CloseEdit(); });
    return true;
  }

  bool MakeCurrent() override
  {
    if (!mDC || !mRC) return false;
    // Switching is skipped when this context is already current, which keeps it cheap where
    // several editors share a thread.
    if (wglGetCurrentContext() == mRC && wglGetCurrentDC() == mDC) return true;
    return wglMakeCurrent(mDC, mRC) != FALSE;
  }

  // The size is kept even when there is no window, and then false is returned.
  bool Resize(int width, int height) override
  {
    mW = std::max(1, width);
    mH = std::max(1, height);
    if (!mWnd) return false;
    SetWindowPos(mWnd, nullptr, 0, 0, mW, mH, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    return MakeCurrent();
  }

  void Present() override
  {
    if (!mDC) return;
    if (mDoubleBuffered) {
      SwapBuffers(mDC);
      // What the back buffer holds now is undefined: the next tick draws everything.
      mOwner.SetAllControlsDirty();
    } else if (glad_glFinish) {
      // Some drivers show front-buffer drawing under the compositor only once it is finished.
      glFinish();
    }
  }

  // If needed, the context is made current here, since the method is const and cannot go through
  // MakeCurrent.
  bool ReadPixels(std::uint8_t* rgba) const override
  {
    if (!mDC || !mRC || !glad_glReadPixels || !glad_glReadBuffer) return false;
    if (wglGetCurrentContext() != mRC && !wglMakeCurrent(mDC, mRC)) return false;
    glFinish();
    // Single-buffered: the front buffer is what was drawn; double-buffered, the back buffer
    // still holds the frame until the next one is drawn.
    glReadBuffer(mDoubleBuffered ? GL_BACK : GL_FRONT);
    // Rows are packed with no padding, so the buffer is exactly mW*mH*4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(mW) * static_cast<std::size_t>(mH) * 4);
    glReadPixels(0, 0, mW, mH, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL's rows run bottom up.
    const std::size_t row = static_cast<std::size_t>(mW) * 4;
    // With mH of 2, output row 0 comes from GL row 1 and output row 1 from GL row 0.
    for (int y = 0; y < mH; ++y)
      std::memcpy(rgba + static_cast<std::size_t>(y) * row, rows.data() + static_cast<std::size_t>(mH - 1 - y) * row, row);
    return true;
  }

  int Width() const override { return mW; }
  int Height() const override { return mH; }
  IGraphicsNanoVG::GLGetProcFunc GetProcLoader() const override { return &GetProc; }
  void* NativeWindow() const override { return mWnd; }

  float ScreenScale() const override
  {
    using GetDpiForWindowFunc = UINT(WINAPI*)(HWND);
    // Looked up at run time and cached; null where user32 lacks the function, and then the DC's
    // DPI is used. 144 dpi gives 1.5.
    static const auto getDpi = reinterpret_cast<GetDpiForWindowFunc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    UINT dpi = getDpi && mWnd ? getDpi(mWnd) : 0;
    if (!dpi && mDC) dpi = static_cast<UINT>(GetDeviceCaps(mDC, LOGPIXELSX));
    return dpi ? static_cast<float>(dpi) / 96.0f : 1.0f;
  }

  void SetCursor(ECursor cursor, bool hidden) override
  {
    LPCSTR id = IDC_ARROW;
    switch (cursor) {
      case ECursor::SIZENWSE: id = IDC_SIZENWSE; break;
      case ECursor::HAND: id = IDC_HAND; break;
      case ECursor::IBEAM: id = IDC_IBEAM; break;
      case ECursor::ARROW: break;
    }
    // Any cursor other than the three listed gets the arrow.
    mCursor = LoadCursorA(nullptr, id);
    mCursorHidden = hidden;
    // Only while the pointer is ours: elsewhere WM_SETCURSOR sets it on the way in.
    if (mMouseInside || (mWnd && GetCapture() == mWnd)) ::SetCursor(mCursorHidden ? nullptr : mCursor);
  }

  void RegisterTouch() override
  {
    if (mWnd) RegisterTouchWindow(mWnd, 0);
  }

private:
  // The pointer is stored at WM_NCCREATE. Messages that arrive before it, or after the user data
  // is cleared, find null and go to DefWindowProcW.
  static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
  {
    if (msg == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Surface*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (!self || msg == WM_NCCREATE) return DefWindowProcW(wnd, msg, wParam, lParam);
    return self->Handle(msg, wParam, lParam);
  }

  // l and r force the button of the message itself: WM_LBUTTONUP's wParam no longer has
  // MK_LBUTTON. Alt comes from GetKeyState because wParam carries no Alt flag.
  IMouseMod Mod(WPARAM keys, bool l, bool r) const
  {
    return IMouseMod(l || (keys & MK_LBUTTON), r || (keys & MK_RBUTTON), (keys & MK_SHIFT) != 0,
                     (keys & MK_CONTROL) != 0, KeyHeld(VK_MENU));
  }

  void Press(LPARAM lParam, const IMouseMod& mod, bool dblClick)
  {
    // A press outside an open edit field ends it (losing the focus commits it), and that is all
    // the press does, as with the drawn entry.
    const bool hadEdit = mEdit != nullptr;
    // Taking the focus sends the field WM_KILLFOCUS, whose handler commits the entry. EndEdit then
    // returns early because mEdit has already been cleared.
    SetFocus(mWnd);
    if (hadEdit) {
      EndEdit(true);  // where the field had not had the focus
      return;
    }
    // Capture keeps the moves and the release coming while a drag leaves the window.
    SetCapture(mWnd);
    const float x = static_cast<float>(GET_X_LPARAM(lParam)), y = static_cast<float>(GET_Y_LPARAM(lParam));
    if (dblClick)
      mOwner.OnMouseDblClick(x, y, mod);
    else
      mOwner.OnMouseDown(x, y, mod);
  }

  void Release(WPARAM wParam, LPARAM lParam, const IMouseMod& mod)
  {
    mOwner.OnMouseUp(static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam)), mod);
    // Capture is released only when neither button is still held: letting go of left while right
    // is down keeps it.
    if (!(wParam & (MK_LBUTTON | MK_RBUTTON)) && GetCapture() == mWnd) ReleaseCapture();
  }

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam)
  {
    switch (msg) {
      case WM_TIMER:
        if (wParam == kRedrawTimer) {
          mOwner.OnRedrawTick();
          return 0;
        }
        break;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint validates the region even when nothing is drawn, which stops WM_PAINT from
        // repeating.
        BeginPaint(mWnd, &ps);
        if (mOwner.IsOpen()) mOwner.DrawAll();
        EndPaint(mWnd, &ps);
        return 0;
      }
      case WM_ERASEBKGND:
        return 1;  // GL covers every pixel
      case WM_LBUTTONDOWN: Press(lParam, Mod(wParam, true, false), false); return 0;
      case WM_RBUTTONDOWN: Press(lParam, Mod(wParam, false, true), false); return 0;
      case WM_LBUTTONDBLCLK: Press(lParam, Mod(wParam, true, false), true); return 0;
      case WM_LBUTTONUP: Release(wParam, lParam, Mod(wParam, true, false)); return 0;
      case WM_RBUTTONUP: Release(wParam, lParam, Mod(wParam, false, true)); return 0;
      case WM_MOUSEMOVE: {
        // TrackMouseEvent is armed once per entry; WM_MOUSELEAVE resets the flag for the next one.
        if (!mMouseInside) {
          TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, mWnd, 0};
          TrackMouseEvent(&tme);
          mMouseInside = true;
        }
        mOwner.OnMouseMove(static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam)),
                           Mod(wParam, false, false));
        return 0;
      }
      case WM_MOUSELEAVE:
        mMouseInside = false;
        // During a drag the control keeps the pointer, so no mouse-out is sent.
        if (!mOwner.GetCapturedControl()) mOwner.OnMouseOut();
        return 0;
      case WM_CAPTURECHANGED:
        // Capture taken away mid-drag (another window, a system dialog): the drag ends there.
        if (reinterpret_cast<HWND>(lParam) != mWnd && mOwner.GetCapturedControl()) {
          POINT p;
          GetCursorPos(&p);
          ScreenToClient(mWnd, &p);
          // The drag is ended as a left-button release at the current cursor position.
          mOwner.OnMouseUp(static_cast<float>(p.x), static_cast<float>(p.y), IMouseMod(true));
        }
        return 0;
      case WM_MOUSEWHEEL: {
        // Wheel coordinates come in screen space and are converted to the window's.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(mWnd, &p);
        const WPARAM keys = GET_KEYSTATE_WPARAM(wParam);
        mOwner.OnMouseWheel(static_cast<float>(p.x), static_cast<float>(p.y), Mod(keys, false, false),
                            static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / 120.0f);
        return 0;
      }
      case WM_SETCURSOR:
        // Only over the client area; borders and other areas keep the default handling.
        if (LOWORD(lParam) == HTCLIENT) {
          ::SetCursor(mCursorHidden ? nullptr : (mCursor ? mCursor : LoadCursorA(nullptr, IDC_ARROW)));
          return TRUE;
        }
        break;
      case WM_KEYDOWN: {
        // Only editing and navigation keys pass, with their Windows virtual-key codes. Other keys,
        // and any the owner does not take, go to DefWindowProcW, and their characters come as
        // WM_CHAR.
        int vk = kVK_NONE;
        switch (wParam) {
          case VK_BACK: case VK_TAB: case VK_RETURN: case VK_ESCAPE: case VK_END: case VK_HOME: case VK_LEFT:
          case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_DELETE: vk = static_cast<int>(wParam); break;
          default: break;
        }
        if (vk == kVK_NONE) break;
        IKeyPress key;
        key.VK = vk;
        key.S = KeyHeld(VK_SHIFT);
        key.C = KeyHeld(VK_CONTROL);
        key.A = KeyHeld(VK_MENU);
        if (mOwner.OnKeyDown(key)) return 0;
        break;
      }
      case WM_CHAR: {
        // The editing keys came as WM_KEYDOWN already.
        if (wParam < 32 || wParam == 127) return 0;
        IKeyPress key;
        key.codepoint = static_cast<char32_t>(wParam);
        key.S = KeyHeld(VK_SHIFT);
        key.C = KeyHeld(VK_CONTROL);
        key.A = KeyHeld(VK_MENU);
        if (mOwner.OnKeyDown(key)) return 0;
        break;
      }
      case WM_GETDLGCODE:
        // Without this, a dialog-style parent could take Tab, Enter and the arrow keys before the
        // window sees them.
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
      case WM_CTLCOLOREDIT:
        if (reinterpret_cast<HWND>(lParam) == mEdit) {
          HDC dc = reinterpret_cast<HDC>(wParam);
          SetTextColor(dc, RGB(mEditFG.R, mEditFG.G, mEditFG.B));
          SetBkColor(dc, RGB(mEditBG.R, mEditBG.G, mEditBG.B));
          // The returned brush paints the field's background.
          return reinterpret_cast<LRESULT>(mBrush);
        }
        break;
      case kMsgDestroyEdit:
        // The field handle comes from CloseEdit's PostMessageW.
        DestroyWindow(reinterpret_cast<HWND>(lParam));
        return 0;
      case WM_DESTROY:
        // The host destroyed its window with the editor still open: nothing of ours may be
        // used past this point.
        KillTimer(mWnd, kRedrawTimer);
        mEdit = nullptr;
        // ReleaseGL runs before mWnd is cleared, because ReleaseDC needs the window.
        ReleaseGL();
        SetWindowLongPtrW(mWnd, GWLP_USERDATA, 0);
        mWnd = nullptr;
        return 0;
      default: break;
    }
    return DefWindowProcW(mWnd, msg, wParam, lParam);
  }

  void ReleaseGL()
  {
    if (mRC) {
      // The context is unbound first if current, so no thread is left current on a deleted
      // context.
      if (wglGetCurrentContext() == mRC) wglMakeCurrent(nullptr, nullptr);
      wglDeleteContext(mRC);
      mRC = nullptr;
    }
    if (mDC) {
      ReleaseDC(mWnd, mDC);
      mDC = nullptr;
    }
  }

  // --- the text entry as an EDIT control over the control

  bool OpenEdit(const IRECT& bounds, const IText& text, const char* str)
  {
    if (!mWnd) return false;
    // Any earlier field is taken down without ending the entry.
    CloseEdit();
    const float s = mOwner.GetDrawScale() * mOwner.GetScreenScale();
    // With s = 1.5, L = 10 and R = 60.4, l is 15 and w is int(90.6 + 0.5) - 15 = 76.
    const int l = static_cast<int>(bounds.L * s), t = static_cast<int>(bounds.T * s);
    const int w = std::max(1, static_cast<int>(bounds.R * s + 0.5f) - l);
    const int h = std::max(1, static_cast<int>(bounds.B * s + 0.5f) - t);
    DWORD align = ES_LEFT;
    if (text.mAlign == EAlign::Center) align = ES_CENTER;
    else if (text.mAlign == EAlign::Far) align = ES_RIGHT;
    const std::wstring initial = Widen(str);
    HWND edit = CreateWindowExW(0, L"EDIT", initial.c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | align, l, t, w, h,
                                mWnd, nullptr, sClassModule, nullptr);
    if (!edit) return false;
    if (mFont) DeleteObject(mFont);
    // A negative height asks for the character height in pixels: size 14 at s = 1.5 gives -21.
    mFont = CreateFontW(-std::max(1, static_cast<int>(text.mSize * s + 0.5f)), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                        DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                        DEFAULT_PITCH | FF_SWISS, L"Segoe UI");
    if (mFont) SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(mFont), FALSE);
    mEditBG = text.mTEBGColor;
    mEditFG = text.mTEFGColor;
    if (mBrush) DeleteObject(mBrush);
    mBrush = CreateSolidBrush(RGB(mEditBG.R, mEditBG.G, mEditBG.B));
    // The field is subclassed. sEditProc is overwritten with the same EDIT procedure each time.
    sEditProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditProc)));
    mEdit = edit;
    // The whole text is selected, so typing replaces it.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SetFocus(edit);
    return true;
  }

  std::string EditText() const
  {
    // The length does not count the terminator, so the buffer is one larger and then cut back.
    const int n = GetWindowTextLengthW(mEdit);
    std::wstring w(static_cast<std::size_t>(n) + 1, L'\0');
    GetWindowTextW(mEdit, w.data(), n + 1);
    w.resize(static_cast<std::size_t>(n));
    return Narrow(w);
  }

  // Takes the field down and returns its text; it is destroyed from the queue.
  std::string CloseEdit()
  {
    if (!mEdit) return {};
    const std::string str = EditText();
    HWND edit = mEdit;
    // mEdit is cleared before the focus moves, so the WM_KILLFOCUS from SetFocus finds the field
    // no longer live and does not end the entry again.
    mEdit = nullptr;
    ShowWindow(edit, SW_HIDE);
    if (GetFocus() == edit) SetFocus(mWnd);
    // Posted rather than destroyed here, because this can run inside the field's own EditProc.
    PostMessageW(mWnd, kMsgDestroyEdit, 0, reinterpret_cast<LPARAM>(edit));
    return str;
  }

  // The field ends the entry: commit with its text, or cancel.
  void EndEdit(bool commit)
  {
    if (!mEdit) return;
    // The text is read before the field goes down; the entry ends only after it is gone.
    const std::string str = EditText();
    CloseEdit();
    mOwner.EndPlatformTextEntry(commit ? str.c_str() : nullptr);
  }

  static LRESULT CALLBACK EditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam)
  {
    // The field's parent holds the surface pointer; once it is cleared, or the field is no longer
    // mEdit, only the EDIT procedure runs.
    auto* self = reinterpret_cast<Win32Surface*>(GetWindowLongPtrW(GetParent(edit), GWLP_USERDATA));
    const bool live = self && self->mEdit == edit;
    if (live) {
      switch (msg) {
        case WM_KEYDOWN:
          // Enter and Tab commit, and Escape cancels.
          if (wParam == VK_RETURN || wParam == VK_TAB) return self->EndEdit(true), 0;
          if (wParam == VK_ESCAPE) return self->EndEdit(false), 0;
          break;
        case WM_CHAR:
          if (wParam == '\r' || wParam == '\t' || wParam == 0x1B) return 0;  // no beep
          break;
        case WM_GETDLGCODE:
          // The EDIT procedure's own codes are kept, with all keys added, so Enter, Tab and Escape
          // reach WM_KEYDOWN.
          return DLGC_WANTALLKEYS | CallWindowProcW(sEditProc, edit, msg, wParam, lParam);
        case WM_KILLFOCUS: {
          // The EDIT procedure handles the loss of focus first, then the entry commits.
          const LRESULT r = CallWindowProcW(sEditProc, edit, msg, wParam, lParam);
          self->EndEdit(true);
          return r;
        }
        default: break;
      }
    }
    return CallWindowProcW(sEditProc, edit, msg, wParam, lParam);
  }

  IGraphicsWin& mOwner;
  HWND mWnd = nullptr;
  HDC mDC = nullptr;
  HGLRC mRC = nullptr;
  // Both are always at least 1.
  int mW, mH;
  bool mDoubleBuffered = false;
  bool mCounted = false;
  bool mMouseInside = false;
  HCURSOR mCursor = nullptr;
  bool mCursorHidden = false;
  HWND mEdit = nullptr;
  HFONT mFont = nullptr;
  HBRUSH mBrush = nullptr;
  IColor mEditBG, mEditFG;
};

}  // namespace

std::unique_ptr<GLSurface> CreateWindowSurface(IGraphicsWin& owner, void* parent, int width, int height)
{
  HWND parentWnd = static_cast<HWND>(parent);
  // A null or dead parent is refused before any class registration.
  if (!parentWnd || !IsWindow(parentWnd)) return nullptr;
  auto surface = std::make_unique<Win32Surface>(owner, width, height);
  // On failure, the unique_ptr destroys the surface, and the destructor undoes whatever Create had
  // set up.
  if (!surface->Create(parentWnd)) return nullptr;
  return surface;
}

}  // namespace iplug::igraphics
