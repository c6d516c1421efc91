// Angle constants of the math library. PI is the value atan2(0, -1) gives
// (the double nearest pi); the float set narrows PI and derives the others
// in single precision. Compile-time constants, so no start-up order issue
// and nothing to write: they are read-only everywhere.
#pragma once

namespace zuml {

constexpr double PI = 3.141592653589793115997963468544185161590576171875;
constexpr double TWO_PI = PI + PI;
constexpr double RAD_TO_DEG = 180.0 / PI;
constexpr double DEG_TO_RAD = PI / 180.0;

}  // namespace zuml

namespace zumlf {

constexpr float PI = static_cast<float>(zuml::PI);
constexpr float TWO_PI = PI + PI;
constexpr float RAD_TO_DEG = 180.0f / PI;
constexpr float DEG_TO_RAD = PI / 180.0f;

}  // namespace zumlf
