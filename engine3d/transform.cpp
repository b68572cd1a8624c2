// Rotation state and perspective projection (the rotations and depth shading are inline in the header).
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
double angleToRadians(double angle) { return std::numbers::pi * angle / 32768.0; }

}  // namespace

void setRotation(double ax, double ay, double az)
{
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

void projectPoint(double depthOffset)
{
    projDepth = currentPoint.z + depthOffset;
    const double d = projDepth + params3D.eyeDistance;
    // Such a point is hidden by the visibility rule; its coordinates are never read.
    if (!(d > 0.0))
        return;
    projX = roundCoordinate(currentPoint.x / d * params3D.projectionScale + params3D.screenCentreX);
    projY = roundCoordinate(currentPoint.y / d * params3D.projectionScale + params3D.screenCentreY);
}
