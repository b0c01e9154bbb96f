// The chosen pictures the loader has not reached get their EXIF dates read before the
// confirmation, so an EXIF grouping places them by the date the picture was taken.
#include "app/import/import_dates.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/import/import_plan.h"
#include "common/image_fixtures.h"
#include "import_planning_fixture.h"

namespace {

using fixtures::JpegRecipe;
using fixtures::Sized;
using fixtures::WriteJpeg;

// Four pictures. taken has an EXIF original date and plain has none; unchosen is left unchecked;
// loaded is marked LoadDone and already has an EXIF date.
TEST(ImportDates, UnloadedChosenPicturesAreReadBeforeGrouping) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  JpegRecipe withExif = Sized(32, 24);
  withExif.dateTimeOriginal = QStringLiteral("2019:07:14 10:20:30");
  const QString taken = WriteJpeg(dir.filePath("taken.jpg"), withExif);
  const QString plain = WriteJpeg(dir.filePath("plain.jpg"), Sized(32, 24));
  const QString unchosen = WriteJpeg(dir.filePath("unchosen.jpg"), withExif);
  const QString loaded = WriteJpeg(dir.filePath("loaded.jpg"), withExif);

  ImportPlanningFixture f;
  f.observer.ShowCheckBoxes = true;
  f.observer.SetDestPath(QStringLiteral("/dest"));
  f.observer.SetDivideTree(true);
  f.SetFolderStyle(1, QStringLiteral("YYYY?MM?DD"), true, 15, QString());
  const TDateTime fileDate = Day(2025, 1, 2);
  TThumbEx* takenItem = f.Add(fileDate, tw::kNoDate, true, true, taken);
  TThumbEx* plainItem = f.Add(fileDate, tw::kNoDate, true, true, plain);
  f.Add(fileDate, tw::kNoDate, true, false, unchosen);
  TThumbEx* loadedItem = f.Add(fileDate, Day(2001, 1, 1), true, true, loaded);
  loadedItem->LoadDone = true;

  const QList<TThumbEx*> missing = ChosenItemsWithoutDates(f.items, f.manager.PickCode());
  // Only the chosen pictures the loader has not finished are returned, in the order they were
  // added, so unchosen and loaded are both left out.
  EXPECT_EQ(missing, (QList<TThumbEx*>{takenItem, plainItem}));
  // Both items passed in are counted, plain included, even though no date is found for it.
  EXPECT_EQ(ReadMissingDates(missing), 2);
  EXPECT_EQ(takenItem->ExifFileDate, tw::EncodeDateTime(2019, 7, 14, 10, 20, 30));
  // plain has no EXIF date, so its value stays negative. Even so, the next query no longer reports
  // it as missing.
  EXPECT_LT(plainItem->ExifFileDate, 0);
  EXPECT_TRUE(ChosenItemsWithoutDates(f.items, f.manager.PickCode()).isEmpty());

  f.manager.BuildDestinationTree();
  const TTW_ImportPlan plan = BuildImportPlan(f.observer, f.manager.Folders);
  QStringList folders;
  for (const TTW_ImportFolderStep& step : plan.Steps) folders << step.Folder;
  // With YYYY?MM?DD divided, taken goes by its EXIF date to 2019/07/14, plain falls back to its
  // file date 2025/01/02, and loaded keeps the 2001/01/01 EXIF date it already had.
  EXPECT_EQ(folders, (QStringList{"/dest/2019/07/14/", "/dest/2025/01/02/", "/dest/2001/01/01/"}));
}

}  // namespace
