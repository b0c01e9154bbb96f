// The picture preview window with 24-megapixel JPEGs (6000 x 4000, photo-like, quality 90):
// opening a picture until the first fitted picture is on view, and stepping to the next
// picture until it is on view. Arg 0: the window as it is (decoded at the reduction that
// covers the view); Arg 1: for comparison, every picture decoded whole.
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <memory>

#include "common/silent_ui_services.h"
#include "app/dialogs/tw_picpreview.h"
#include "platform/imaging/imaging.h"
#include "thumbs/core/load_pic_thread.h"
#include "thumbs/ui/lumigrid.h"
#include "thumbs/ui/lumigrid_picture_view.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kFiles = 4;

struct Corpus {
  QTemporaryDir dir;
  QStringList files;

  Corpus() {
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    for (int n = 0; n < kFiles; ++n) {
      for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
          line[x] = qRgb((x * 255 / kWidth + n * 40) & 255, y * 255 / kHeight,
                         128 + int(60 * std::sin((x + y) * 0.01)) + ((x * 7 + y * 13) % 17));
      }
      tw::SaveParameters p;
      p.jpegQuality = 90;
      const QString path = dir.filePath(QStringLiteral("IMG_%1.JPG").arg(n));
      tw::SaveImage(picture, path, p);
      files << path;
    }
  }
};

Corpus& TheCorpus() {
  static Corpus corpus;
  return corpus;
}

// Turns the event loop until the view holds a picture of file Name.
void WaitShown(TTW_PicPreview_Form& form, const QString& Name) {
  QEventLoop loop;
  QTimer poll;
  auto shown = [&] {
    return form.FileName == Name && !form.ImageEnView1->Picture().isNull() &&
           !form.PreviewLoadThread;
  };
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (shown()) loop.quit();
  });
  poll.start(0);
  if (!shown()) loop.exec();
}

struct Window {
  SilentUiServices ui;
  TLumigrid grid;
  std::unique_ptr<TTW_PicPreview_Form> form;

  explicit Window(bool whole) {
    grid.BeginUpdate();
    for (const QString& f : TheCorpus().files) grid.AddItem(true, false)->SetFileName(f);
    grid.EndUpdate();
    form = std::make_unique<TTW_PicPreview_Form>(ui, nullptr);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    if (whole)
      form->DecodeFile = [](const QString& name, const tw::LoadOptions& options) {
        tw::LoadOptions o = options;
        o.targetWidth = o.targetHeight = 0;
        o.jpegScale = 1;
        return tw::LoadImage(name, o);
      };
  }
};

void BM_OpenPreviewToFirstFittedPicture(benchmark::State& state) {
  const bool whole = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<Window>(whole);
    const QString file = TheCorpus().files[0];
    state.ResumeTiming();
    window->form->ShowPicture(file, &window->grid, true);
    WaitShown(*window->form, file);
    state.PauseTiming();
    state.counters["decoded_MP"] = window->form->ImageEnView1->Picture().width() *
                                   double(window->form->ImageEnView1->Picture().height()) / 1e6;
    window.reset();
    TLumigrid_LoadPicThread::CancelAndWaitAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenPreviewToFirstFittedPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StepToNextPicture(benchmark::State& state) {
  const bool whole = state.range(0) != 0;
  Window window(whole);
  const QStringList& files = TheCorpus().files;
  window.form->ShowPicture(files[0], &window.grid, true);
  WaitShown(*window.form, files[0]);
  for (auto _ : state) {
    if (window.form->ShownIndex >= files.size() - 1) {
      state.PauseTiming();
      window.form->ShowPicture(files[0], &window.grid, true);
      WaitShown(*window.form, files[0]);
      state.ResumeTiming();
    }
    window.form->NavigatePicture(0);
    WaitShown(*window.form, window.form->FileName);
  }
  TLumigrid_LoadPicThread::CancelAndWaitAll();
}
BENCHMARK(BM_StepToNextPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
