// Rendering one printed page of thumbnails at 200 dpi: a 21 x 29.5 cm page with the print
// dialog's default 8 x 6 cells (thumbnails reused) and a 2 x 2 page whose cells need the
// pictures decoded from their files. Argument: 1 with captions and drop shadow.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "platform/imaging/imaging.h"
#include "thumbs/core/thumb.h"
#include "thumbs/core/thumbs_print_page.h"

namespace {

struct Fixture {
  QTemporaryDir dir;
  std::vector<std::unique_ptr<TThumbEx>> items;

  explicit Fixture(int count) {
    QImage picture(1600, 1200, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        picture.setPixelColor(x, y, QColor(x % 256, y % 256, (x + y) % 256));
    const QString path = dir.filePath("picture.jpg");
    tw::SaveImage(picture, path, {});
    for (int i = 0; i < count; ++i) {
      auto item = std::make_unique<TThumbEx>();
      item->SetFileName(path);
      item->Picture_Width = 1600;
      item->Picture_Height = 1200;
      item->Picture_Res = 72;
      item->Buffer_ThumbSize = 200;
      item->CalcBufferSize(item->BufferWidth, item->BufferHeight, 1600, 1200);
      item->Bitmap = picture.scaled(item->BufferWidth, item->BufferHeight);
      item->FileSize = 1234567;
      items.push_back(std::move(item));
    }
  }
};

void Render(benchmark::State& state, int rows, int cols) {
  Fixture fixture(rows * cols);
  TThumbsPrintPage page;
  page.Rows = rows;
  page.Cols = cols;
  for (auto& item : fixture.items) page.AddItem(item.get());
  const bool extras = state.range(0) != 0;
  const TThumbsPrintOptions options{extras, extras, extras, extras};
  for (auto _ : state) {
    QImage bitmap;
    page.Render(bitmap, kPrintDpi, 21 / 2.54, 29.5 / 2.54, options);
    benchmark::DoNotOptimize(bitmap);
  }
  state.SetLabel(extras ? "captions and shadow" : "pictures only");
}

void BM_RenderDefaultPage(benchmark::State& state) { Render(state, 8, 6); }
BENCHMARK(BM_RenderDefaultPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RenderDecodedPage(benchmark::State& state) { Render(state, 2, 2); }
BENCHMARK(BM_RenderDecodedPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
