// The deformation angles and scrolls and the two grid builders: the tunnel and the fogged planes.
#include "effects/effects.h"

#include <cmath>
#include <numbers>

#include "engine3d/engine3d.h"
#include "core/debug.h"

double deformAngleX = 0.0;
double deformAngleY = 0.0;
double deformAngleZ = 0.0;
int32_t deformScrollU = 0;
int32_t deformScrollV = 0;
int32_t gridCursor = 0;

namespace {

constexpr double kTunnelShadeScale = kTunnelShadeMax;  // 3840.0: the shade constant as a double
constexpr double kTwoTo32 = 4294967296.0;              // grid values are kept modulo 2^32
constexpr double kTwoTo31 = 2147483648.0;              // values below this in size convert directly

}  // namespace

// A value beyond the 32-bit range never reaches an integer conversion: it is first reduced
// modulo 2^32, exactly (fmod is exact, and rounding ties to even commutes with adding whole
// multiples of 2^32, which are even).
int32_t roundGridValue(double value)
{
    if (value > -kTwoTo31 && value < kTwoTo31)
        return static_cast<int32_t>(std::nearbyint(value));  // nearly every value: no reduction
    if (!std::isfinite(value))
        return 0;
    const double rounded = std::nearbyint(std::fmod(value, kTwoTo32));  // -2^32 .. 2^32
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(rounded)));
}

void loadDeformRotation() { setRotation(deformAngleX, deformAngleY, deformAngleZ); }

void pushGridPoint(int32_t u, int32_t v, int32_t shade)
{
    if (gridCursor < 0 || gridCursor >= kGridPoints)
        fatalError("pushGridPoint: the deformation grid is already full");
    // Wrapping sums: the low 16 bits, the only ones read, are those of the true sums.
    deformGrid[kLayerU][gridCursor] =
        static_cast<int32_t>(static_cast<uint32_t>(u) + static_cast<uint32_t>(deformScrollU));
    deformGrid[kLayerV][gridCursor] =
        static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(deformScrollV));
    deformGrid[kLayerShade][gridCursor] = shade;
    ++gridCursor;
}

void pushGridPointClamped(int32_t u, int32_t v, int32_t shade)
{
    pushGridPoint(u, v, shade < 0 ? 0 : shade > kPlaneShadeMax ? kPlaneShadeMax : shade);
}

void buildTunnelGrid()
{
    loadDeformRotation();
    gridCursor = 0;
    for (int j = 0; j < kGridRows; ++j) {
        const double y = -200.0 + kGridCell * j;
        for (int n = 0; n < kGridColumns; ++n) {
            const double x = -320.0 + kGridCell * n;
            currentPoint = {x / 320.0, 0.65 * y / 200.0, 1.0};
            rotateY();
            rotateX();
            rotateZ();
            const double rx = currentPoint.x;
            const double ry = currentPoint.y;
            const double rz = currentPoint.z;
            const double a = std::atan2(rx, rz);
            // Height on the cylinder X^2 + Z^2 = 1; with Z = 0 it has no finite value (0 below).
            const int32_t v = roundGridValue(16384.0 * (ry / rz) * std::cos(a));
            const int32_t u = roundGridValue(32768.0 * a / std::numbers::pi);
            const double r = std::sqrt(rx * rx + rz * rz);
            const int32_t shade = kTunnelShadeMax - roundGridValue(kTunnelShadeScale * r);
            pushGridPoint(u, v, shade < 0 ? 0 : shade);
        }
    }
}

void buildPlaneGrid()
{
    loadDeformRotation();
    gridCursor = 0;
    for (int j = 0; j < kGridRows; ++j) {
        const double y = -100.0 + 8.0 * j;
        for (int n = 0; n < kGridColumns; ++n) {
            const double x = -160.0 + 8.0 * n;
            currentPoint = {x, y, 256.0};
            rotateY();
            rotateX();
            rotateZ();
            const double zPlane = 0.045 * currentPoint.z;
            // The test is on the rounded depth: a z' from -0.5 up to 0 counts as not negative.
            const bool facing = roundGridValue(zPlane) >= 0;
            const double u = 256.0 * currentPoint.x / zPlane;
            const double v = 256.0 * currentPoint.y / zPlane;
            const int32_t shade = kPlaneShadeMax - roundGridValue(10000.0 * std::fabs(zPlane));
            // With z' = 0 both quotients lack a finite value and become 0.
            pushGridPointClamped(roundGridValue(facing ? -u : u), roundGridValue(facing ? -v : v), shade);
        }
    }
}
