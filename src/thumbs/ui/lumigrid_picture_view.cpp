#include "thumbs/ui/lumigrid_picture_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

TLumigrid_PictureView::TLumigrid_PictureView(QWidget* Parent) : QWidget(Parent) {
  setMinimumSize(32, 32);
  setAutoFillBackground(false);
  setCursor(Qt::OpenHandCursor);
}

void TLumigrid_PictureView::SetPicture(const QImage& Picture) {
  picture_ = Picture;
  userZoomed_ = false;
  FitOrActualSize();
  update();
}

double TLumigrid_PictureView::FitZoom() const {
  if (picture_.isNull() || width() <= 0 || height() <= 0) return 1.0;
  return std::min(double(width()) / picture_.width(), double(height()) / picture_.height());
}

void TLumigrid_PictureView::FitOrActualSize() {
  if (picture_.isNull()) return;
  const bool fits = picture_.width() <= width() && picture_.height() <= height();
  zoom_ = fits ? 1.0 : FitZoom();
  offset_ = QPointF((width() - picture_.width() * zoom_) / 2,
                    (height() - picture_.height() * zoom_) / 2);
}

void TLumigrid_PictureView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(192, 192, 192));
  if (picture_.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ < 1.0);
  painter.drawImage(QRectF(offset_, QSizeF(picture_.width() * zoom_, picture_.height() * zoom_)),
                    picture_);
}

void TLumigrid_PictureView::resizeEvent(QResizeEvent*) {
  if (!userZoomed_) FitOrActualSize();
}

void TLumigrid_PictureView::wheelEvent(QWheelEvent* Event) {
  if (picture_.isNull()) return;
  const double steps = Event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  const double newZoom = std::clamp(zoom_ * std::pow(1.25, steps), 0.02, 32.0);
  // Keep the picture point under the pointer where it is.
  const QPointF at = Event->position();
  offset_ = at - (at - offset_) * (newZoom / zoom_);
  zoom_ = newZoom;
  userZoomed_ = true;
  update();
}

void TLumigrid_PictureView::mousePressEvent(QMouseEvent* Event) {
  dragStart_ = Event->position();
}

void TLumigrid_PictureView::mouseMoveEvent(QMouseEvent* Event) {
  if (!(Event->buttons() & Qt::LeftButton) || picture_.isNull()) return;
  offset_ += Event->position() - dragStart_;
  dragStart_ = Event->position();
  userZoomed_ = true;
  update();
}
