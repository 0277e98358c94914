// The field cache gives every value the text picture_field gives it, whatever was asked
// before: values met again, values whose entries were taken over by others meanwhile,
// zeros of both signs and texts too long to keep.
#include "textio/field_cache.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zubrik::textio {
namespace {

std::string direct(double v) {
  char text[kNumberTextCapacity];
  return std::string(text, picture_field(v, kCoordinatePicture, text));
}

std::string cached(FieldCache& cache, double v) {
  char text[kNumberTextCapacity];
  return std::string(text, cache.field(v, text));
}

TEST(FieldCache, GivesTheTextOfEveryValueAskedAgain) {
  FieldCache cache(kCoordinatePicture);
  const double values[] = {139.7625, 35.675000000000004, 0.0,      -0.0, -0.000000004, 12345.6,
                           -1000.0,  9999.999999999,     139.7625, 0.0,  -0.0,         12345.6};
  for (const double v : values) EXPECT_EQ(cached(cache, v), direct(v)) << v;
  EXPECT_EQ(cached(cache, -0.000000004), "  -0.00000000");  // not the text of -0 or 0
  EXPECT_EQ(cached(cache, -0.0), "   0.00000000");
}

// Formed or kept, short or too long to keep, the text is followed by CR LF: an item at a
// line end is written from the bytes the cache gives, as they stand.
TEST(FieldCache, EveryTextComesWithItsLineEndBehindIt) {
  FieldCache cache(kCoordinatePicture);
  for (const double v : {139.7625, 139.7625, 12345.6, 12345.6, -1.5e20, -0.0, -0.0}) {
    char text[kNumberTextCapacity];
    const std::size_t length = cache.field(v, text);
    EXPECT_EQ(std::string(text, length + 2), direct(v) + "\r\n") << v;
  }
}

// A pool of values larger than the cache, drawn at random: entries are taken over all
// the time, and a value must never get the text of the one that had its entry before.
TEST(FieldCache, KeepsNoStaleTextWhenEntriesAreTakenOver) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> coordinate(-6.0, 201.0);
  std::vector<double> pool(1000);
  for (double& v : pool) v = coordinate(random);
  pool.push_back(std::nextafter(pool[0], INFINITY));  // neighbours of one value
  pool.push_back(std::nextafter(pool[0], -INFINITY));
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  FieldCache cache(kCoordinatePicture);
  int wrong = 0;
  for (int i = 0; i < 200000; ++i) {
    const double v = pool[pick(random)];
    if (cached(cache, v) != direct(v) && ++wrong <= 5) ADD_FAILURE() << std::hexfloat << v;
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace zubrik::textio
