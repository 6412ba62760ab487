/*
 * Carries parameter values between the host, the store and the editor. Host and editor changes are
 * stored in the slot's IParam and announced through OnParamChange. Values for the editor go
 * through one atomic per slot, which any thread may overwrite and the timer drains. NaN marks a
 * slot with nothing waiting.
 */
#include "platform/iplug/IPlugAPIBase.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace iplug {

namespace {
constexpr double kNothingWaiting = std::numeric_limits<double>::quiet_NaN();
}  // namespace

IPlugAPIBase::IPlugAPIBase(const Config& config)
    : IPluginBase(config),
      mEditorValues(std::make_unique<std::atomic<double>[]>(static_cast<std::size_t>(std::max(config.nParams, 0))))
{
  // Slots start empty before the timer exists, so its first tick finds nothing to deliver.
  for (int i = 0; i < NParams(); ++i) mEditorValues[static_cast<std::size_t>(i)].store(kNothingWaiting);
  mTimer = Timer::Create([this](Timer&) { DeliverEditorValues(); }, kTimerIntervalMs);
}

IPlugAPIBase::~IPlugAPIBase()
{
  // First, so no callback can reach a half-destroyed plug-in; then a still-open editor.
  mTimer.reset();
  CloseWindow();
}

void IPlugAPIBase::SendParameterValueFromAPI(int paramIdx, double value, bool normalized) QV_NONBLOCKING
{
  if (paramIdx < 0 || paramIdx >= NParams()) return;
  const double n = normalized ? std::clamp(value, 0.0, 1.0) : GetParam(paramIdx)->ToNormalized(value);
  mEditorValues[static_cast<std::size_t>(paramIdx)].store(n, std::memory_order_relaxed);
}

void IPlugAPIBase::SetParameterValueFromHost(int paramIdx, double normalizedValue)
{
  if (paramIdx < 0 || paramIdx >= NParams()) return;
  IParam* param = GetParam(paramIdx);
  param->SetNormalized(normalizedValue);
  // Hands on the stored, constrained value rather than the host's raw one.
  SendParameterValueFromAPI(paramIdx, param->Value(), false);
  OnParamChange(paramIdx, kHost);
}

void IPlugAPIBase::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  if (paramIdx < 0 || paramIdx >= NParams()) return;
  GetParam(paramIdx)->SetNormalized(normalizedValue);
  OnParamChange(paramIdx, kUI);
}

void IPlugAPIBase::DeliverEditorValues()
{
  const bool open = EditorIsOpen();
  for (int i = 0; i < NParams(); ++i) {
    // Slots are emptied even with no editor open, so an old value never shows once an editor
    // opens.
    const double n = mEditorValues[static_cast<std::size_t>(i)].exchange(kNothingWaiting, std::memory_order_relaxed);
    if (open && !std::isnan(n)) OnEditorValue(i, n);
  }
}

}  // namespace iplug
