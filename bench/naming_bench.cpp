// Naming and grouping an import of 100,000 pictures, facts generated in memory: every target
// file name under a date-time format, every target name under the serial format, and the
// destination tree by day with the folder name and path parts of every node.
#include <benchmark/benchmark.h>

#include <vector>

#include "thumbs/core/destination_tree.h"
#include "thumbs/core/name_building.h"
#include "thumbs/core/shell_rename_formats.h"

namespace {

constexpr int kPictures = 100000;

// Pictures over about three years, a few per hour, some with EXIF dates, in date order with
// every seventh picture out of place (as after a sort by name).
std::vector<TLG_NameFacts> MakeFacts() {
  std::vector<TLG_NameFacts> facts;
  facts.reserve(kPictures);
  const TDateTime start = tw::EncodeDateTime(2007, 1, 1, 8);
  for (int i = 0; i < kPictures; ++i) {
    TLG_NameFacts f;
    f.SourceFile = QStringLiteral("/media/card/DCIM/100CANON/IMG_%1.JPG").arg(i, 5, 10, QChar(u'0'));
    f.FileDate = start + (i % 7 == 0 ? (kPictures - i) : i) * (1.0 / 96.0) + 0.25 / 86400.0;
    f.ExifFileDate = i % 3 == 0 ? tw::kNoDate : f.FileDate - 1.0 / 1440.0;
    f.Index = i;
    facts.push_back(std::move(f));
  }
  return facts;
}

// Arguments: RenameOptions (0 date-time after the subject, 3 serial number) and
// CapitalizeOptions (1 upper case).
void BM_BuildTargetFileNames(benchmark::State& state) {
  const std::vector<TLG_NameFacts> facts = MakeFacts();
  TLG_Shell_FileRenameFormat format = FactoryFileRenameFormat();
  format.Subject = QStringLiteral("Holiday");
  format.RenameOptions = std::uint8_t(state.range(0));
  format.CapitalizeOptions = std::uint8_t(state.range(1));
  format = ResolveFileFormat(format);
  const QString target = QStringLiteral("/home/user/Pictures/Import");
  for (auto _ : state) {
    qsizetype length = 0;
    for (const TLG_NameFacts& f : facts)
      length += BuildTargetFileName(format, f, target, 1970, false).size();
    benchmark::DoNotOptimize(length);
  }
  state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_BuildTargetFileNames)
    ->ArgNames({"rename", "capitalize"})
    ->Args({0, 1})
    ->Args({3, 0})
    ->Unit(benchmark::kMillisecond);

void BM_DestinationTreeByDay(benchmark::State& state) {
  const std::vector<TLG_NameFacts> facts = MakeFacts();
  std::vector<TLG_TreeItemFacts> items;
  items.reserve(facts.size());
  for (const TLG_NameFacts& f : facts) items.push_back({f.FileDate, f.ExifFileDate, false, true});
  TLG_Shell_FolderRenameFormat format = FactoryFolderRenameFormat();
  format.Subject = QStringLiteral("Holiday");
  format = ResolveFolderFormat(format);
  const TDateTime today = tw::EncodeDateTime(2026, 1, 1);
  std::size_t nodesBuilt = 0;
  for (auto _ : state) {
    TLG_Shell_Tree_Folders_NodeArray nodes;
    BuildFolderTreeOf(nodes, items, 5, false, 1, 1970, today);
    for (TLG_Shell_Tree_Folder_Node& node : nodes)
      BuildFolderName(format, node.Date, QString(), node.Folder, node.PathParts);
    nodesBuilt = nodes.size();
    benchmark::DoNotOptimize(nodes.data());
  }
  state.counters["nodes"] = double(nodesBuilt);
  state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_DestinationTreeByDay)->Unit(benchmark::kMillisecond);

}  // namespace
