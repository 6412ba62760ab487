#pragma once

#include <cstdint>

#include "platform/iplug/IPlugConstants.h"

namespace iplug {

class IParam;

// What the editor and the framework's parameter store see of the plug-in: the change
// notification, the editor's size, and the editor side of the processor-to-editor hand-off.
class IEditorDelegate {
public:
  IEditorDelegate() = default;
  virtual ~IEditorDelegate() = default;
  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;

  // Called after the framework has stored a new value of slot paramIdx (from the host, the editor
  // or a state restore). Hands the index alone to ApplyParamChange.
  virtual void OnParamChange(int paramIdx, EParamSource source, int sampleOffset = -1);
  // The plug-in's handler of a stored change. Never called on the audio thread.
  virtual void ApplyParamChange(int paramIdx);

  // Editor thread: a value handed over from the processing or the host for the controls bound to
  // paramIdx, normalised to 0..1. The stored parameter value is not touched.
  virtual void OnEditorValue(int paramIdx, double normalizedValue);
  virtual bool EditorIsOpen() const { return false; }

  // The parameter store as the editor sees it (UI thread); none here.
  virtual int NParamsForUI() const { return 0; }
  virtual IParam* GetParamForUI(int) const { return nullptr; }

  // A change the user made in the editor, on the UI thread. The framework stores it and runs the
  // change notification at once (source kUI); a binding also tells the host, between the begin
  // and the end of the gesture.
  virtual void BeginInformHostOfParamChangeFromUI(int) {}
  virtual void SendParameterValueFromUI(int, double) {}
  virtual void EndInformHostOfParamChangeFromUI(int) {}
  // A press on a control bound to paramIdx, offered to the host first with the modifier keys
  // (Shift 1, Ctrl 2, Alt 4). True when the host took it, and the editor then does nothing more.
  virtual bool EditorParamMouseDownToHost(int, std::uint32_t) { return false; }
  // The editor changed its own window size (in pixels): the host's window follows.
  virtual void EditorResizeFromUI(int, int) {}

  // Editor size in pixels at scale 1, and the limits a resize is held to.
  int GetEditorWidth() const { return mEditorWidth; }
  int GetEditorHeight() const { return mEditorHeight; }
  void SetEditorSize(int width, int height);
  // Keeps the smaller of each pair as the minimum and the larger as the maximum.
  void SetEditorSizeLimits(int widthA, int widthB, int heightA, int heightB);
  int GetMinWidth() const { return mMinWidth; }
  int GetMaxWidth() const { return mMaxWidth; }
  int GetMinHeight() const { return mMinHeight; }
  int GetMaxHeight() const { return mMaxHeight; }

private:
  int mEditorWidth = 0;
  int mEditorHeight = 0;
  int mMinWidth = 0;
  int mMaxWidth = 0;
  int mMinHeight = 0;
  int mMaxHeight = 0;
};

}  // namespace iplug
