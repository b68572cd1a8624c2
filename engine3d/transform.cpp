// Rotation state, the three rotations of currentPoint, perspective projection and depth shading.
#include "engine3d/engine3d.h"

#include <cmath>
#include <cstdint>
#include <numbers>

Point3D currentPoint = {0.0, 0.0, 0.0};
Rotation rotation = {0.0, 1.0, 0.0, 1.0, 0.0, 1.0};
int32_t projX = 0;
int32_t projY = 0;
double projDepth = 0.0;

namespace {

// pi * a / 32768: angle units to radians.
double angleToRadians(double angle) {
    return std::numbers::pi * angle / 32768.0;
}

// Nearest integer with ties to even (the default rounding mode). A visible point just past
// the near limit can have a divisor close to 0 and a coordinate far beyond int32; it is pinned
// to the int32 range (the line clipper then drops or clips it) instead of overflowing.
int32_t roundCoordinate(double value) {
    if (!(value > -2147483648.0)) return INT32_MIN;  // also NaN
    if (value > 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(roundHalfEven(value));
}

}  // namespace

void setRotation(double ax, double ay, double az) {
    const double rx = angleToRadians(ax);
    const double ry = angleToRadians(ay);
    const double rz = angleToRadians(az);
    rotation.sinX = std::sin(rx);
    rotation.cosX = std::cos(rx);
    rotation.sinY = std::sin(ry);
    rotation.cosY = std::cos(ry);
    rotation.sinZ = std::sin(rz);
    rotation.cosZ = std::cos(rz);
}

void rotateX() {
    const double y = currentPoint.y;
    const double z = currentPoint.z;
    currentPoint.y = y * rotation.cosX - z * rotation.sinX;
    currentPoint.z = y * rotation.sinX + z * rotation.cosX;
}

void rotateY() {
    const double x = currentPoint.x;
    const double z = currentPoint.z;
    currentPoint.x = x * rotation.cosY + z * rotation.sinY;
    currentPoint.z = z * rotation.cosY - x * rotation.sinY;
}

void rotateZ() {
    const double x = currentPoint.x;
    const double y = currentPoint.y;
    currentPoint.x = x * rotation.cosZ - y * rotation.sinZ;
    currentPoint.y = x * rotation.sinZ + y * rotation.cosZ;
}

void projectPoint(double depthOffset) {
    projDepth = currentPoint.z + depthOffset;
    const double d = projDepth + params3D.eyeDistance;
    // Such a point is hidden by the visibility rule; its coordinates are never read.
    if (!(d > 0.0)) return;
    projX = roundCoordinate(currentPoint.x / d * params3D.projectionScale + params3D.screenCentreX);
    projY = roundCoordinate(currentPoint.y / d * params3D.projectionScale + params3D.screenCentreY);
}

double shadeForDepth() {
    double s = params3D.shadeBase - params3D.shadeFalloff * projDepth;
    if (s > params3D.shadeKnee) s = s - params3D.shadeKneeSlope * (s - params3D.shadeKnee);
    if (s > params3D.shadeBase) s = params3D.shadeBase;
    if (s < 0.0) s = 0.0;
    return s;
}
