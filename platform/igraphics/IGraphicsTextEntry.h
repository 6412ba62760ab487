#pragma once

// The context's one-line text entry: the string being edited, its caret and selection, kept by
// stb_textedit. The context owns one and draws it; the platform only delivers keys and clicks.

#include <functional>
#include <memory>
#include <string>

namespace iplug::igraphics {

class TextEntryEditor {
public:
  // width(str): the width of str in editor units, in the entry's text style.
  explicit TextEntryEditor(std::function<float(const std::string&)> width);
  ~TextEntryEditor();
  TextEntryEditor(const TextEntryEditor&) = delete;
  TextEntryEditor& operator=(const TextEntryEditor&) = delete;

  // Starts over with str, all of it selected.
  void Reset(const std::string& str);
  const std::string& Text() const;

  enum class Key { Left, Right, Home, End, Backspace, Delete };
  void PressKey(Key key, bool shift);
  // A printable character, replacing the selection.
  void Type(char c);
  void SelectAll();
  // A click x editor units from the text's left edge: caret there, nothing selected.
  void Click(float x);

  int Cursor() const;
  // The selection as [start, end), start <= end; empty when nothing is selected.
  int SelectionStart() const;
  int SelectionEnd() const;

private:
  struct State;
  std::unique_ptr<State> mState;
};

}  // namespace iplug::igraphics
