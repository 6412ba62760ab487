/*
 * Runs a single-line text edit on stb_textedit, adapting it to a std::string plus a width
 * callback. EditString is the string object stb sees, and the macros map stb's hooks onto it. The
 * helpers those hooks call are defined between the header's declaration include and its
 * implementation include. TextEntryEditor keeps the string and stb's state behind a pointer;
 * callers Reset it, send keys, characters and clicks, and read back the text, caret and selection.
 */
#include "platform/igraphics/IGraphicsTextEntry.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace iplug::igraphics {
namespace {

struct EditString {
  std::string text;
  // Gives a string's width in editor units. LayoutRowImpl and CharWidth derive every row and
  // character width from it.
  std::function<float(const std::string&)> width;
};

// Keys above every character code, so a key never reads as text; Shift is a bit of its own.
enum : int {
  kKeyBase = 0x10000000,
  kKeyShift = 0x20000000,
};

}  // namespace
}  // namespace iplug::igraphics

#define STB_TEXTEDIT_CHARTYPE char
#define STB_TEXTEDIT_POSITIONTYPE int
#define STB_TEXTEDIT_UNDOSTATECOUNT 32
#define STB_TEXTEDIT_UNDOCHARCOUNT 256
#define STB_TEXTEDIT_STRING iplug::igraphics::EditString
#define STB_TEXTEDIT_STRINGLEN(obj) (static_cast<int>((obj)->text.size()))
#define STB_TEXTEDIT_LAYOUTROW(r, obj, n) iplug::igraphics::LayoutRowImpl(r, obj, n)
#define STB_TEXTEDIT_GETWIDTH(obj, n, i) iplug::igraphics::CharWidth(obj, n, i)
// Only printable ASCII becomes text. Key codes, all at or above kKeyBase, map to -1, so stb never
// inserts them.
#define STB_TEXTEDIT_KEYTOTEXT(k) (((k) >= 32 && (k) < 127) ? (k) : -1)
#define STB_TEXTEDIT_GETCHAR(obj, i) ((obj)->text[static_cast<std::size_t>(i)])
#define STB_TEXTEDIT_NEWLINE '\n'
#define STB_TEXTEDIT_DELETECHARS(obj, i, n) ((obj)->text.erase(static_cast<std::size_t>(i), static_cast<std::size_t>(n)))
// InsertChars always reports success, so stb always records the insertion.
#define STB_TEXTEDIT_INSERTCHARS(obj, i, c, n) iplug::igraphics::InsertChars(obj, i, c, n)
#define STB_TEXTEDIT_K_SHIFT iplug::igraphics::kKeyShift
#define STB_TEXTEDIT_K_LEFT (iplug::igraphics::kKeyBase + 1)
#define STB_TEXTEDIT_K_RIGHT (iplug::igraphics::kKeyBase + 2)
#define STB_TEXTEDIT_K_UP (iplug::igraphics::kKeyBase + 3)
#define STB_TEXTEDIT_K_DOWN (iplug::igraphics::kKeyBase + 4)
#define STB_TEXTEDIT_K_PGUP (iplug::igraphics::kKeyBase + 5)
#define STB_TEXTEDIT_K_PGDOWN (iplug::igraphics::kKeyBase + 6)
#define STB_TEXTEDIT_K_LINESTART (iplug::igraphics::kKeyBase + 7)
#define STB_TEXTEDIT_K_LINEEND (iplug::igraphics::kKeyBase + 8)
#define STB_TEXTEDIT_K_TEXTSTART (iplug::igraphics::kKeyBase + 9)
#define STB_TEXTEDIT_K_TEXTEND (iplug::igraphics::kKeyBase + 10)
#define STB_TEXTEDIT_K_DELETE (iplug::igraphics::kKeyBase + 11)
#define STB_TEXTEDIT_K_BACKSPACE (iplug::igraphics::kKeyBase + 12)
#define STB_TEXTEDIT_K_UNDO (iplug::igraphics::kKeyBase + 13)
#define STB_TEXTEDIT_K_REDO (iplug::igraphics::kKeyBase + 14)

#include <stb_textedit.h>

namespace iplug::igraphics {
namespace {

// One row holding the whole string: the entry is a single line.
void LayoutRowImpl(StbTexteditRow* row, EditString* str, int start)
{
  const std::string rest = str->text.substr(static_cast<std::size_t>(start));
  row->x0 = 0.0f;
  row->x1 = str->width(rest);
  // The row spans y from 0 to 1, so the y of 0.5 that Click passes always falls inside this one
  // row.
  row->baseline_y_delta = 1.0f;
  row->ymin = 0.0f;
  row->ymax = 1.0f;
  row->num_chars = static_cast<int>(rest.size());
}

// The advance of character i of the row that starts at lineStart, as the prefix widths give it
// (so kerning between neighbours is counted).
float CharWidth(EditString* str, int lineStart, int i)
{
  const std::size_t from = static_cast<std::size_t>(lineStart);
  const std::size_t at = static_cast<std::size_t>(lineStart + i);
  // The width of character i is the prefix width through i minus the prefix width before it. For
  // "AV", character 1 is width("AV") - width("A"), which includes any kerning. Each call measures
  // two prefixes, so the cost grows with the position.
  return str->width(str->text.substr(from, at + 1 - from)) - str->width(str->text.substr(from, at - from));
}

int InsertChars(EditString* str, int pos, const char* chars, int n)
{
  str->text.insert(static_cast<std::size_t>(pos), chars, static_cast<std::size_t>(n));
  // A nonzero return tells stb that the insertion happened.
  return 1;
}

}  // namespace
}  // namespace iplug::igraphics

// Defined here, after LayoutRowImpl, CharWidth and InsertChars, because the implementation expands
// the macros that call them.
#define STB_TEXTEDIT_memmove std::memmove
#define STB_TEXTEDIT_IMPLEMENTATION
#include <stb_textedit.h>

namespace iplug::igraphics {

struct TextEntryEditor::State {
  EditString str;
  STB_TexteditState edit{};
};

TextEntryEditor::TextEntryEditor(std::function<float(const std::string&)> width) : mState(std::make_unique<State>())
{
  mState->str.width = std::move(width);
  Reset("");
}

TextEntryEditor::~TextEntryEditor() = default;

void TextEntryEditor::Reset(const std::string& str)
{
  mState->str.text = str;
  // The second argument selects single-line mode.
  stb_textedit_initialize_state(&mState->edit, 1);
  // A reset selects the whole string, so the first typed character replaces it.
  SelectAll();
}

const std::string& TextEntryEditor::Text() const { return mState->str.text; }

void TextEntryEditor::PressKey(Key key, bool shift)
{
  int k = 0;
  switch (key) {
    case Key::Left: k = STB_TEXTEDIT_K_LEFT; break;
    case Key::Right: k = STB_TEXTEDIT_K_RIGHT; break;
    case Key::Home: k = STB_TEXTEDIT_K_LINESTART; break;
    case Key::End: k = STB_TEXTEDIT_K_LINEEND; break;
    case Key::Backspace: k = STB_TEXTEDIT_K_BACKSPACE; break;
    case Key::Delete: k = STB_TEXTEDIT_K_DELETE; break;
  }
  // With the shift bit set, stb extends the selection instead of collapsing it.
  if (shift) k |= STB_TEXTEDIT_K_SHIFT;
  stb_textedit_key(&mState->str, &mState->edit, k);
}

void TextEntryEditor::Type(char c)
{
  // char may be signed, so bytes of 128 and above are negative and are rejected by the first test.
  if (c < 32 || c >= 127) return;
  stb_textedit_key(&mState->str, &mState->edit, c);
}

void TextEntryEditor::SelectAll()
{
  const int n = static_cast<int>(mState->str.text.size());
  mState->edit.select_start = 0;
  mState->edit.select_end = n;
  // The caret goes to the end of the selection.
  mState->edit.cursor = n;
}

void TextEntryEditor::Click(float x) { stb_textedit_click(&mState->str, &mState->edit, x, 0.5f); }

int TextEntryEditor::Cursor() const { return mState->edit.cursor; }

// stb keeps the selection's fixed end and moving end in either order; min and max put them in
// order. Equal values mean nothing is selected.
int TextEntryEditor::SelectionStart() const { return std::min(mState->edit.select_start, mState->edit.select_end); }

int TextEntryEditor::SelectionEnd() const { return std::max(mState->edit.select_start, mState->edit.select_end); }

}  // namespace iplug::igraphics
