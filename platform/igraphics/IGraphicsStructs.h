#pragma once

// Small value types of the GUI toolkit: rectangles in editor units, colours, text styles,
// blending, mouse and key state.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace iplug::igraphics {

// A rectangle; left and top inside, right and bottom outside.
struct IRECT {
  float L = 0.0f, T = 0.0f, R = 0.0f, B = 0.0f;

  IRECT() = default;
  IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}

  float W() const { return R - L; }
  float H() const { return B - T; }
  float MW() const { return 0.5f * (L + R); }
  float MH() const { return 0.5f * (T + B); }
  bool Empty() const { return !(R > L && B > T); }
  bool Contains(float x, float y) const { return x >= L && x < R && y >= T && y < B; }
  bool Intersects(const IRECT& o) const { return L < o.R && o.L < R && T < o.B && o.T < B; }
  IRECT Union(const IRECT& o) const
  {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {std::min(L, o.L), std::min(T, o.T), std::max(R, o.R), std::max(B, o.B)};
  }
  IRECT Intersect(const IRECT& o) const
  {
    IRECT r{std::max(L, o.L), std::max(T, o.T), std::min(R, o.R), std::min(B, o.B)};
    return r.Empty() ? IRECT() : r;
  }
  // A rectangle of w by h centred on this one.
  IRECT Centred(float w, float h) const { return {MW() - 0.5f * w, MH() - 0.5f * h, MW() + 0.5f * w, MH() + 0.5f * h}; }
  IRECT Scaled(float s) const { return {L * s, T * s, R * s, B * s}; }
  bool operator==(const IRECT& o) const { return L == o.L && T == o.T && R == o.R && B == o.B; }
};

// Alpha, red, green, blue, each 0 to 255.
struct IColor {
  int A = 255, R = 0, G = 0, B = 0;

  IColor() = default;
  IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
  bool operator==(const IColor& o) const { return A == o.A && R == o.R && G == o.G && B == o.B; }
};

inline const IColor COLOR_BLACK(255, 0, 0, 0);
inline const IColor COLOR_WHITE(255, 255, 255, 255);
inline const IColor COLOR_TRANSPARENT(0, 0, 0, 0);

enum class EAlign { Near, Center, Far };
enum class EVAlign { Top, Middle, Bottom };

struct IText {
  float mSize = 14.0f;
  IColor mFGColor = COLOR_BLACK;
  char mFont[64] = "Roboto-Regular";
  EAlign mAlign = EAlign::Center;
  EVAlign mVAlign = EVAlign::Middle;
  float mAngle = 0.0f;
  IColor mTEBGColor = COLOR_WHITE;  // text entry background
  IColor mTEFGColor = COLOR_BLACK;  // text entry text
};

// The toolkit's default text style: "Roboto-Regular" 14, black, centred both ways, angle 0, text
// entry white with black text.
inline const IText DEFAULT_TEXT{};

enum class EBlend { Default, Clobber, Add, Multiply };

struct IBlend {
  EBlend mMethod = EBlend::Default;
  float mWeight = 1.0f;
};

enum class EDirection { Vertical, Horizontal };

// What dragging the corner handle changes: the draw scale, or the editor's size.
enum class EUIResizerMode { Scale, Size };

enum class ECursor { ARROW, SIZENWSE, HAND, IBEAM };

// Buttons and modifier keys held during a mouse event: left, right, Shift, Ctrl, Alt.
struct IMouseMod {
  bool L = false, R = false, S = false, C = false, A = false;

  IMouseMod() = default;
  IMouseMod(bool l, bool r = false, bool s = false, bool c = false, bool a = false) : L(l), R(r), S(s), C(c), A(a) {}
  // The modifier keys as a bit mask for the host: Shift 1, Ctrl 2, Alt 4.
  std::uint32_t KeyMask() const { return (S ? 1u : 0u) | (C ? 2u : 0u) | (A ? 4u : 0u); }
};

// Keys the text entry understands; printable characters arrive as their code point.
enum EVirtualKey : int {
  kVK_NONE = 0,
  kVK_BACK = 0x08,
  kVK_TAB = 0x09,
  kVK_RETURN = 0x0D,
  kVK_ESCAPE = 0x1B,
  kVK_END = 0x23,
  kVK_HOME = 0x24,
  kVK_LEFT = 0x25,
  kVK_UP = 0x26,
  kVK_RIGHT = 0x27,
  kVK_DOWN = 0x28,
  kVK_DELETE = 0x2E,
};

struct IKeyPress {
  int VK = kVK_NONE;        // one of EVirtualKey, or kVK_NONE for a character
  char32_t codepoint = 0;   // the character typed, 0 for a bare key
  bool S = false, C = false, A = false;
};

}  // namespace iplug::igraphics
