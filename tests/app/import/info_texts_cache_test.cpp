// Texts saved in the information window rewrite the picture but keep its file date (and, for a
// text of the same length, its size): the cache key of name, size and date then stays, so the
// grid must drop the picture's record itself, or every later browse shows the old texts.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>

#include "common/image_fixtures.h"
#include "common/picture_grid.h"
#include "platform/imaging/imaging.h"
#include "thumbs/core/lumigrid_info_texts.h"
#include "thumbs/ui/lumigrid.h"
#include "thumbs/ui/lumigrid_infoform.h"

namespace {

TEST(InfoTextsCache, ATextSavedInTheInformationWindowIsWhatTheNextBrowseShows) {
  PictureGrid pictures(0);
  fixtures::JpegRecipe recipe = fixtures::Sized(64, 48);
  recipe.dateTimeOriginal = QStringLiteral("2025:05:05 09:30:00");
  recipe.xpTitle = QStringLiteral("cat");
  const QString path = fixtures::WriteJpeg(pictures.Pic(0), recipe);
  TLumigrid& grid = pictures.Grid();
  ASSERT_TRUE(pictures.BrowseWithCache("InfoTexts"));
  ASSERT_EQ(grid.ItemCount(), 1);
  ASSERT_EQ(grid.GetVisibleItem(0)->ExifXPTitle, "cat");
  const qint64 size = QFileInfo(path).size();

  grid.ShowItemInfo(grid.GetVisibleItem(0));
  ASSERT_NE(grid.InfoForm, nullptr);
  grid.InfoForm->SG2->item(irTitle, 0)->setText("dog");  // as long as before
  grid.InfoForm->Button_save->click();
  ASSERT_EQ(tw::ReadImageInfo(path).xpTitle, "dog");
  ASSERT_EQ(QFileInfo(path).size(), size) << "the case this test is for: the same cache key";

  grid.BrowseFolder(pictures.Folder());
  ASSERT_TRUE(pictures.WaitForLoads(2));
  grid.StopLoading();
  ASSERT_EQ(grid.ItemCount(), 1);
  EXPECT_EQ(grid.GetVisibleItem(0)->ExifXPTitle, "dog") << "the cache gave the old text";
}

}  // namespace
