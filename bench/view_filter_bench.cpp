// Rebuilding what the grid shows after a view change, with 100,000 items: the main window's
// filter predicate over every item (each filter type, the advanced filter by extensions, by a
// date range and by "more recent than", which asks the clock per item), then a sort by the
// orders the sort list offers, and both together as a filter change followed by a re-sort.
#include <benchmark/benchmark.h>

#include <QList>

#include <cmath>
#include <memory>
#include <vector>

#include "app/settings/thumb_filter.h"
#include "thumbs/core/ascii_text.h"
#include "thumbs/core/lumigrid_filter.h"
#include "thumbs/core/lumigrid_sort.h"
#include "thumbs/core/thumb.h"

namespace {

constexpr int kItems = 100'000;

// Items as a folder browse of a camera card gives them: mostly JPEGs, RAW files beside them,
// some videos and a custom format; dates over the last two years, sizes up to 40 MB.
struct Items {
  std::vector<std::unique_ptr<TThumbEx>> owned;
  QList<TThumbEx*> all;
  Items() {
    static const char* kExt[] = {".jpg", ".JPG", ".CR2", ".nef", ".mov", ".png", ".xyz", ".tif"};
    // Two years up to today, so that "more recent than" keeps a share of them.
    const TDateTime base = std::floor(tw::Now()) - 730;
    for (int i = 0; i < kItems; ++i) {
      auto item = std::make_unique<TThumbEx>();
      const QString ext = QString::fromLatin1(kExt[(i * 7) % 8]);
      item->FileName = QStringLiteral("IMG_%1").arg((i * 7919) % kItems) + ext;
      item->Extension = ext;
      item->Path = QStringLiteral("/media/card/DCIM/%1CANON/").arg(100 + i % 5);
      item->FileName_Full = item->Path + item->FileName;
      item->FileDate = base + (i * 7) % 730 + 0.37;
      item->HasExif = i % 3 != 0;
      item->ExifFileDate = item->HasExif ? item->FileDate - 0.01 : tw::kNoDate;
      item->FileSize = qint64(i % 40) * 1'000'000 + i;
      all.append(item.get());
      owned.push_back(std::move(item));
    }
  }
};

Items& TheItems() {
  static Items items;
  return items;
}

bool IsXyz(const QString& Ext) { return tw::AsciiEqualsNoCase(Ext, u".xyz"); }

// The benchmark argument: 0..3 filter types 0, 1, 3 and 4; 4..6 the advanced filter by eight
// extensions, by a 400-day range and by "6 months".
enum Variant { kType0, kType1, kType3, kType4, kAdvFormats, kAdvRange, kAdvRecent };

TTW_SearchCompareFilter FilterOf(int V) {
  TTW_SearchCompareFilter f;
  switch (V) {
    case kType0: f.Type = 0; break;
    case kType1: f.Type = 1; break;
    case kType3: f.Type = 3; break;
    case kType4: f.Type = 4; break;
    case kAdvFormats:
      f.Type = 6;
      f.EnableFormats = true;
      for (const char* e : {".jpg", ".cr2", ".nef", ".png", ".tif", ".dng", ".arw", ".orf"})
        f.AddFormat(e);
      break;
    case kAdvRange:
      f.Type = 6;
      f.EnableDates = true;
      f.DateStart = std::floor(tw::Now()) - 500;
      f.DateEnd = std::floor(tw::Now()) - 100;
      break;
    case kAdvRecent:
      f.Type = 6;
      f.EnableDates = true;
      f.DateFilterType = 1;
      f.DateMoreRecent_Type = 1;
      break;
  }
  return f;
}

void BM_FilterPredicate(benchmark::State& state) {
  Items& items = TheItems();
  const TTW_SearchCompareFilter filter = FilterOf(int(state.range(0)));
  const std::uint8_t mode = 0;
  const TW_ThumbFilter predicate(filter, mode, IsXyz);
  const TLumigridOnSearchCompare compare = [&](TThumbEx* t, int, bool& r) { r = predicate.Passes(*t); };
  qsizetype shown = 0;
  for (auto _ : state) {
    auto visible = PredicateFilterVisible(items.all, compare);
    shown = visible->size();
    benchmark::DoNotOptimize(visible);
  }
  state.counters["shown"] = double(shown);
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_FilterPredicate)
    ->ArgName("variant")
    ->DenseRange(kType0, kAdvRecent)
    ->Unit(benchmark::kMillisecond);

void BM_Sort(benchmark::State& state) {
  Items& items = TheItems();
  const auto order = TLG_Browser_SortType(state.range(0));
  for (auto _ : state) {
    auto sorted = SortedThumbList(items.all, order);
    benchmark::DoNotOptimize(sorted);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_Sort)
    ->ArgName("order")
    ->Arg(stNameNaturalA)
    ->Arg(stDateA)
    ->Arg(stEXIFDateD)
    ->Arg(stSizeD)
    ->Arg(stFolderNaturalA)
    ->Arg(stFileTypeA)
    ->Unit(benchmark::kMillisecond);

// A filter change and a re-sort, as choosing "Non RAW" and then "Sort: Name -->" costs.
void BM_FilterThenSort(benchmark::State& state) {
  Items& items = TheItems();
  const TTW_SearchCompareFilter filter = FilterOf(kType4);
  const std::uint8_t mode = 0;
  const TW_ThumbFilter predicate(filter, mode, IsXyz);
  const TLumigridOnSearchCompare compare = [&](TThumbEx* t, int, bool& r) { r = predicate.Passes(*t); };
  for (auto _ : state) {
    auto sorted = SortedThumbList(items.all, stNameNaturalA);
    auto visible = PredicateFilterVisible(sorted, compare);
    benchmark::DoNotOptimize(visible);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_FilterThenSort)->Unit(benchmark::kMillisecond);

}  // namespace
