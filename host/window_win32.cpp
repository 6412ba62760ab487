/*
 * Win32 side of HostWindow: the constructor registers a window class and opens a fixed-size window
 * whose inside is the requested size, pump drains every message of the calling thread, and the
 * destructor destroys the window before unregistering the class. A close by the user is not acted
 * on at once: WindowProc only marks it in the window's user data and pump reports it, so the
 * editor can be closed while its parent still exists.
 */
#include "host/window.h"

#include <windows.h>

#include "AAX_IViewContainer.h"
#include "host/cli.h"

namespace qv {

namespace {

constexpr const wchar_t* kClassName = L"QuovanHostWindow";
// With no thick frame and no maximize box the user cannot resize the window, and WS_CLIPCHILDREN
// keeps the black background from painting over the editor's child window.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    // Closed by the user: the loop sees it and closes the editor before the window goes.
    SetWindowLongPtrW(window, GWLP_USERDATA, 1);
    // Returning here instead of calling DefWindowProcW keeps the window alive, because the default
    // would destroy it.
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

struct HostWindow::Impl {
  HWND window = nullptr;
};

HostWindow::HostWindow(const std::string& title, int width, int height) : mImpl(std::make_unique<Impl>()) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);
  const std::wstring wide(title.begin(), title.end());
  RECT r{0, 0, width, height};
  AdjustWindowRect(&r, kStyle, FALSE);
  mImpl->window = CreateWindowExW(0, kClassName, wide.c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                                  r.bottom - r.top, nullptr, nullptr, instance, nullptr);
  if (!mImpl->window) throw HostError("cannot make a window to show the editor");
  ShowWindow(mImpl->window, SW_SHOW);
  UpdateWindow(mImpl->window);
}

HostWindow::~HostWindow() {
  if (mImpl->window) DestroyWindow(mImpl->window);
  UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
}

void* HostWindow::handle() const { return mImpl->window; }

int HostWindow::containerType() const { return AAX_eViewContainer_Type_HWND; }

void HostWindow::resize(int width, int height) {
  RECT r{0, 0, width, height};
  AdjustWindowRect(&r, kStyle, FALSE);
  SetWindowPos(mImpl->window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool HostWindow::pump(int waitMs) {
  // A negative waitMs becomes INFINITE after the cast.
  MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(waitMs), QS_ALLINPUT);
  MSG msg;
  // Every window of the thread, the editor's among them.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return GetWindowLongPtrW(mImpl->window, GWLP_USERDATA) == 0;
}

}  // namespace qv
