// Exponential, logarithm, power, sine and cosine from additions, multiplications and exact
// scalings only, so that the art comes out bit for bit the same on every x86-64 machine (the C
// library picks CPU-specific variants of its own at run time).
#pragma once
#include <cmath>

// ---- Deterministic maths ----
constexpr float kPi = 3.14159265358979f;  // pi in single precision, for the float canvases

// e^x; |relative error| < 1e-15 over the range the art uses.
inline double dexp(double x)
{
    if (x < -700.0)
        return 0.0;
    constexpr double kLn2 = 0.6931471805599453;
    double k = std::nearbyint(x / kLn2);
    double r = x - k * kLn2;  // |r| <= ln 2 / 2
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 16; ++n) {
        term *= r / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

// Natural logarithm of x > 0 (0 for x <= 0, which the art never asks for).
inline double dlog(double x)
{
    if (x <= 0.0)
        return 0.0;
    int e;
    double m = std::frexp(x, &e);  // x = m * 2^e, 0.5 <= m < 1
    if (m < 0.7071067811865476) {
        m *= 2.0;
        --e;
    }
    double z = (m - 1.0) / (m + 1.0), z2 = z * z;  // log m = 2 atanh z, |z| < 0.172
    double term = z, sum = 0.0;
    for (int n = 0; n < 14; ++n) {
        sum += term / (2 * n + 1);
        term *= z2;
    }
    return 2.0 * sum + e * 0.6931471805599453;
}

// x^y for x >= 0.
inline double dpow(double x, double y) { return x <= 0.0 ? 0.0 : dexp(y * dlog(x)); }

// Sine and cosine after reduction to a quarter turn around 0.
inline void dsincos(double x, double& s, double& c)
{
    constexpr double kHalfPi = 1.5707963267948966;
    double k = std::nearbyint(x / kHalfPi);
    double r = x - k * kHalfPi;  // |r| <= pi / 4 for the arguments the art uses
    double r2 = r * r;
    double sn = r, cs = 1.0, ts = r, tc = 1.0;
    for (int n = 1; n <= 10; ++n) {
        ts *= -r2 / ((2 * n) * (2 * n + 1));
        tc *= -r2 / ((2 * n - 1) * (2 * n));
        sn += ts;
        cs += tc;
    }
    switch (static_cast<long long>(k) & 3) {
    case 0:
        s = sn;
        c = cs;
        break;
    case 1:
        s = cs;
        c = -sn;
        break;
    case 2:
        s = -sn;
        c = -cs;
        break;
    default:
        s = -cs;
        c = sn;
        break;
    }
}

inline double dsin(double x)
{
    double s, c;
    dsincos(x, s, c);
    return s;
}

inline double dcos(double x)
{
    double s, c;
    dsincos(x, s, c);
    return c;
}

// sqrt(x^2 + y^2); the square root is exact in IEEE arithmetic.
inline double dhypot(double x, double y) { return std::sqrt(x * x + y * y); }

// Single-precision forms for the float canvases.
inline float dexp(float x) { return static_cast<float>(dexp(static_cast<double>(x))); }
inline float dpow(float x, float y) { return static_cast<float>(dpow(static_cast<double>(x), static_cast<double>(y))); }
inline float dsin(float x) { return static_cast<float>(dsin(static_cast<double>(x))); }
inline float dcos(float x) { return static_cast<float>(dcos(static_cast<double>(x))); }
inline float dhypot(float x, float y) { return std::sqrt(x * x + y * y); }
