#pragma once
// A picture viewer for small windows: shows one picture at 100 % when it fits, otherwise
// fitted to the view; the mouse wheel zooms around the pointer and dragging moves the
// picture. Silver background.
#include <QImage>
#include <QPointF>
#include <QWidget>

class TLumigrid_PictureView : public QWidget {
 public:
  explicit TLumigrid_PictureView(QWidget* Parent = nullptr);

  // Shows a copy of Picture: at zoom 100 when it fits the view in both directions,
  // otherwise fitted. A null picture clears the view.
  void SetPicture(const QImage& Picture);
  void Clear() { SetPicture(QImage()); }

  const QImage& Picture() const { return picture_; }
  double Zoom() const { return zoom_; }  // 1.0 = 100 %

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;

 private:
  double FitZoom() const;
  void FitOrActualSize();

  QImage picture_;
  double zoom_ = 1.0;
  bool userZoomed_ = false;  // once the user zoomed or moved, a resize keeps the view
  QPointF offset_;           // picture's top-left corner in view coordinates
  QPointF dragStart_;
};
