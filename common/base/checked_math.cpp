#include "common/base/checked_math.h"

#include <cmath>

namespace qv {

double MathErrorHandler(double result) { return std::isfinite(result) ? result : 0.0; }

namespace CheckedMath {

double Log(double x) { return x > 0 ? MathErrorHandler(std::log(x)) : 0.0; }
double Log10(double x) { return x > 0 ? MathErrorHandler(std::log10(x)) : 0.0; }
double Sqrt(double x) { return x >= 0 ? MathErrorHandler(std::sqrt(x)) : 0.0; }
double Pow(double base, double exponent) { return MathErrorHandler(std::pow(base, exponent)); }
double Exp(double x) { return MathErrorHandler(std::exp(x)); }
double Div(double numerator, double denominator) {
  return denominator == 0 ? 0.0 : MathErrorHandler(numerator / denominator);
}
double Mul(double a, double b) { return MathErrorHandler(a * b); }

}  // namespace CheckedMath
}  // namespace qv
