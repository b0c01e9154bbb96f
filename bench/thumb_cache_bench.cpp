// Thumbnail cache speed: the loader's lookup + read of a complete record, a record write, and
// opening an existing cache (constant work: no check of the whole file at open).
#include "platform/thumb_cache_db.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kThumbBytes = 8000;  // a 160-pixel JPEG thumbnail is about this size

tw::ThumbCacheRecord Record(int i) {
  tw::ThumbCacheRecord r;
  r.FileName_Full = QStringLiteral("/home/user/Pictures/2024/IMG_%1.JPG").arg(i, 5, 10, QLatin1Char('0'));
  r.Path = QStringLiteral("/home/user/Pictures/2024/");
  r.IDString = r.FileName_Full + QStringLiteral("|4500000|45000.5");
  r.FileDate = 45000.5;
  r.ExifFileDate = 44999.5;
  r.FileSize = 4500000;
  r.Picture_Res = 72;
  r.Picture_Width = 6000;
  r.Picture_Height = 4000;
  r.ThumbSize = 160;
  r.Thumb = QByteArray(kThumbBytes, char(i & 0x7f));
  return r;
}

struct Filled {
  explicit Filled(int count) : cache(dir.path(), QStringLiteral("LGthumbs2")) {
    cache.Activate();
    for (int i = 0; i < count; ++i) cache.WriteRecord(Record(i), -1, false);
  }
  QTemporaryDir dir;
  tw::ThumbCacheDb cache;
};

void BM_LookupAndRead(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Filled filled(count);
  auto session = filled.cache.NewSession();
  int i = 0;
  for (auto _ : state) {
    const tw::CacheLookup found = session->Lookup(Record(i % count).IDString, 160);
    benchmark::DoNotOptimize(session->ReadRecord(found.Rec));
    i += 7919;
  }
}
BENCHMARK(BM_LookupAndRead)->Arg(1000)->Arg(20000);

void BM_WriteRecord(benchmark::State& state) {
  Filled filled(0);
  auto session = filled.cache.NewSession();
  int i = 0;
  for (auto _ : state) session->WriteRecord(Record(i++), -1, false);
}
BENCHMARK(BM_WriteRecord);

void BM_ActivateExisting(benchmark::State& state) {
  Filled filled(static_cast<int>(state.range(0)));
  filled.cache.CloseCache();
  for (auto _ : state) {
    tw::ThumbCacheDb cache(filled.dir.path(), QStringLiteral("LGthumbs2"));
    benchmark::DoNotOptimize(cache.Activate());
  }
}
BENCHMARK(BM_ActivateExisting)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
// A large cache (about 800 MB): filled once, so the iterations are fixed.
BENCHMARK(BM_ActivateExisting)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
