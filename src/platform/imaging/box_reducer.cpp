// Running box reduction for thumbnail decodes.
#include "platform/imaging/box_reducer.h"

#include <algorithm>

namespace tw::imaging_detail {

int ReductionToCover(int width, int height, int boxWidth, int boxHeight) {
  if ((boxWidth <= 0 && boxHeight <= 0) || width <= 0 || height <= 0) return 1;
  // ceil(n / d) >= need  <=>  d * (need - 1) < n  <=>  d <= (n - 1) / (need - 1).
  auto largest = [](int n, int box) -> std::int64_t {
    if (box <= 0) return INT32_MAX;
    const int need = std::min(box, n);
    return need <= 1 ? n : (n - 1) / (need - 1);
  };
  return int(std::max<std::int64_t>(1, std::min(largest(width, boxWidth), largest(height, boxHeight))));
}

BoxReducer::BoxReducer(int sourceWidth, int sourceHeight, int factor, bool alpha, Order order)
    : width_(sourceWidth), height_(sourceHeight), factor_(std::max(1, factor)),
      outWidth_((sourceWidth + factor_ - 1) / factor_),
      outHeight_((sourceHeight + factor_ - 1) / factor_), alpha_(alpha), order_(order) {
  out_ = QImage(outWidth_, outHeight_, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (out_.isNull()) return;
  out_.fill(0);
  const int rowsHeld = order == Order::TopDown ? 1 : outHeight_;
  sums_.assign(size_t(outWidth_) * size_t(rowsHeld) * 4, 0);
}

void BoxReducer::AddPixels(int y, int x0, int step, int count, const QRgb* pixels, bool premultiplied) {
  if (out_.isNull() || y < 0 || y >= height_) return;
  const int outY = y / factor_;
  std::uint64_t* row = sums_.data();
  if (order_ == Order::TopDown) {
    if (outY != pendingRow_) {
      if (pendingRow_ >= 0) FlushRow(pendingRow_);
      pendingRow_ = outY;
    }
  } else {
    row += size_t(outY) * size_t(outWidth_) * 4;
  }
  count = std::min(count, (width_ - x0 + step - 1) / step);
  // Walk the output columns alongside the source columns instead of dividing per pixel.
  int column = x0 / factor_, left = factor_ - x0 % factor_;
  std::uint64_t* s = row + size_t(column) * 4;
  for (int i = 0; i < count; ++i) {
    const QRgb p = !alpha_ || premultiplied ? pixels[i] : qPremultiply(pixels[i]);
    if (alpha_) s[0] += qAlpha(p);
    s[1] += qRed(p);
    s[2] += qGreen(p);
    s[3] += qBlue(p);
    for (left -= step; left <= 0; left += factor_) s += 4;
  }
}

void BoxReducer::FlushRow(int outY) {
  std::uint64_t* row = sums_.data();
  if (order_ == Order::Any) row += size_t(outY) * size_t(outWidth_) * 4;
  const std::uint64_t blockH = std::uint64_t(std::min(factor_, height_ - outY * factor_));
  auto* out = reinterpret_cast<QRgb*>(out_.scanLine(outY));
  for (int x = 0; x < outWidth_; ++x) {
    std::uint64_t* s = row + size_t(x) * 4;
    const std::uint64_t n = blockH * std::uint64_t(std::min(factor_, width_ - x * factor_));
    auto avg = [n](std::uint64_t sum) { return int((sum + n / 2) / n); };
    const int a = alpha_ ? avg(s[0]) : 255;
    // Premultiplied colour never exceeds its alpha; rounding must not make it.
    out[x] = qRgba(std::min(avg(s[1]), a), std::min(avg(s[2]), a), std::min(avg(s[3]), a), a);
    s[0] = s[1] = s[2] = s[3] = 0;
  }
}

QImage BoxReducer::Take() {
  if (out_.isNull()) return {};
  if (order_ == Order::TopDown) {
    if (pendingRow_ >= 0) FlushRow(pendingRow_);
    pendingRow_ = -1;
  } else {
    for (int y = 0; y < outHeight_; ++y) FlushRow(y);
  }
  sums_.clear();
  sums_.shrink_to_fit();
  return std::move(out_);
}

}  // namespace tw::imaging_detail
