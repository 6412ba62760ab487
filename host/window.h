#pragma once

// A top-level window of the host's own, in which the plug-in's editor opens as a child: an X11
// window on Linux, a Win32 window on Windows. Everything happens on the thread that made it.

#include <memory>
#include <string>

namespace qv {

class HostWindow {
public:
  // A window of width by height pixels with the title, shown. Throws HostError when there is no
  // display or no window could be made.
  HostWindow(const std::string& title, int width, int height);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  // The native handle to give a view container: the X11 Window (cast), or the HWND.
  void* handle() const;
  // The window's kind of container, an AAX_EViewContainer_Type.
  int containerType() const;
  // A new size of the window's inside, in pixels.
  void resize(int width, int height);
  // Handles what the window system has for the host's window (and, on Windows, the editor's),
  // waiting at most waitMs for something to arrive. False once the user closed the window.
  bool pump(int waitMs);

private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

}  // namespace qv
