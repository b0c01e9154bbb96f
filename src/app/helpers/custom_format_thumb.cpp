/*
 * Keeps one installed placeholder picture in a process-wide atomic shared pointer. Writers store a
 * new pointer; the grid's drawer loads it and paints it over the thumbnail's background.
 */
#include "app/helpers/custom_format_thumb.h"

#include <QFont>
#include <QPainter>
#include <QPolygonF>

#include <atomic>
#include <memory>

namespace {

// The one picture every loader thread reads. Set before loading starts and otherwise only
// read; an atomic shared pointer still keeps a late replacement from tearing a reader's copy.
// (A plain function pointer is the grid's drawer type, so the picture cannot travel with it.)
std::atomic<std::shared_ptr<const QImage>>& InstalledPicture() {
  // A function-local static, built on first use.
  static std::atomic<std::shared_ptr<const QImage>> picture;
  return picture;
}

}  // namespace

bool TW_DrawCustomFormatPicture(const QImage& Picture, bool& ThumbOk, QImage& Bitmap) {
  if (Picture.isNull() || Picture.width() <= 0 || Picture.height() <= 0) return false;
  ThumbOk = false;
  QColor background(Qt::white);
  // Any other format, or an empty Bitmap, keeps white.
  if (Bitmap.width() > 0 && Bitmap.height() > 0 && Bitmap.format() == QImage::Format_RGB888)
    background = Bitmap.pixelColor(0, 0);
  // The result takes Picture's size, not Bitmap's, so a 100 x 100 picture gives a 100 x 100
  // thumbnail.
  QImage drawn(Picture.size(), QImage::Format_RGB888);
  drawn.fill(background);
  {
    QPainter painter(&drawn);
    // SourceOver at full opacity lets the picture's transparent parts show the background fill.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(0, 0, Picture);
  }
  Bitmap = std::move(drawn);
  return true;
}

void TW_InstallCustomFormatPicture(const QImage& Picture) {
  // A null image stores an empty pointer, so TW_CustomFormatPicture then returns a null QImage.
  InstalledPicture().store(Picture.isNull() ? nullptr : std::make_shared<const QImage>(Picture));
}

QImage TW_CustomFormatPicture() {
  const auto picture = InstalledPicture().load();
  return picture ? *picture : QImage();
}

bool DrawCustomFormatThumb(bool& ThumbOk, QImage& Bitmap, const QString& /*FileName*/,
                           int /*Reserved*/) {
  const auto picture = InstalledPicture().load();
  // With nothing installed this returns false and leaves Bitmap and ThumbOk as they were.
  return picture && TW_DrawCustomFormatPicture(*picture, ThumbOk, Bitmap);
}

QImage TW_LoadCustomFormatPicture(const QString& ProgramFolder) {
  if (!ProgramFolder.isEmpty()) {
    // Plain concatenation with no separator, which is why ProgramFolder must end in "/".
    QImage picture(ProgramFolder + QStringLiteral("customformat.png"));
    if (!picture.isNull()) return picture;
  }
  return TW_DefaultCustomFormatPicture();
}

QImage TW_DefaultCustomFormatPicture() {
  QImage picture(100, 100, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // The page's top-right corner is cut from (64, 8) to (80, 24); the triangle drawn below fills
  // that cut as the fold.
  const QPolygonF page({{22, 8}, {64, 8}, {80, 24}, {80, 92}, {22, 92}});
  painter.setPen(QPen(QColor(90, 90, 90), 2));
  painter.setBrush(QColor(250, 250, 250));
  painter.drawPolygon(page);
  painter.setBrush(QColor(215, 215, 215));
  painter.drawPolygon(QPolygonF({{64, 8}, {64, 24}, {80, 24}}));
  QFont font = painter.font();
  font.setPixelSize(40);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(0, 102, 204));
  painter.drawText(QRectF(22, 24, 58, 68), Qt::AlignCenter, QStringLiteral("?"));
  return picture;
}
