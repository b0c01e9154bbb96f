// Pixel operations: resampling (nearest, bilinear, Lanczos3), turning, mirroring and soft
// drop shadows.
#include "platform/imaging/imaging_internal.h"

#include <QPainter>
#include <QTransform>

#include <cmath>
#include <vector>

namespace tw {
namespace {

using imaging_detail::ToCanonical;

constexpr double kPi = 3.14159265358979323846;

double Sinc(double x) {
  if (x == 0.0) return 1.0;
  x *= kPi;
  return std::sin(x) / x;
}

double Lanczos3(double x) { return (x > -3.0 && x < 3.0) ? Sinc(x) * Sinc(x / 3.0) : 0.0; }

// Weights of one output position along an axis: first source index and normalised weights.
struct Contribution {
  int first = 0;
  std::vector<float> weights;
};

std::vector<Contribution> Contributions(int srcSize, int dstSize) {
  std::vector<Contribution> result(static_cast<size_t>(dstSize));
  const double scale = double(dstSize) / srcSize;
  // When shrinking, the filter is stretched over the source so every source pixel counts.
  const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;
  const double support = 3.0 * stretch;
  for (int i = 0; i < dstSize; ++i) {
    const double center = (i + 0.5) / scale;  // in source pixel units
    int first = int(std::floor(center - support));
    int last = int(std::ceil(center + support));
    first = std::max(first, 0);
    last = std::min(last, srcSize - 1);
    Contribution& c = result[size_t(i)];
    c.first = first;
    double sum = 0;
    for (int j = first; j <= last; ++j) {
      const double w = Lanczos3((j + 0.5 - center) / stretch);
      c.weights.push_back(float(w));
      sum += w;
    }
    if (sum != 0)
      for (float& w : c.weights) w = float(w / sum);
  }
  return result;
}

inline int Clamp255(float v) { return v <= 0.f ? 0 : v >= 255.f ? 255 : int(v + 0.5f); }

QImage ResampleLanczos3(const QImage& source, int width, int height) {
  // Work on premultiplied pixels so that transparent pixels do not bleed their colour.
  const bool alpha = source.hasAlphaChannel();
  const QImage src = source.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  const int sw = src.width(), sh = src.height();
  // Horizontal pass into a float buffer of width x sh, four channels.
  const auto hc = Contributions(sw, width);
  std::vector<float> mid(size_t(width) * sh * 4);
  for (int y = 0; y < sh; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    float* out = mid.data() + size_t(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      const Contribution& c = hc[size_t(x)];
      float b = 0, g = 0, r = 0, a = 0;
      for (size_t k = 0; k < c.weights.size(); ++k) {
        const QRgb p = in[c.first + int(k)];
        const float w = c.weights[k];
        b += w * qBlue(p);
        g += w * qGreen(p);
        r += w * qRed(p);
        a += w * qAlpha(p);
      }
      out[4 * x] = b;
      out[4 * x + 1] = g;
      out[4 * x + 2] = r;
      out[4 * x + 3] = a;
    }
  }
  const auto vc = Contributions(sh, height);
  QImage dst(width, height, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (dst.isNull()) throw ImageError("Not enough memory to resample the picture");
  for (int y = 0; y < height; ++y) {
    const Contribution& c = vc[size_t(y)];
    auto* out = reinterpret_cast<QRgb*>(dst.scanLine(y));
    for (int x = 0; x < width; ++x) {
      float b = 0, g = 0, r = 0, a = 0;
      for (size_t k = 0; k < c.weights.size(); ++k) {
        const float* p = mid.data() + (size_t(c.first + int(k)) * width + x) * 4;
        const float w = c.weights[k];
        b += w * p[0];
        g += w * p[1];
        r += w * p[2];
        a += w * p[3];
      }
      const int ia = alpha ? Clamp255(a) : 255;
      // Premultiplied colour may not exceed alpha.
      out[x] = qRgba(std::min(Clamp255(r), ia), std::min(Clamp255(g), ia), std::min(Clamp255(b), ia), ia);
    }
  }
  dst.setDotsPerMeterX(source.dotsPerMeterX());
  dst.setDotsPerMeterY(source.dotsPerMeterY());
  return ToCanonical(dst);
}

// Separable box blur of an 8-bit plane, three passes (close to a Gaussian).
void BoxBlur(std::vector<float>& plane, int w, int h, int radius) {
  if (radius <= 0) return;
  std::vector<float> tmp(plane.size());
  const int r = std::max(1, radius / 2);
  const float norm = 1.0f / float(2 * r + 1);
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) {
      const float* in = plane.data() + size_t(y) * w;
      float* out = tmp.data() + size_t(y) * w;
      float acc = 0;
      for (int x = -r; x <= r; ++x) acc += (x >= 0 && x < w) ? in[x] : 0.f;
      for (int x = 0; x < w; ++x) {
        out[x] = acc * norm;
        const int add = x + r + 1, sub = x - r;
        if (add < w) acc += in[add];
        if (sub >= 0) acc -= in[sub];
      }
    }
    for (int x = 0; x < w; ++x) {
      float acc = 0;
      for (int y = -r; y <= r; ++y) acc += (y >= 0 && y < h) ? tmp[size_t(y) * w + x] : 0.f;
      for (int y = 0; y < h; ++y) {
        plane[size_t(y) * w + x] = acc * norm;
        const int add = y + r + 1, sub = y - r;
        if (add < h) acc += tmp[size_t(add) * w + x];
        if (sub >= 0) acc -= tmp[size_t(sub) * w + x];
      }
    }
  }
}

}  // namespace

QImage Resample(const QImage& image, int width, int height, ResampleFilter filter) {
  if (image.isNull() || width <= 0 || height <= 0) return image;
  if (std::int64_t(width) * height > kMaxPixels)
    throw ImageError("The requested picture size is too large");
  // Every filter maps a picture onto its own size unchanged.
  if (image.width() == width && image.height() == height) return ToCanonical(image);
  switch (filter) {
    case ResampleFilter::Nearest:
      return ToCanonical(image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    case ResampleFilter::Bilinear:
      return ToCanonical(image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    case ResampleFilter::Lanczos3: {
      // A large reduction first averages areas down to three times the target (cheap, no
      // aliasing), so the Lanczos kernel never spans hundreds of source pixels.
      const int preW = width * 3, preH = height * 3;
      if (image.width() > 2 * preW && image.height() > 2 * preH)
        return ResampleLanczos3(image.scaled(preW, preH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                                width, height);
      return ResampleLanczos3(image, width, height);
    }
  }
  return image;
}

QImage Rotate(const QImage& image, double angle, QColor background) {
  if (image.isNull()) return image;
  double a = std::fmod(angle, 360.0);
  if (a < 0) a += 360.0;
  // Counter-clockwise on screen is a negative angle in Qt's y-down coordinates.
  QTransform t;
  t.rotate(-a);
  if (std::fmod(a, 90.0) == 0.0) return ToCanonical(image.transformed(t, Qt::FastTransformation));
  const QImage turned = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                            .transformed(t, Qt::SmoothTransformation);
  if (image.hasAlphaChannel()) return ToCanonical(turned);
  return imaging_detail::Flatten(turned, background);
}

QImage Mirror(const QImage& image, bool horizontally, bool vertically) {
  return ToCanonical(image.mirrored(horizontally, vertically));
}

QImage SoftShadow(const QImage& image, int radius, int offsetX, int offsetY, QColor color) {
  if (image.isNull()) return image;
  radius = std::max(0, radius);
  const int w = image.width(), h = image.height();
  // Picture at (0,0), shadow at (offsetX, offsetY) spreading `radius` around: the canvas
  // holds both.
  const int minX = std::min(0, offsetX - radius), minY = std::min(0, offsetY - radius);
  const int maxX = std::max(w, offsetX + w + radius), maxY = std::max(h, offsetY + h + radius);
  const int cw = maxX - minX, ch = maxY - minY;
  if (std::int64_t(cw) * ch > kMaxPixels) throw ImageError("The shadowed picture would be too large");
  const QImage src = ToCanonical(image);
  std::vector<float> plane(size_t(cw) * ch, 0.f);
  const int sx = offsetX - minX, sy = offsetY - minY;
  for (int y = 0; y < h; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    float* row = plane.data() + size_t(sy + y) * cw + sx;
    for (int x = 0; x < w; ++x) row[x] = float(qAlpha(in[x]));
  }
  BoxBlur(plane, cw, ch, radius);
  QImage out(cw, ch, QImage::Format_ARGB32);
  if (out.isNull()) throw ImageError("Not enough memory for the shadow");
  for (int y = 0; y < ch; ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    const float* row = plane.data() + size_t(y) * cw;
    for (int x = 0; x < cw; ++x)
      line[x] = qRgba(color.red(), color.green(), color.blue(), Clamp255(row[x] * float(color.alphaF())));
  }
  QPainter p(&out);
  p.drawImage(-minX, -minY, src);
  p.end();
  return out;
}

}  // namespace tw
