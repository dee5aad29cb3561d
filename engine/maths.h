// The transcendental functions that fill the synthesiser's tables, computed
// here instead of by the platform's maths library, so that every build (Linux,
// Windows, 32-bit, the web) fills them with the same values.
//
// Each function evaluates its result with about 100 significant bits and
// rounds once, so it returns the double nearest the exact value (sinh: the
// double that the classic formula over a correctly rounded expm1 gives). On
// every argument the tables use these are the values glibc returns; a test
// checks that argument by argument.
//
// Plain double arithmetic only: no fused multiply-add (the build forbids
// contraction), no long double, no platform code.
#pragma once

namespace kel::maths {

// |x| < 1.6e6 (about 2^20 quarter turns); other arguments give NaN.
double sin(double x);
double cos(double x);

// x > 0 and finite, y finite; otherwise NaN. Results beyond the double range
// give +inf or 0.
double pow(double x, double y);

// e^x - 1 for finite x (below about -38 it is -1; beyond about 709.78, +inf).
double expm1(double x);

// Hyperbolic sine for finite x.
double sinh(double x);

}  // namespace kel::maths
