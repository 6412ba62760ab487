// The editor's window on Linux: an X11 child of the host's window with a GLX context, on a
// display connection of its own, so that several editors on one thread never share a queue.
//
// The toolkit repaints only what changed and relies on the window keeping the rest, so the
// context draws into a buffer that is never swapped away: a single-buffered visual (front
// buffer, glFlush), or where the server offers only double-buffered ones, the back buffer,
// copied to the front after each frame. The redraw clock is a 15 ms framework timer on the
// thread that made the window (60 frames a second: the 16 ms interval lies below 20 ms, for
// which the toolkit uses 15); each firing first drains the connection's events into the toolkit.

#include "platform/igraphics/GLSurface.h"

// glad first: it stands in for GL/gl.h, which glx.h would otherwise pull in.
#include <glad/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/igraphics/IGraphicsWin.h"
#include "platform/iplug/IPlugTimer.h"

namespace iplug::igraphics {

namespace {

constexpr std::uint32_t kRedrawIntervalMs = 15;
// X has no double-click of its own: a second press of button 1 this soon and this near.
constexpr Time kDblClickMs = 400;
constexpr int kDblClickPixels = 4;

IGraphicsNanoVG::GLProc GetProc(const char* name)
{
  return reinterpret_cast<IGraphicsNanoVG::GLProc>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// Errors on an editor's connection are noted, never fatal: a parent that does not exist, or one
// the host destroyed before closing the editor, takes the child window with it. Xlib's handler is
// process-wide, so it is ours while any editor window is open, and errors on other connections
// go on to the handler it replaced. UI thread only, like everything else here.
class ErrorHandler {
public:
  static void Add(Display* dpy)
  {
    if (Entries().empty()) sPrevious = XSetErrorHandler(&Handle);
    Entries().push_back({dpy, 0});
  }
  static void Remove(Display* dpy)
  {
    auto& entries = Entries();
    std::erase_if(entries, [dpy](const Entry& e) { return e.dpy == dpy; });
    if (!entries.empty()) return;
    // Someone else's handler set since stays.
    auto* current = XSetErrorHandler(sPrevious);
    if (current != &Handle) XSetErrorHandler(current);
    sPrevious = nullptr;
  }
  // Errors on dpy so far, once the server has answered every request.
  static unsigned long Count(Display* dpy)
  {
    XSync(dpy, False);
    for (const Entry& e : Entries())
      if (e.dpy == dpy) return e.errors;
    return 0;
  }

private:
  struct Entry {
    Display* dpy;
    unsigned long errors;
  };
  static std::vector<Entry>& Entries()
  {
    static std::vector<Entry> entries;
    return entries;
  }
  static int Handle(Display* dpy, XErrorEvent* ev)
  {
    for (Entry& e : Entries())
      if (e.dpy == dpy) return ++e.errors, 0;
    return sPrevious ? sPrevious(dpy, ev) : 0;
  }
  static inline int (*sPrevious)(Display*, XErrorEvent*) = nullptr;
};

// GLX loads its vendor library and the driver when a connection first uses it, and unloads them
// with the last connection that did; what the driver had allocated is then lost for good, and the
// next editor loads them again. Kept for the life of the process, once a context exists.
void PinGLDriver()
{
  static bool pinned = false;
  if (pinned) return;
  pinned = true;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        const char* name = info->dlpi_name;
        if (name && (std::strstr(name, "libGLX_") || std::strstr(name, "_dri.so") || std::strstr(name, "libgallium")))
          if (void* h = dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(h);
        return 0;
      },
      nullptr);
}

// Xft.dpi from the server's resources, as a scale of 96 dpi; 1 when it is not set.
float ReadScreenScale(Display* dpy)
{
  const char* resources = XResourceManagerString(dpy);
  if (!resources) return 1.0f;
  XrmInitialize();
  XrmDatabase db = XrmGetStringDatabase(resources);
  if (!db) return 1.0f;
  float scale = 1.0f;
  char* type = nullptr;
  XrmValue value{};
  if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) == True && value.addr) {
    const double dpi = std::strtod(value.addr, nullptr);
    if (dpi >= 48.0 && dpi <= 960.0) scale = static_cast<float>(dpi / 96.0);
  }
  XrmDestroyDatabase(db);
  return scale;
}

IMouseMod Mods(unsigned state, bool left, bool right)
{
  return IMouseMod(left, right, (state & ShiftMask) != 0, (state & ControlMask) != 0, (state & Mod1Mask) != 0);
}

// The key as the text entry takes it: an editing key, or a printable character; false for others.
bool TranslateKey(XKeyEvent& ev, IKeyPress& key)
{
  char buf[16];
  KeySym sym = NoSymbol;
  XLookupString(&ev, buf, sizeof buf, &sym, nullptr);
  key.S = (ev.state & ShiftMask) != 0;
  key.C = (ev.state & ControlMask) != 0;
  key.A = (ev.state & Mod1Mask) != 0;
  switch (sym) {
    case XK_BackSpace: key.VK = kVK_BACK; return true;
    case XK_Delete: case XK_KP_Delete: key.VK = kVK_DELETE; return true;
    case XK_Return: case XK_KP_Enter: key.VK = kVK_RETURN; return true;
    case XK_Escape: key.VK = kVK_ESCAPE; return true;
    case XK_Left: case XK_KP_Left: key.VK = kVK_LEFT; return true;
    case XK_Right: case XK_KP_Right: key.VK = kVK_RIGHT; return true;
    case XK_Up: case XK_KP_Up: key.VK = kVK_UP; return true;
    case XK_Down: case XK_KP_Down: key.VK = kVK_DOWN; return true;
    case XK_Home: case XK_KP_Home: key.VK = kVK_HOME; return true;
    case XK_End: case XK_KP_End: key.VK = kVK_END; return true;
    case XK_Tab: case XK_ISO_Left_Tab: key.VK = kVK_TAB; return true;
    default: break;
  }
  // Latin-1 keysyms are their code points; others carry theirs in the low 24 bits.
  char32_t cp = 0;
  if ((sym >= 0x20 && sym <= 0x7e) || (sym >= 0xa0 && sym <= 0xff)) cp = static_cast<char32_t>(sym);
  else if ((sym & 0xff000000UL) == 0x01000000UL) cp = static_cast<char32_t>(sym & 0x00ffffffUL);
  if (cp < 0x20 || cp == 0x7f) return false;
  key.VK = kVK_NONE;
  key.codepoint = cp;
  return true;
}

class X11Surface final : public GLSurface {
public:
  X11Surface(IGraphicsWin& owner, Display* dpy) : mOwner(owner), mDpy(dpy) { ErrorHandler::Add(mDpy); }

  ~X11Surface() override
  {
    // No tick may reach a half-destroyed window.
    mTimer.reset();
    if (mCtx) {
      if (glXGetCurrentContext() == mCtx) glXMakeCurrent(mDpy, None, nullptr);
      glXDestroyContext(mDpy, mCtx);
    }
    if (mWin) XDestroyWindow(mDpy, mWin);
    if (mColormap) XFreeColormap(mDpy, mColormap);
    for (Cursor c : {mResizeCursor, mHandCursor, mIBeamCursor, mBlankCursor})
      if (c) XFreeCursor(mDpy, c);
    // The errors of a window already gone arrive before the handler goes.
    XSync(mDpy, False);
    ErrorHandler::Remove(mDpy);
    XCloseDisplay(mDpy);
  }

  bool Create(Window parent, int width, int height)
  {
    mW = width > 0 ? width : 1;
    mH = height > 0 ? height : 1;
    XWindowAttributes parentAttrs{};
    if (!XGetWindowAttributes(mDpy, parent, &parentAttrs) || ErrorHandler::Count(mDpy) != 0) return false;

    const int screen = XScreenNumberOfScreen(parentAttrs.screen);
    int single[] = {GLX_RGBA, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
    int dbl[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
    XVisualInfo* vi = glXChooseVisual(mDpy, screen, single);
    mDoubleBuffered = vi == nullptr;
    if (!vi) vi = glXChooseVisual(mDpy, screen, dbl);
    if (!vi) return false;

    mColormap = XCreateColormap(mDpy, RootWindow(mDpy, screen), vi->visual, AllocNone);
    XSetWindowAttributes attrs{};
    attrs.colormap = mColormap;
    // No background: the server never clears what the context drew before an Expose repaints it.
    attrs.background_pixmap = None;
    attrs.border_pixel = 0;
    attrs.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | EnterWindowMask |
                       LeaveWindowMask | ExposureMask | StructureNotifyMask;
    mWin = XCreateWindow(mDpy, parent, 0, 0, static_cast<unsigned>(mW), static_cast<unsigned>(mH), 0, vi->depth,
                         InputOutput, vi->visual, CWColormap | CWBackPixmap | CWBorderPixel | CWEventMask, &attrs);
    mCtx = glXCreateContext(mDpy, vi, nullptr, True);
    if (!mCtx) mCtx = glXCreateContext(mDpy, vi, nullptr, False);
    XFree(vi);
    XMapWindow(mDpy, mWin);
    if (!mCtx || ErrorHandler::Count(mDpy) != 0) return false;
    PinGLDriver();

    mScreenScale = ReadScreenScale(mDpy);
    mTimer = Timer::Create([this](Timer&) { Tick(); }, kRedrawIntervalMs);
    return true;
  }

  bool MakeCurrent() override
  {
    if (mGone) return false;
    if (glXGetCurrentContext() == mCtx && glXGetCurrentDrawable() == mWin) return true;
    return glXMakeCurrent(mDpy, mWin, mCtx) == True;
  }

  bool Resize(int width, int height) override
  {
    mW = width > 0 ? width : 1;
    mH = height > 0 ? height : 1;
    XResizeWindow(mDpy, mWin, static_cast<unsigned>(mW), static_cast<unsigned>(mH));
    // The context's buffers follow the window once the server has resized it.
    XSync(mDpy, False);
    mFullRepaint = true;
    return MakeCurrent();
  }

  void Present() override
  {
    if (!glad_glFlush) return;
    if (mDoubleBuffered) CopyBackToFront();
    glFlush();
    XFlush(mDpy);
  }

  bool ReadPixels(std::uint8_t* rgba) const override
  {
    // What is shown is what the kept buffer holds.
    if (!glad_glReadPixels || !const_cast<X11Surface*>(this)->MakeCurrent()) return false;
    glFinish();
    // Errors of earlier calls are not this read's.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glReadBuffer(mDoubleBuffered ? GL_BACK : GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(mW) * static_cast<std::size_t>(mH) * 4);
    glReadPixels(0, 0, mW, mH, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL's rows run bottom up.
    const std::size_t row = static_cast<std::size_t>(mW) * 4;
    for (int y = 0; y < mH; ++y)
      std::memcpy(rgba + static_cast<std::size_t>(y) * row, rows.data() + static_cast<std::size_t>(mH - 1 - y) * row, row);
    return glGetError() == GL_NO_ERROR;
  }

  int Width() const override { return mW; }
  int Height() const override { return mH; }
  IGraphicsNanoVG::GLGetProcFunc GetProcLoader() const override { return &GetProc; }
  void* NativeWindow() const override { return reinterpret_cast<void*>(mWin); }
  float ScreenScale() const override { return mScreenScale; }

  void SetCursor(ECursor cursor, bool hidden) override
  {
    Cursor c = None;  // the parent's: the default arrow
    if (hidden) c = BlankCursor();
    else if (cursor == ECursor::SIZENWSE) c = FontCursor(mResizeCursor, XC_bottom_right_corner);
    else if (cursor == ECursor::HAND) c = FontCursor(mHandCursor, XC_hand2);
    else if (cursor == ECursor::IBEAM) c = FontCursor(mIBeamCursor, XC_xterm);
    if (c) XDefineCursor(mDpy, mWin, c);
    else XUndefineCursor(mDpy, mWin);
    XFlush(mDpy);
  }

private:
  // The back buffer keeps the whole editor; the front shows it. State that the copy needs is
  // set here and reset by the drawing layer at the start of every frame.
  void CopyBackToFront()
  {
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glReadBuffer(GL_BACK);
    glDrawBuffer(GL_FRONT);
    glWindowPos2i(0, 0);
    glCopyPixels(0, 0, mW, mH, GL_COLOR);
    glDrawBuffer(GL_BACK);
  }

  Cursor FontCursor(Cursor& slot, unsigned shape)
  {
    if (!slot) slot = XCreateFontCursor(mDpy, shape);
    return slot;
  }

  Cursor BlankCursor()
  {
    if (!mBlankCursor) {
      const char bits[1] = {0};
      Pixmap blank = XCreateBitmapFromData(mDpy, mWin, bits, 1, 1);
      XColor black{};
      mBlankCursor = XCreatePixmapCursor(mDpy, blank, blank, &black, &black, 0, 0);
      XFreePixmap(mDpy, blank);
    }
    return mBlankCursor;
  }

  void Tick()
  {
    std::weak_ptr<bool> alive = mAlive;
    while (XPending(mDpy)) {
      XEvent ev;
      XNextEvent(mDpy, &ev);
      Dispatch(ev);
      // An input call may have closed the editor, and this window with it.
      if (alive.expired()) return;
    }
    if (mFullRepaint) {
      mFullRepaint = false;
      mOwner.SetAllControlsDirty();
      mOwner.DrawAll();
    }
    mOwner.OnRedrawTick();
  }

  void Dispatch(XEvent& ev)
  {
    switch (ev.type) {
      case ButtonPress: {
        const XButtonEvent& b = ev.xbutton;
        const float x = static_cast<float>(b.x), y = static_cast<float>(b.y);
        if (b.button == Button4 || b.button == Button5) {
          mOwner.OnMouseWheel(x, y, Mods(b.state, false, false), b.button == Button4 ? 1.0f : -1.0f);
          return;
        }
        if (b.button != Button1 && b.button != Button3) return;
        // Typing reaches the text entry only while this window has the focus.
        XSetInputFocus(mDpy, mWin, RevertToParent, CurrentTime);
        const IMouseMod mod = Mods(b.state, b.button == Button1, b.button == Button3);
        if (b.button == Button1) {
          const bool dbl = mHaveLastPress && b.time - mLastPressTime <= kDblClickMs &&
                           std::abs(b.x - mLastPressX) <= kDblClickPixels && std::abs(b.y - mLastPressY) <= kDblClickPixels;
          // A third press starts a new pair.
          mHaveLastPress = !dbl;
          mLastPressTime = b.time;
          mLastPressX = b.x;
          mLastPressY = b.y;
          if (dbl) {
            mOwner.OnMouseDblClick(x, y, mod);
            return;
          }
        }
        mOwner.OnMouseDown(x, y, mod);
        return;
      }
      case ButtonRelease: {
        const XButtonEvent& b = ev.xbutton;
        if (b.button != Button1 && b.button != Button3) return;
        mOwner.OnMouseUp(static_cast<float>(b.x), static_cast<float>(b.y), Mods(b.state, b.button == Button1, b.button == Button3));
        return;
      }
      case MotionNotify: {
        const XMotionEvent& m = ev.xmotion;
        mOwner.OnMouseMove(static_cast<float>(m.x), static_cast<float>(m.y),
                           Mods(m.state, (m.state & Button1Mask) != 0, (m.state & Button3Mask) != 0));
        return;
      }
      case LeaveNotify: {
        const XCrossingEvent& c = ev.xcrossing;
        // Leaving during a drag, or for a grab, is not the pointer leaving the editor.
        if (c.mode == NotifyNormal && !(c.state & (Button1Mask | Button3Mask))) mOwner.OnMouseOut();
        return;
      }
      case KeyPress: {
        IKeyPress key;
        if (TranslateKey(ev.xkey, key)) mOwner.OnKeyDown(key);
        return;
      }
      case Expose:
        mFullRepaint = true;
        return;
      case DestroyNotify:
        // The host destroyed its window, and this child with it: nothing more is drawn.
        if (ev.xdestroywindow.window == mWin) mGone = true;
        return;
      case ConfigureNotify:
        // The toolkit decides the size; a different one (another client's) is repainted whole.
        if (ev.xconfigure.width != mW || ev.xconfigure.height != mH) mFullRepaint = true;
        return;
      default:
        return;
    }
  }

  IGraphicsWin& mOwner;
  Display* mDpy;
  Window mWin = 0;
  Colormap mColormap = 0;
  GLXContext mCtx = nullptr;
  bool mDoubleBuffered = false;
  bool mGone = false;
  int mW = 1, mH = 1;
  float mScreenScale = 1.0f;
  bool mFullRepaint = true;
  std::unique_ptr<Timer> mTimer;
  // Expires with the surface, which an input call may destroy.
  std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
  Cursor mResizeCursor = 0, mHandCursor = 0, mIBeamCursor = 0, mBlankCursor = 0;
  bool mHaveLastPress = false;
  Time mLastPressTime = 0;
  int mLastPressX = 0, mLastPressY = 0;
};

}  // namespace

std::unique_ptr<GLSurface> CreateWindowSurface(IGraphicsWin& owner, void* parent, int width, int height)
{
  if (!parent) return nullptr;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return nullptr;
  auto surface = std::make_unique<X11Surface>(owner, dpy);
  if (!surface->Create(static_cast<Window>(reinterpret_cast<std::uintptr_t>(parent)), width, height)) return nullptr;
  return surface;
}

}  // namespace iplug::igraphics
