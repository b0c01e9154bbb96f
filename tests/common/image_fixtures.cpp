#include "image_fixtures.h"

#include "platform/imaging/imaging.h"

#include <QFile>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace fixtures {

QImage QuadrantPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  const int hw = width / 2, hh = height / 2;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const QColor& c = y < hh ? (x < hw ? kTopLeft : kTopRight) : (x < hw ? kBottomLeft : kBottomRight);
      image.setPixel(x, y, c.rgb());
    }
  return image;
}

QImage AsOrientationShows(const QImage& stored, int orientation) {
  const QImage s = stored.convertToFormat(QImage::Format_ARGB32);
  const int w = s.width(), h = s.height();
  const bool swaps = orientation >= 5 && orientation <= 8;
  QImage shown(swaps ? h : w, swaps ? w : h, QImage::Format_ARGB32);
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      int sx = x, sy = y;  // the stored pixel shown at (x, y)
      switch (orientation) {
        case 2: sx = w - 1 - x; break;                    // first row on top, first column right
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;    // first row at the bottom, column right
        case 4: sy = h - 1 - y; break;                    // first row at the bottom, column left
        case 5: sx = y; sy = x; break;                    // first row on the left, column on top
        case 6: sx = y; sy = h - 1 - x; break;            // first row on the right, column on top
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;    // first row right, column at the bottom
        case 8: sx = w - 1 - y; sy = x; break;            // first row left, column at the bottom
        default: break;
      }
      shown.setPixel(x, y, s.pixel(sx, sy));
    }
  return stored.hasAlphaChannel() ? shown : shown.convertToFormat(QImage::Format_RGB32);
}

QImage GradientPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int noise = int((x * 7919 + y * 104729) % 23);
      line[x] = qRgb((x * 255 / std::max(1, width - 1) + noise) & 255,
                     (y * 255 / std::max(1, height - 1) + noise) & 255,
                     int(128 + 100 * std::sin((x + y) * 0.01)) & 255);
    }
  }
  return image;
}

QImage AlphaPicture(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 0, 0));
  p.drawEllipse(QRect(width / 4, height / 4, width / 2, height / 2));
  p.end();
  return image;
}

Quadrants QuadrantColors(const QImage& image) {
  const int w = image.width(), h = image.height();
  return {image.pixelColor(w / 4, h / 4), image.pixelColor(3 * w / 4, h / 4),
          image.pixelColor(w / 4, 3 * h / 4), image.pixelColor(3 * w / 4, 3 * h / 4)};
}

bool Near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

int WorstDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return std::numeric_limits<int>::max();
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  return worst;
}

bool HasQuadrants(const QImage& image, const QColor& tl, const QColor& tr, const QColor& bl,
                  const QColor& br, int tolerance) {
  if (image.isNull()) return false;
  const Quadrants q = QuadrantColors(image);
  return Near(q.topLeft, tl, tolerance) && Near(q.topRight, tr, tolerance) &&
         Near(q.bottomLeft, bl, tolerance) && Near(q.bottomRight, br, tolerance);
}

JpegRecipe Sized(int width, int height) {
  JpegRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  return recipe;
}

QString WriteJpeg(const QString& path, const JpegRecipe& recipe) {
  const QImage picture = recipe.picture.isNull() ? QuadrantPicture(recipe.width, recipe.height) : recipe.picture;
  tw::SaveParameters params;
  params.jpegQuality = recipe.quality;
  tw::SaveImage(picture, path, params);
  tw::ExifEdit edit;
  bool any = false;
  if (recipe.thumbnail) { edit.thumbnail = *recipe.thumbnail; any = true; }
  if (recipe.orientation > 0) { edit.orientation = recipe.orientation; any = true; }
  if (!recipe.dateTimeOriginal.isEmpty()) { edit.dateTimeOriginal = recipe.dateTimeOriginal; any = true; }
  auto text = [&](std::optional<QString>& field, const QString& value) {
    if (!value.isEmpty()) { field = value; any = true; }
  };
  text(edit.xpTitle, recipe.xpTitle);
  text(edit.xpAuthor, recipe.xpAuthor);
  text(edit.xpComment, recipe.xpComment);
  text(edit.xpKeywords, recipe.xpKeywords);
  if (recipe.thumbnail && recipe.thumbnail->isNull() && !edit.orientation && !edit.dateTimeOriginal) {
    // "EXIF without a thumbnail": an EXIF block needs at least one tag.
    edit.dateTimeOriginal = QStringLiteral("2024:05:06 08:00:00");
  }
  if (any) tw::WriteExif(path, edit);
  return path;
}

QString WritePicture(const QString& path, const QImage& picture) {
  tw::SaveImage(picture, path, tw::SaveParameters{});
  return path;
}

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read fixture");
  return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write fixture");
}

}  // namespace fixtures
