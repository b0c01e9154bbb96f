// Cost of loading one thumbnail item (EXIF thumbnail vs. reduced decode) and of drawing one item
// (first draw vs. a redraw that reuses the scaled picture).
#include <benchmark/benchmark.h>

#include <QPainter>
#include <QTemporaryDir>

#include "platform/imaging/imaging.h"
#include "thumbs/core/thumb.h"
#include "thumbs/core/thumb_painter.h"

namespace {

QString MakeJpeg(const QTemporaryDir& dir, const QString& name, bool withExifThumb) {
  QImage picture(4000, 3000, QImage::Format_RGB32);
  picture.fill(QColor(120, 60, 30));
  const QString path = dir.filePath(name);
  tw::SaveImage(picture, path, {});
  if (withExifThumb) {
    tw::ExifEdit edit;
    edit.thumbnail = picture.scaled(160, 120);
    edit.orientation = 1;
    tw::WriteExif(path, edit);
  }
  return path;
}

void BM_LoadItem(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = MakeJpeg(dir, QStringLiteral("p.jpg"), state.range(0) != 0);
  TThumbEx item;
  item.Buffer_ThumbSize = 160;
  for (auto _ : state) {
    item.LoadFromFile(path);
    benchmark::DoNotOptimize(item.Bitmap.Image().constBits());
  }
  state.SetLabel(state.range(0) ? "EXIF thumbnail" : "reduced decode");
}
BENCHMARK(BM_LoadItem)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_DrawItem(benchmark::State& state) {
  TThumbEx item;
  item.ThumbSize = 110;
  item.FrameSize = 2;
  item.Buffer_ThumbSize = 160;
  item.ShowFlags = sfCaptions | sfCheckBox | sfRotateButtons | sfInfoButton;
  item.ButtonBitmaps = DefaultButtonBitmaps();
  QFont font;
  font.setPointSize(8);
  item.CaptionFont = font;
  item.Captions = QStringList{QStringLiteral("IMG_0001.JPG"), QStringLiteral("2024-01-01 10:00")};
  item.DisplayMethod = tw::ResampleFilter::Lanczos3;
  QImage thumb(160, 120, QImage::Format_RGB888);
  thumb.fill(Qt::darkCyan);
  item.Bitmap = thumb;
  item.CalcSize();
  QImage target(800, 600, QImage::Format_RGB32);
  QPainter painter(&target);
  const bool redraw = state.range(0) != 0;
  for (auto _ : state) {
    if (!redraw) item.Bitmap = thumb.copy();  // a new picture: scaled again
    item.DrawItem(&painter, 10, 10, false);
  }
  state.SetLabel(redraw ? "redraw" : "new picture");
}
BENCHMARK(BM_DrawItem)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
