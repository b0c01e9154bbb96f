// Shrinking a picture by a whole factor while it is being decoded, so that a thumbnail of a
// large picture never needs the picture's full pixel buffer. Internal to the imaging layer.
#pragma once

#include <QImage>
#include <QRgb>

#include <cstdint>
#include <vector>

namespace tw::imaging_detail {

// The largest whole reduction of a width x height picture whose result (rounded up, as
// BoxReducer makes it) still covers min(box, picture) on both sides; 1 when there is no box.
int ReductionToCover(int width, int height, int boxWidth, int boxHeight);

// Averages each factor x factor block of source pixels into one output pixel (edge blocks
// average what they hold). Rows arrive from the decoder one at a time; the sums are kept for
// one output row at a time when rows arrive in order, for the whole (small) output otherwise
// (interlaced files). Alpha is averaged premultiplied, so transparent pixels lend no colour.
class BoxReducer {
 public:
  enum class Order { TopDown, Any };
  BoxReducer(int sourceWidth, int sourceHeight, int factor, bool alpha, Order order);

  // Adds `count` pixels of source row y, the first at column x0 and the next every `step`
  // columns. `premultiplied` says how the pixels' colour is stored.
  void AddPixels(int y, int x0, int step, int count, const QRgb* pixels, bool premultiplied);
  void AddRow(int y, const QRgb* pixels, bool premultiplied) {
    AddPixels(y, 0, 1, width_, pixels, premultiplied);
  }

  // The reduced picture (RGB32, or ARGB32_Premultiplied with alpha); null when out of memory.
  QImage Take();

 private:
  void FlushRow(int outY);

  int width_, height_, factor_, outWidth_, outHeight_;
  bool alpha_;
  Order order_;
  int pendingRow_ = -1;  // the output row whose sums are held (TopDown)
  std::vector<std::uint64_t> sums_;  // 4 per output pixel held: A, R, G, B (premultiplied)
  QImage out_;
};

}  // namespace tw::imaging_detail
