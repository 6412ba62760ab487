#pragma once

namespace iplug {

// The binding's parameter side, seen from the AAX host. For now it carries nothing: host
// parameters, chunks and the effect description attach here.
class AAX_CIPlugParameters {
public:
  AAX_CIPlugParameters() = default;
  virtual ~AAX_CIPlugParameters() = default;
  AAX_CIPlugParameters(const AAX_CIPlugParameters&) = delete;
  AAX_CIPlugParameters& operator=(const AAX_CIPlugParameters&) = delete;
};

}  // namespace iplug
