// The standard regional mesh of Japan: a first-level mesh is 40 minutes of latitude by
// 1 degree of longitude, a second-level mesh 5 by 7.5 minutes, a third-level mesh 30 by
// 45 seconds, and the conversion divides that into 10 x 10 cells of 3 by 4.5 seconds.
// x is the longitude, y the latitude, in decimal degrees; vertices go longitude first.
#pragma once

#include <cstdint>

#include "textio/number_reading.h"

namespace zubrik::conversion {

// Each smaller step is the stored larger step divided by 10, not the nearest double to
// its nominal value (the cell latitude step is one unit in the last place below 1/1200).
struct StepConstants {
  double second_level_latitude = 0;   // 1/12
  double second_level_longitude = 0;  // 0.125
  double third_level_latitude = 0;
  double third_level_longitude = 0;
  double cell_latitude = 0;
  double cell_longitude = 0;
};

double one_twelfth();
double one_eighth();
double tenth_of(double step);
// The six as steps 7 to 12 of the run derive them, for those that need them without the
// run (the sizing pass, the tests).
StepConstants step_constants();

// The corner parts of steps 55 to 63, from the digit values of the mesh code.
double first_level_latitude(const textio::Number& latitude_code);    // (d12 x 2) / 3
double first_level_longitude(const textio::Number& longitude_code);  // d34 + 100
double level_offset(const textio::Number& digit, double step);       // digit x step
double corner_coordinate(double first_level, double second_offset, double third_offset);

// A cell's row latitude or cell longitude: step x index + corner.
double cell_edge(double step, std::int16_t index, double corner);

enum class Vertex : std::uint8_t { south_west, south_east, north_east, north_west, closing };

struct Point {
  double longitude = 0;
  double latitude = 0;
};

// A vertex of the square with south-west corner (x, y) and sides `width` by `height`;
// east and north edges are sums held with a 64-bit significand, rounded to a double.
Point square_vertex(double x, double y, double width, double height, Vertex vertex);

}  // namespace zubrik::conversion
