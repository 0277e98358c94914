// The cell layer's region blocks as the conversion writes them: "Region  1", "  5" and
// five coordinate lines (twelve print items, 156 bytes), cell after cell along a row.
#pragma once

#include "conversion/layer_writer.h"
#include "conversion/mesh_geometry.h"

namespace zubrik::bench {

class RegionBlocks {
 public:
  RegionBlocks(textio::ChannelTable& channels, int channel) : layer_(channels), channel_(channel) {}

  void write_next() {
    constexpr conversion::Vertex kRing[] = {
        conversion::Vertex::south_west, conversion::Vertex::south_east,
        conversion::Vertex::north_east, conversion::Vertex::north_west,
        conversion::Vertex::closing};
    layer_.region_line(channel_);
    layer_.point_count_line(channel_);
    for (const conversion::Vertex vertex : kRing) {
      const conversion::Point p = conversion::square_vertex(x_, y_, kWidth, kHeight, vertex);
      layer_.coordinate_line(channel_, p.longitude, p.latitude);
    }
    x_ += kWidth;  // along the row, as the cells come
    if (++column_ == 10) {
      column_ = 0;
      x_ = kRowStart;
    }
  }

 private:
  static constexpr double kWidth = 0.125 / 100;
  static constexpr double kHeight = (1.0 / 12) / 100;
  static constexpr double kRowStart = 139.7625;

  conversion::LayerWriter layer_;
  int channel_;
  double x_ = kRowStart;
  double y_ = 35.675000000000004;
  int column_ = 0;
};

}  // namespace zubrik::bench
