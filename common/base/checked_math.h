// The process's policy for failures of floating-point math: a failing call
// (domain error, pole, overflow, a NaN or infinite result) answers 0, and no
// message is shown and no error state is kept. Linux offers no process-wide
// hook through which the math library could be told this, so the code that
// needs the policy calls these checked helpers instead of the raw functions.
// Stateless; safe from any thread.
#pragma once

namespace qv {

// The policy itself: a result that is NaN or infinite becomes 0; a finite
// result (including a result that underflowed to 0 or a subnormal) is kept.
double MathErrorHandler(double result);

namespace CheckedMath {

double Log(double x);    // natural logarithm; 0 for x <= 0
double Log10(double x);  // 0 for x <= 0
double Sqrt(double x);   // 0 for x < 0
double Pow(double base, double exponent);
double Exp(double x);
double Div(double numerator, double denominator);  // 0 for a zero denominator
double Mul(double a, double b);

}  // namespace CheckedMath
}  // namespace qv
