// The deformation angles and scrolls and the two grid builders: the tunnel and the fogged planes.
#include "effects/effects.h"

#include <cmath>
#include <numbers>

#include "engine3d/engine3d.h"
#include "core/debug.h"
#include "effects/lanes.h"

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

namespace {

// ---- Grid builders ----
// The builders take a grid row's points a vector of doubles at a time, with the operations of
// the point-by-point form in the same order (the engine's three turns, then the projection), so
// that every lane gives the bits the scalar form gives; atan2 and cos stay calls of the library,
// lane by lane. The row's 41 points are 11 vectors of 4 (21 of 2), the lanes past the row's end
// worked out and dropped.
template <typename D>
constexpr int kLanes = sizeof(D) / sizeof(double);

// round(value) as roundGridValue gives it, lane by lane: within the 32-bit range the sum with
// 1.5 * 2^52 rounds to the nearest whole number, ties to even, as nearbyint does; a lane
// outside it (or not finite) goes through roundGridValue itself.
template <typename D>
QO_LOOP_BODY void roundLanes(const D& value, int32_t* out)
{
    constexpr double kRounder = 6755399441055744.0;  // 1.5 * 2^52
    const D rounded = (value + kRounder) - kRounder;
    for (int k = 0; k < kLanes<D>; ++k)
        out[k] =
            value[k] > -kTwoTo31 && value[k] < kTwoTo31 ? static_cast<int32_t>(rounded[k]) : roundGridValue(value[k]);
}

// The engine's rotateY, rotateX and rotateZ of the points (x, y, z), in that order.
template <typename D>
QO_LOOP_BODY void turnLanes(D& x, D& y, D& z)
{
    const Rotation r = rotation;
    const D x1 = x * r.cosY + z * r.sinY;
    const D z1 = z * r.cosY - x * r.sinY;
    const D y2 = y * r.cosX - z1 * r.sinX;
    const D z2 = y * r.sinX + z1 * r.cosX;
    x = x1 * r.cosZ - y2 * r.sinZ;
    y = x1 * r.sinZ + y2 * r.cosZ;
    z = z2;
}

// One grid point: U and V with the scrolls added (both mod 2^32), the shade as it is.
QO_LOOP_BODY void storeGridPoint(int index, int32_t u, int32_t v, int32_t shade)
{
    deformGrid[kLayerU][index] = static_cast<int32_t>(static_cast<uint32_t>(u) + static_cast<uint32_t>(deformScrollU));
    deformGrid[kLayerV][index] = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(deformScrollV));
    deformGrid[kLayerShade][index] = shade;
}

// The last point's turned ray, left in currentPoint as the point-by-point form leaves it.
template <typename D>
QO_LOOP_BODY void leaveLastPoint(const D& x, const D& y, const D& z, int lane)
{
    currentPoint = {x[lane], y[lane], z[lane]};
}

// GridTest.BuildersFollowThePointByPointForm pins this loop to the builder point by point.
template <typename D>
QO_LOOP_BODY void tunnelGridBody()
{
    constexpr int L = kLanes<D>;
    for (int j = 0; j < kGridRows; ++j) {
        const double y = -200.0 + kGridCell * j;
        for (int n0 = 0; n0 < kGridColumns; n0 += L) {
            D x, ry, rz;
            for (int k = 0; k < L; ++k)
                x[k] = -320.0 + kGridCell * (n0 + k);
            D rx = x / 320.0;
            ry = D{} + 0.65 * y / 200.0;
            rz = D{} + 1.0;
            turnLanes(rx, ry, rz);
            D a, c;
            for (int k = 0; k < L; ++k) {
                a[k] = std::atan2(rx[k], rz[k]);
                c[k] = std::cos(a[k]);
            }
            // Height on the cylinder X^2 + Z^2 = 1; with Z = 0 it has no finite value (0 below).
            const D height = 16384.0 * (ry / rz) * c;
            const D around = 32768.0 * a / std::numbers::pi;
            D radius;
            for (int k = 0; k < L; ++k)
                radius[k] = std::sqrt(rx[k] * rx[k] + rz[k] * rz[k]);
            int32_t u[L], v[L], r[L];
            roundLanes(around, u);
            roundLanes(height, v);
            roundLanes(D(kTunnelShadeScale * radius), r);
            const int count = kGridColumns - n0 < L ? kGridColumns - n0 : L;
            for (int k = 0; k < count; ++k) {
                const int32_t shade = kTunnelShadeMax - r[k];
                storeGridPoint(j * kGridColumns + n0 + k, u[k], v[k], shade < 0 ? 0 : shade);
            }
            if (j == kGridRows - 1 && n0 + count == kGridColumns)
                leaveLastPoint(rx, ry, rz, count - 1);
        }
    }
}

// GridTest.BuildersFollowThePointByPointForm pins this loop to the builder point by point.
template <typename D>
QO_LOOP_BODY void planeGridBody()
{
    typedef uint64_t Bits __attribute__((vector_size(sizeof(D))));
    constexpr int L = kLanes<D>;
    for (int j = 0; j < kGridRows; ++j) {
        const double y = -100.0 + 8.0 * j;
        for (int n0 = 0; n0 < kGridColumns; n0 += L) {
            D rx, ry, rz;
            for (int k = 0; k < L; ++k)
                rx[k] = -160.0 + 8.0 * (n0 + k);
            ry = D{} + y;
            rz = D{} + 256.0;
            turnLanes(rx, ry, rz);
            const D zPlane = 0.045 * rz;
            const D u = 256.0 * rx / zPlane;
            const D v = 256.0 * ry / zPlane;
            const D size = reinterpret_cast<D>(reinterpret_cast<Bits>(zPlane) & 0x7FFFFFFFFFFFFFFFull);  // fabs
            int32_t depth[L], fog[L], us[L], vs[L];
            roundLanes(zPlane, depth);
            roundLanes(D(10000.0 * size), fog);
            // The test is on the rounded depth: a z' from -0.5 up to 0 counts as not negative.
            D facingU, facingV;
            for (int k = 0; k < L; ++k) {
                facingU[k] = depth[k] >= 0 ? -u[k] : u[k];
                facingV[k] = depth[k] >= 0 ? -v[k] : v[k];
            }
            // With z' = 0 both quotients lack a finite value and become 0.
            roundLanes(facingU, us);
            roundLanes(facingV, vs);
            const int count = kGridColumns - n0 < L ? kGridColumns - n0 : L;
            for (int k = 0; k < count; ++k) {
                const int32_t shade = kPlaneShadeMax - fog[k];
                storeGridPoint(j * kGridColumns + n0 + k, us[k], vs[k],
                               shade < 0                ? 0
                               : shade > kPlaneShadeMax ? kPlaneShadeMax
                                                        : shade);
            }
            if (j == kGridRows - 1 && n0 + count == kGridColumns)
                leaveLastPoint(rx, ry, rz, count - 1);
        }
    }
}

}  // namespace

const GridPass tunnelGridBuilds[] = {plainBuild<tunnelGridBody<F64x2>>, v2Build<tunnelGridBody<F64x2>>,
                                     wideBuild<tunnelGridBody<F64x4>>};
const GridPass planeGridBuilds[] = {plainBuild<planeGridBody<F64x2>>, v2Build<planeGridBody<F64x2>>,
                                    wideBuild<planeGridBody<F64x4>>};

// Rays onto the cylinder X^2 + Z^2 = 1: U from the angle round the axis, V from the height,
// the shade from the distance off the axis.
void buildTunnelGrid()
{
    loadDeformRotation();
    tunnelGridLoop();
    gridCursor = kGridPoints;
}

// Rays onto two planes across the z axis, one on each side of the viewer (z' = 0.045 Z).
void buildPlaneGrid()
{
    loadDeformRotation();
    planeGridLoop();
    gridCursor = kGridPoints;
}
