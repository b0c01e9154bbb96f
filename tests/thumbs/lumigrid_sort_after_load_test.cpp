// A fresh browse sorted by an order whose keys the load reads (the EXIF date): the list is
// sorted when it is built, before any date is read, and sorted again when the load ends, with
// the user's filter, selection and scroll position kept. Real JPEGs, the real background loader.
#include <gtest/gtest.h>

#include <QDir>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include "common/image_fixtures.h"
#include "platform/datetime.h"
#include "platform/main_thread_invoker.h"
#include "thumbs/ui/lumigrid.h"

namespace {

constexpr int kWaitMs = 30000;
constexpr int kPictures = 40;
// Left out by the application's filter once the list is built, as the main window's thumbnail
// filter does: the re-sort must not show them again.
const QStringList kFilteredOut = {QStringLiteral("p03.jpg"), QStringLiteral("p22.jpg")};

bool WaitFor(const std::function<bool()>& Done) {
  return tw::MainThreadInvoker::Instance().WaitServingUntil(Done, kWaitMs);
}

QStringList NamesInOrder(const QList<TThumbEx*>& Items) {
  QStringList names;
  for (const TThumbEx* item : Items) names << item->FileName;
  return names;
}

// One line of names, so that a failure shows which names moved or appeared.
std::string Line(const QStringList& Names) { return Names.join(u' ').toStdString(); }

class SortAfterLoad : public ::testing::TestWithParam<TLG_Browser_SortType> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    pics_ = root_.filePath(QStringLiteral("pics"));
    ASSERT_TRUE(QDir().mkpath(pics_));
    // Taken in an order other than that of their names: p<i> in the year 2000 + (7 i mod 40).
    for (int i = 0; i < kPictures; ++i) {
      fixtures::JpegRecipe r = fixtures::Sized(64, 48);
      const int year = 2000 + (7 * i) % kPictures;
      r.dateTimeOriginal = QStringLiteral("%1:06:21 10:00:00").arg(year);
      const QString name = QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
      fixtures::WriteJpeg(pics_ + u'/' + name, r);
      byName_ << name;
      byYear_[year - 2000] = name;
    }
  }

  QTemporaryDir root_;
  QString pics_;
  QStringList byName_;
  QString byYear_[kPictures];
};

TEST_P(SortAfterLoad, TheLoadEndSortsByTheDatesItReadKeepingSelectionAndScrollPosition) {
  const TLG_Browser_SortType order = GetParam();
  auto grid = std::make_unique<TLumigrid>();
  grid->resize(400, 300);
  grid->SetThumbSize(100);
  grid->SetSortType(order);
  // Slow decodes leave time to select and scroll while the load runs, as a user would.
  grid->LoaderDecodeFile = [](TThumbEx& Item, TLG_Browser_DrawThumbnailFunc Drawer) {
    QThread::msleep(15);
    Item.LoadFromFileWithDrawer(Item.FileName_Full, Drawer);
  };
  bool built = false, finished = false;
  QStringList orderAtFinish;
  grid->OnItemSearchCompare = [](TThumbEx* Item, int, bool& Passes) {
    Passes = !kFilteredOut.contains(Item->FileName);
  };
  grid->OnInitialized = [&](QObject*, TLG_Browser_CurrentBrowsingMode) {
    grid->ApplyItemFilter();
    built = true;
  };
  grid->OnfinishedLoading = [&](TLumigrid* G) {
    finished = true;
    orderAtFinish = NamesInOrder(G->Lists().VisibleItems());
  };
  grid->BrowseFolder(pics_);
  ASSERT_TRUE(WaitFor([&] { return built; }));
  ASSERT_TRUE(grid->LoaderRunning()) << "the load ended before the user could act";
  // Built before any date was read: every key is missing, the names decide.
  ASSERT_EQ(Line(NamesInOrder(grid->Lists().AllItems())), Line(byName_));
  QStringList shownByName = byName_;
  for (const QString& name : kFilteredOut) shownByName.removeOne(name);
  ASSERT_EQ(Line(NamesInOrder(grid->Lists().VisibleItems())), Line(shownByName));

  grid->SelectItem(5);
  grid->SelectItem(30);
  TThumbEx* anchor = grid->GetVisibleItem(30);
  const QList<TThumbEx*> selected = grid->Lists().SelectedItems();
  ASSERT_FALSE(grid->ScrollBar()->isHidden()) << "the items fill more than the view";
  grid->ScrollToRow(3);
  const int scrolled = grid->ScrollBar()->value();
  ASSERT_GT(scrolled, 0);

  ASSERT_TRUE(WaitFor([&] { return finished; }));
  grid->StopLoading();
  QStringList expected(std::begin(byYear_), std::end(byYear_));
  if (order == stEXIFDateD) std::reverse(expected.begin(), expected.end());
  QStringList expectedShown = expected;
  for (const QString& name : kFilteredOut) expectedShown.removeOne(name);
  EXPECT_EQ(Line(orderAtFinish), Line(expectedShown)) << "sorted when the load ended, before it was announced";
  EXPECT_EQ(Line(NamesInOrder(grid->Lists().AllItems())), Line(expected));
  EXPECT_EQ(Line(NamesInOrder(grid->Lists().VisibleItems())), Line(expectedShown)) << "the filter still holds";
  for (const TThumbEx* item : grid->Lists().AllItems())
    EXPECT_EQ(item->Visible, !kFilteredOut.contains(item->FileName)) << item->FileName.toStdString();
  EXPECT_EQ(grid->Lists().SelectedItems(), selected);
  EXPECT_EQ(grid->AnchorIndex(), grid->IndexOfVisibleItem(anchor)) << "the anchor follows its item";
  EXPECT_EQ(grid->ScrollBar()->value(), scrolled) << "the view stays where the user put it";
  EXPECT_EQ(grid->Lists().CheckInvariants(), QString());
}

INSTANTIATE_TEST_SUITE_P(ExifDateOrders, SortAfterLoad, ::testing::Values(stEXIFDateA, stEXIFDateD));

}  // namespace
