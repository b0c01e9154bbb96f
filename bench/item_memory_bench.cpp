// Memory of loaded grid items, and the grid's redraw and page scroll with them.
//
// Items are filled as the loader's copy back leaves them: a 160 x 120 thumbnail of its own
// (pixels not shared between items) with its compressed form, kept decoded among the recently
// used (TThumbEx::KeepDecoded). Arg "compact" 0 holds every item's pixels as the grid did before
// the compact storage (a plain 24-bit picture per item). Pictures come from the EXIF thumbnails
// of the corpus in TW_CORPUS_EXIF when set, else from generated photo-like pictures.
// Counters: heap_mb (heap in use by the whole grid: items, pictures, lists), kb_per_item,
// peak_mb (VmHWM of the process after the run; earlier runs of the program count too).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <malloc.h>

#include <map>
#include <memory>
#include <vector>

#include "thumbs/core/thumb.h"
#include "thumbs/core/thumb_picture.h"
#include "thumbs/ui/lumigrid.h"

namespace {

struct Sample {
  QImage pixels;
  QByteArray jpeg;
};

const std::vector<Sample>& Samples() {
  static std::vector<Sample> samples;
  if (!samples.empty()) return samples;
  const QString corpus = qEnvironmentVariable("TW_CORPUS_EXIF");
  if (!corpus.isEmpty()) {
    for (const QString& name : QDir(corpus).entryList({"*.JPG", "*.jpg"}, QDir::Files)) {
      TThumbEx item;
      item.Buffer_ThumbSize = 160;
      item.LoadFromFile(corpus + "/" + name);
      item.Bitmap.EnsureCompressed();
      if (!item.Bitmap.Compressed().isEmpty())
        samples.push_back({item.Bitmap.Image(), item.Bitmap.Compressed()});
      if (samples.size() == 64) break;
    }
  }
  QRandomGenerator random(7);
  while (samples.size() < 64) {
    QImage picture(160, 120, QImage::Format_RGB888);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, 0, 120);
    sky.setColorAt(0, QColor::fromHsv(random.bounded(360), 120, 230));
    sky.setColorAt(1, QColor::fromHsv(random.bounded(360), 160, 120));
    p.fillRect(picture.rect(), sky);
    for (int k = 0; k < 12; ++k) {
      p.setBrush(QColor::fromHsv(random.bounded(360), 150, 60 + random.bounded(180)));
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPoint(random.bounded(160), random.bounded(120)), 5 + random.bounded(30),
                    5 + random.bounded(30));
    }
    p.end();
    for (int y = 0; y < 120; ++y) {  // grain
      uchar* line = picture.scanLine(y);
      for (int x = 0; x < 160 * 3; ++x)
        line[x] = uchar(std::clamp(int(line[x]) + int(random.bounded(13)) - 6, 0, 255));
    }
    samples.push_back({picture, EncodeCacheThumb(picture)});
  }
  return samples;
}

qint64 StatusKb(const char* Field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.startsWith(Field)) return line.mid(int(qstrlen(Field))).trimmed().split(' ').value(0).toLongLong();
  }
  return 0;
}

// A grid of Count loaded items, 1000 x 700 pixels, captions and check boxes (as grid_bench).
std::unique_ptr<TLumigrid> LoadedGrid(int Count, bool Compact) {
  auto g = std::make_unique<TLumigrid>();
  QFont f = g->font();
  f.setPointSize(8);
  g->setFont(f);
  g->resize(1000, 700);
  g->SetShowCaptions(true);
  g->SetShowCheckBoxes(true);
  g->SetDisplayMethod(tw::ResampleFilter::Nearest);
  const auto& samples = Samples();
  g->BeginUpdate();
  for (int i = 0; i < Count; ++i) {
    TThumbEx* item = g->AddItem(true, false);
    item->SetFileName(QStringLiteral("/pics/IMG_%1.JPG").arg(i, 6, 10, QChar('0')));
    const Sample& s = samples[size_t(i) % samples.size()];
    // Each item has its own pixels and bytes, as loads of different files give.
    if (Compact) {
      item->Bitmap.Set(s.pixels.copy(), QByteArray(s.jpeg.constData(), s.jpeg.size()));
      item->KeepDecoded();
    } else {
      item->Bitmap = s.pixels.copy();
    }
    item->BufferWidth = item->Bitmap.width();
    item->BufferHeight = item->Bitmap.height();
    item->CalcSize();
    item->BuildCaptions();
  }
  g->EndUpdate();
  g->Relayout(true);
  return g;
}

void BM_LoadedItemMemory(benchmark::State& state) {
  const int count = int(state.range(0));
  const bool compact = state.range(1) != 0;
  Samples();
  for (auto _ : state) {
    const auto inUse = [] {
      const struct mallinfo2 m = mallinfo2();
      return double(m.uordblks + m.hblkhd) / 1024.0;  // KB
    };
    const double before = inUse();
    auto grid = LoadedGrid(count, compact);
    const double after = inUse();
    state.counters["heap_mb"] = (after - before) / 1024.0;
    state.counters["kb_per_item"] = (after - before) / count;
    state.counters["peak_mb"] = double(StatusKb("VmHWM:")) / 1024.0;
  }
}
BENCHMARK(BM_LoadedItemMemory)
    ->ArgsProduct({{2000}, {1, 0}})
    ->Args({100000, 1})
    ->ArgNames({"items", "compact"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

TLumigrid& GridOf(int Count, bool Compact) {
  static std::map<std::pair<int, bool>, std::unique_ptr<TLumigrid>> grids;
  auto& g = grids[{Count, Compact}];
  if (!g) g = LoadedGrid(Count, Compact);
  return *g;
}

void BM_RedrawScreen(benchmark::State& state) {
  TLumigrid& g = GridOf(int(state.range(0)), state.range(1) != 0);
  for (auto _ : state) g.Relayout(true);
  state.counters["drawn"] = g.LastDrawnCount();
}

// (10,000 items without the compact form: 100,000 would hold 5.8 GB of pixels.)
// Page after page to the end, then from the top again: every page is one never drawn (or long
// ago), whose pictures are decoded again when compact. Arg "idle" 1: between two scrolls the
// event loop is idle, as between the key presses or wheel turns of a user, and the grid makes
// the pages beside the view ready (TLumigrid::PrepareNeighbourPages; not timed: it is done
// before the next scroll asks for it). Idle 0: scrolls back to back, every picture decoded
// during the scroll's own drawing.
void BM_ScrollOnePage(benchmark::State& state) {
  TLumigrid& g = GridOf(int(state.range(0)), state.range(1) != 0);
  const bool idle = state.range(2) != 0;
  g.ScrollTo(g.BarSetup().Min);
  for (auto _ : state) {
    const int before = g.ScrollBar()->value();
    g.ScrollTo(double(before) + g.BarSetup().LargeStep);
    if (g.ScrollBar()->value() == before) g.ScrollTo(g.BarSetup().Min);
    if (idle) {
      state.PauseTiming();
      while (g.PrepareNeighbourPages(TLumigrid::kNeighboursPerTurn)) {
      }
      state.ResumeTiming();
    }
  }
  state.counters["drawn"] = g.LastDrawnCount();
}

// One compact picture decoded again, as drawing an item that left the decoded ones does.
void BM_DecodeCompactPicture(benchmark::State& state) {
  const auto& samples = Samples();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodeCacheThumbForItem(samples[i++ % samples.size()].jpeg));
  }
}
BENCHMARK(BM_DecodeCompactPicture)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_RedrawScreen)->Args({100000, 1})->Args({10000, 1})->Args({10000, 0})->ArgNames({"items", "compact"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollOnePage)
    ->Args({100000, 1, 1})
    ->Args({10000, 1, 1})
    ->Args({100000, 1, 0})
    ->Args({10000, 1, 0})
    ->Args({10000, 0, 0})
    ->ArgNames({"items", "compact", "idle"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
