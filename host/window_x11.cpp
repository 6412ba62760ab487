/*
 * X11 side of HostWindow: each window opens its own display connection and makes a fixed-size
 * top-level window. That window asks the window manager for a delete message instead of being
 * killed. pump waits on the connection's socket and then drains the queued events. A close request
 * or the window's destruction sets closed, after which pump returns false and drains no more, and
 * the destructor skips XDestroyWindow and leaves XCloseDisplay to free what the connection still
 * holds.
 */
#include "host/window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include "AAX_IViewContainer.h"
#include "host/cli.h"

namespace qv {

struct HostWindow::Impl {
  Display* display = nullptr;
  Window window = 0;
  Atom deleteWindow = 0;
  bool closed = false;
};

HostWindow::HostWindow(const std::string& title, int width, int height) : mImpl(std::make_unique<Impl>()) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) throw HostError("cannot open the X display to show the editor (is DISPLAY set?)");
  mImpl->display = display;
  const int screen = DefaultScreen(display);
  mImpl->window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, BlackPixel(display, screen),
                                      BlackPixel(display, screen));
  XStoreName(display, mImpl->window, title.c_str());
  XClassHint hint{const_cast<char*>("quovan"), const_cast<char*>("Quovan")};
  XSetClassHint(display, mImpl->window, &hint);
  // Which process the window belongs to, for the window manager and tools that look it up.
  const long pid = static_cast<long>(getpid());
  XChangeProperty(display, mImpl->window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
  mImpl->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, mImpl->window, &mImpl->deleteWindow, 1);
  XSelectInput(display, mImpl->window, StructureNotifyMask);
  // The size hints are set before mapping, so the window manager sees a fixed size from the start.
  resize(width, height);
  XMapWindow(display, mImpl->window);
  // XSync sends all requests and waits for them, so the window exists on the server before an
  // editor is attached to it.
  XSync(display, False);
}

HostWindow::~HostWindow() {
  if (!mImpl->display) return;
  if (!mImpl->closed) XDestroyWindow(mImpl->display, mImpl->window);
  XCloseDisplay(mImpl->display);
}

void* HostWindow::handle() const { return reinterpret_cast<void*>(mImpl->window); }

int HostWindow::containerType() const { return AAX_eViewContainer_Type_XWindow; }

void HostWindow::resize(int width, int height) {
  // The editor decides the size; the user does not drag the window's edges.
  XSizeHints hints{};
  hints.flags = PMinSize | PMaxSize;
  hints.min_width = hints.max_width = width;
  hints.min_height = hints.max_height = height;
  XSetWMNormalHints(mImpl->display, mImpl->window, &hints);
  XResizeWindow(mImpl->display, mImpl->window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(mImpl->display);
}

bool HostWindow::pump(int waitMs) {
  if (!XPending(mImpl->display)) {
    // XPending flushes the output buffer, and only with nothing queued does the host wait up to
    // waitMs for the socket to become readable, where a negative waitMs waits indefinitely.
    pollfd fd{ConnectionNumber(mImpl->display), POLLIN, 0};
    poll(&fd, 1, waitMs);
  }
  while (!mImpl->closed && XPending(mImpl->display)) {
    XEvent event;
    XNextEvent(mImpl->display, &event);
    if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == mImpl->deleteWindow)
      mImpl->closed = true;
    else if (event.type == DestroyNotify && event.xdestroywindow.window == mImpl->window)
      mImpl->closed = true;
  }
  return !mImpl->closed;
}

}  // namespace qv
