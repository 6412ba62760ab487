#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "dsp/envFollower.h"
#include "dsp/realtime.h"

// Soft-knee gain computer on a peak envelope. Levels and thresholds in dB.
// The knee fields follow thresholdDb and kneeFraction through the setters; slope follows hardLimit
// and ratio at setHardLimit and computeGainReduction only (setRatio alone leaves it).
class compressor : public envFollower {
public:
    compressor();
    ~compressor() = default;

    // Returns x times the gain of the stored slope.
    double process(double x) QV_NONBLOCKING override
    {
        const double gr = gainComputer(slope, levelDb(step(x)));
        gainReductionDb = gr;
        return x * std::exp(gr * 0.1151292546497);
    }

    // x is the detector sample, not yet rectified. Returns the gain reduction in dB (<= 0).
    double computeGainReduction(double x) QV_NONBLOCKING
    {
        slope = hardLimit != 0 ? 1.0 : 1.0 - 1.0 / ratio;
        const double gr = gainComputer(slope, levelDb(step(x)));
        gainReductionDb = gr;
        return gr;
    }

    void setRatio(double r) QV_NONBLOCKING
    {
        if (r != ratio) ratio = r;
    }
    void setThresholdDb(double t) QV_NONBLOCKING
    {
        if (t != thresholdDb) {
            thresholdDb = t;
            updateKnee();
        }
    }
    void setKneeFraction(double f) QV_NONBLOCKING
    {
        if (f != kneeFraction) {
            kneeFraction = f;
            updateKnee();
        }
    }
    void setHardLimit(std::int32_t flag) QV_NONBLOCKING
    {
        hardLimit = flag;
        slope = flag != 0 ? 1.0 : 1.0 - 1.0 / ratio;
    }

    // 20 log10 |e|; 0 gives -inf.
    static double levelDb(double e) QV_NONBLOCKING { return std::log(std::fabs(e)) * 8.685889638065037; }

    // Gain reduction in dB for the level l and slope s. Changes no field.
    double gainComputer(double s, double l) const QV_NONBLOCKING
    {
        if (kneeWidthDb > 0.0 && kneeLowDb < l && l < kneeHighDb) {
            const double k = (l - kneeLowDb) / kneeWidthDb * 0.5 * s;
            return (kneeLowDb - l) * k;
        }
        // Silence (level -inf) gives no reduction whatever the slope's sign; NaN fails g < 0.
        const double g = (thresholdDb - l) * s;
        if (g < 0.0 && l != -std::numeric_limits<double>::infinity()) return g;
        return 0.0;
    }

    double gainReductionDb;
    double kneeFraction;  // knee width / |thresholdDb|
    double ratio;         // n:1
    double thresholdDb;
    double kneeWidthDb;
    double kneeLowDb;
    double kneeHighDb;
    double slope;
    std::int32_t hardLimit;

private:
    void updateKnee() QV_NONBLOCKING
    {
        kneeWidthDb = -thresholdDb * kneeFraction;
        kneeLowDb = thresholdDb - kneeWidthDb * 0.5;
        kneeHighDb = thresholdDb + kneeWidthDb * 0.5;
    }
};
