#pragma once
// Checked conversions for numbers read from files: a value that is not finite or does not fit the
// type it is going into is refused instead of converted (a float cast to int out of range is
// undefined behaviour, a double beyond the float range becomes infinite).
#include <cfloat>
#include <cmath>
#include <limits>

namespace qe {

// True and out set when v is finite and lies in [lo, hi] once truncated towards zero.
inline bool toIntChecked(double v, int lo, int hi, int& out) {
    if (!std::isfinite(v)) return false;
    double t = std::trunc(v);
    if (t < double(lo) || t > double(hi)) return false;
    out = static_cast<int>(t);
    return true;
}

inline bool toIntChecked(double v, int& out) {
    return toIntChecked(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), out);
}

// True when v is finite and fits a float without becoming infinite.
inline bool fitsFloat(double v) { return std::isfinite(v) && std::fabs(v) <= double(FLT_MAX); }

}  // namespace qe
