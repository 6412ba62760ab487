#pragma once

#include <atomic>
#include <memory>

#include "dsp/realtime.h"
#include "platform/iplug/IPlugPluginBase.h"
#include "platform/iplug/IPlugTimer.h"

namespace iplug {

// The API-independent part of a plug-in binding: host parameter changes into the parameter store
// and the change notification, and values from the processing side to an open editor.
class IPlugAPIBase : public IPluginBase {
public:
  static constexpr std::uint32_t kTimerIntervalMs = 20;

  explicit IPlugAPIBase(const Config& config);
  ~IPlugAPIBase() override;

  // Hands a value of slot paramIdx to the controls bound to it (a real value, or a normalised one
  // with normalized set). Any thread, the audio thread included: it only stores one atomic value
  // per slot, the latest value wins, and the 20 ms timer passes it on to an open editor. With no
  // editor open it has no effect. The slot's stored value does not change.
  void SendParameterValueFromAPI(int paramIdx, double value, bool normalized) QV_NONBLOCKING;

  // A host change of slot paramIdx to a normalised value: the real value, constrained, is stored,
  // handed to the editor, and then the change notification runs (source kHost).
  void SetParameterValueFromHost(int paramIdx, double normalizedValue);

  // An editor change (UI thread): the real value, constrained, is stored and the change
  // notification runs at once (source kUI).
  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;

  // What the 20 ms timer does: empties the hand-off slots into an open editor. On the thread
  // that made the plug-in; also called when a host wants the editor up to date at once.
  void DeliverEditorValues();

  Timer& GetTimer() { return *mTimer; }

protected:
  // Stops the 20 ms timer for good, waiting while its thread runs it; the destructor then has none
  // to stop.
  void StopTimer() { mTimer.reset(); }

private:
  // One per slot; NaN when nothing is waiting.
  std::unique_ptr<std::atomic<double>[]> mEditorValues;
  std::unique_ptr<Timer> mTimer;
};

}  // namespace iplug
