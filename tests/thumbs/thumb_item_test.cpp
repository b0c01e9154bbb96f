// The thumbnail item's data: copying, setters and their notifications, captions, device items.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/testing/fake_camera.h"
#include "platform/datetime.h"
#include "thumbs/core/lumigrid_utils.h"
#include "thumbs/core/thumb.h"

namespace {

class FormatsPinned : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = tw::Formats();
    tw::SetFormats(tw::FixedFormats());
  }
  void TearDown() override { tw::SetFormats(saved_); }
  tw::FormatSettings saved_;
};

// Records every notification an item sends.
struct RecordingOwner : TThumbOwner {
  std::vector<std::string> calls;
  void OnVisibleChanged(TThumbEx* i) override { calls.push_back("visible " + Name(i)); }
  void OnSelectedChanged(TThumbEx* i) override { calls.push_back("selected " + Name(i)); }
  void OnCheckedChanged(TThumbEx* i) override { calls.push_back("checked " + Name(i)); }
  void OnRotationChanged(TThumbEx* i) override { calls.push_back("rotation " + Name(i)); }
  static std::string Name(TThumbEx* i) { return i->FileName.toStdString(); }
};

TEST(ThumbItemTest, InitialValues) {
  TThumbEx item;
  EXPECT_TRUE(item.ThumbOk);
  EXPECT_FALSE(item.LoadDone || item.Queued || item.Processed || item.Selected);
  EXPECT_TRUE(item.Bitmap.isNull());
  EXPECT_EQ(item.ExifFileDate, -1);
  EXPECT_EQ(item.FileDate, 0);
  EXPECT_EQ(item.Picture_Res, 150);
  EXPECT_EQ(item.FrameColor, QColor(0, 128, 255));
  EXPECT_EQ(item.FrameSelectedColor, InvertColor(item.FrameColor));
  EXPECT_EQ(item.ItemWidth, 120);
  EXPECT_EQ(item.HitPoint, QPoint(-1, -1));
  EXPECT_TRUE(item.Checked);
  EXPECT_TRUE(item.Visible);
  EXPECT_EQ(item.Rotation, rotNone);
  EXPECT_EQ(item.CaptionSettings, (TLG_Thumb_CaptionsSettings{cap_ShowFileName, cap_ShowDateTime}));
  EXPECT_EQ(item.RotateButtonWidth, 16);
  EXPECT_EQ(item.Owner, nullptr);
}

TEST(ThumbItemTest, SettersTellTheOwnerEvenWithoutAChange) {
  RecordingOwner owner;
  TThumbEx item;
  item.FileName = QStringLiteral("a.jpg");
  item.Owner = &owner;
  item.SetSelected(true);
  item.SetChecked(true);  // unchanged, still told
  item.SetRotation(rotClockwise);
  item.SetVisible(false);
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"selected a.jpg", "checked a.jpg",
                                                   "rotation a.jpg", "visible a.jpg"}));
  EXPECT_TRUE(item.Selected);
  EXPECT_EQ(item.Rotation, rotClockwise);
  EXPECT_FALSE(item.Visible);
  // Without an owner the setters just write.
  TThumbEx lone;
  lone.SetSelected(true);
  EXPECT_TRUE(lone.Selected);
}

TEST(ThumbItemTest, AssignCopiesSilentlyAndDeeply) {
  RecordingOwner owner;
  TThumbEx source;
  source.Owner = &owner;
  source.SetFileName(QStringLiteral("/pics/b.jpg"));
  source.FileSize = qint64(5) << 32;  // beyond 32 bits
  source.ExifFileDate = 45000.5;
  source.ExifXPTitle = QStringLiteral("title");
  source.Selected = true;
  source.Checked = false;
  source.Rotation = rotCounterClockwise;
  source.Visible = false;
  source.ShowFlags = sfCaptions;
  source.Captions = QStringList{QStringLiteral("b.jpg")};
  source.Bitmap = QImage(10, 8, QImage::Format_RGB888);
  source.Bitmap.fill(Qt::red);
  source.IDString = QStringLiteral("key");

  TThumbEx copy;
  copy.Assign(source);
  EXPECT_TRUE(owner.calls.empty());  // Assign tells nobody
  EXPECT_EQ(copy.FileName_Full, QStringLiteral("/pics/b.jpg"));
  EXPECT_EQ(copy.Path, QStringLiteral("/pics/"));
  EXPECT_EQ(copy.FileSize, qint64(5) << 32);
  EXPECT_EQ(copy.ExifFileDate, 45000.5);
  EXPECT_EQ(copy.ExifXPTitle, QStringLiteral("title"));
  EXPECT_TRUE(copy.Selected);
  EXPECT_FALSE(copy.Checked);
  EXPECT_EQ(copy.Rotation, rotCounterClockwise);
  EXPECT_FALSE(copy.Visible);
  EXPECT_EQ(copy.Captions, source.Captions);
  EXPECT_EQ(copy.Owner, &owner);
  EXPECT_EQ(copy.IDString, QStringLiteral("key"));
  // The picture is a deep copy: changing one leaves the other.
  EXPECT_EQ(copy.Bitmap, source.Bitmap);
  copy.Bitmap.fill(Qt::blue);
  EXPECT_EQ(QColor(source.Bitmap.pixel(0, 0)), QColor(Qt::red));

  // The plain item's copy leaves Selected alone.
  TThumb base;
  base.Assign(source);
  EXPECT_FALSE(base.Selected);
  EXPECT_EQ(base.FileName, QStringLiteral("b.jpg"));
}

TEST(ThumbItemTest, LoaderCopiesNeverCarryTheOwnerNorUndoTheUsersClicks) {
  RecordingOwner owner;
  TThumbEx gridItem;
  gridItem.Owner = &owner;
  gridItem.SetFileName(QStringLiteral("/pics/c.jpg"));

  // The work item takes the grid item's data but stays without owner.
  TThumbEx work;
  work.AssignKeepingOwner(gridItem);
  EXPECT_EQ(work.Owner, nullptr);
  work.SetRotation(rotClockwise);  // during the load: reaches nobody
  work.ExifXPAuthor = QStringLiteral("me");
  EXPECT_TRUE(owner.calls.empty());

  // Meanwhile the user clicked the grid item.
  gridItem.Selected = true;
  gridItem.Checked = false;
  gridItem.Visible = false;
  gridItem.AssignLoadResult(work);
  EXPECT_EQ(gridItem.Owner, &owner);
  EXPECT_TRUE(gridItem.Selected);
  EXPECT_FALSE(gridItem.Checked);
  EXPECT_FALSE(gridItem.Visible);
  EXPECT_EQ(gridItem.Rotation, rotClockwise);
  EXPECT_EQ(gridItem.ExifXPAuthor, QStringLiteral("me"));
}

TEST(ThumbItemTest, SetFileNameSplitsThePath) {
  struct Case {
    const char *full, *name, *path, *ext;
  } const cases[] = {
      {"/home/u/Pictures/IMG_0001.JPG", "IMG_0001.JPG", "/home/u/Pictures/", ".JPG"},
      {"/a/archive.tar.gz", "archive.tar.gz", "/a/", ".gz"},
      {"/a.b/README", "README", "/a.b/", ""},
      {"/.hidden", ".hidden", "/", ".hidden"},
  };
  for (const Case& c : cases) {
    TThumb item;
    item.SetFileName(QString::fromUtf8(c.full));
    EXPECT_EQ(item.FileName.toStdString(), c.name);
    EXPECT_EQ(item.Path.toStdString(), c.path);
    EXPECT_EQ(item.Extension.toStdString(), c.ext);
  }
}

TEST(ThumbItemTest, CalcBufferSizeKeepsTheLongerSideWithinTheBuffer) {
  struct Case {
    int w, h, outW, outH;
  } const cases[] = {
      {4000, 3000, 100, 75}, {3000, 4000, 75, 100}, {200, 200, 100, 100},
      {60, 45, 60, 45},      {100, 100, 100, 100}, {3000, 1, 100, 1},  // never below one pixel
      {300, 200, 100, 67},
  };
  TThumb item;
  item.Buffer_ThumbSize = 100;
  for (const Case& c : cases) {
    int w = -1, h = -1;
    item.CalcBufferSize(w, h, c.w, c.h);
    EXPECT_EQ(QSize(w, h), QSize(c.outW, c.outH)) << c.w << "x" << c.h;
  }
}

TEST(ThumbItemTest, ThumbAspectMatchesAndItemKinds) {
  TThumbEx item;
  item.Picture_Width = 4000;
  item.Picture_Height = 3000;
  item.BufferWidth = 100;
  item.BufferHeight = 75;
  EXPECT_TRUE(ThumbAspectMatches(item));
  item.BufferWidth = 75;
  item.BufferHeight = 100;
  EXPECT_FALSE(ThumbAspectMatches(item));  // turned
  item.Picture_Height = 0;
  EXPECT_TRUE(ThumbAspectMatches(item));

  item.Selected = true;
  item.Checked = false;
  EXPECT_TRUE(ItemMatchesKind(item, 0));
  EXPECT_FALSE(ItemMatchesKind(item, 1));
  EXPECT_TRUE(ItemMatchesKind(item, 7));
}

TEST(ThumbItemTest, FreeItemListDeletesAndEmpties) {
  std::vector<TThumbEx*> list{new TThumbEx, nullptr, new TThumbEx};
  FreeItemList(list);
  EXPECT_TRUE(list.empty());
}

TEST(ThumbItemTest, LoadFromBitmapScalesIntoTheBuffer) {
  TThumbEx item;
  item.Buffer_ThumbSize = 100;
  QImage picture(400, 200, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);  // flattened onto the background
  item.BackColor = QColor(1, 2, 3);
  item.LoadFromBitmap(picture);
  EXPECT_EQ(item.Bitmap.size(), QSize(100, 50));
  EXPECT_EQ(item.Bitmap.format(), QImage::Format_RGB888);
  EXPECT_EQ(QColor(item.Bitmap.pixel(5, 5)), QColor(1, 2, 3));
  EXPECT_EQ(QSize(item.BufferWidth, item.BufferHeight), QSize(100, 50));
  item.LoadFromBitmap(QImage());  // nothing
  EXPECT_EQ(item.Bitmap.size(), QSize(100, 50));
}

using ThumbCaptionTest = FormatsPinned;

TEST_F(ThumbCaptionTest, SizeTexts) {
  struct Case {
    qint64 size;
    const char* text;
  } const cases[] = {
      {0, "0 Kb"},           {300, "0.3 Kb"},      {1536, "1.5 Kb"},
      {1075, "1 Kb"},        {1048576, "1024 Kb"}, {1572864, "1.5 Mb"},
      {2097152, "2 Mb"},     {qint64(3) << 30, "3072 Mb"},
      {1048576 + 52429, "1.1 Mb"},  // 1.05000019 rounds up
  };
  for (const Case& c : cases) EXPECT_EQ(FileSizeCaption(c.size).toStdString(), c.text) << c.size;
  tw::FormatSettings comma = tw::FixedFormats();
  comma.decimalSeparator = u',';
  tw::SetFormats(comma);
  EXPECT_EQ(FileSizeCaption(1572864), QStringLiteral("1,5 Mb"));
}

TEST_F(ThumbCaptionTest, LinesComeInTheirFixedOrder) {
  TThumbEx item;
  item.FileName = QStringLiteral("IMG_0001.JPG");
  item.FileDate = tw::EncodeDateTime(2024, 3, 5, 7, 8, 9);
  item.ExifFileDate = tw::EncodeDateTime(2023, 12, 31, 23, 59, 30);
  item.ExifXPAuthor = QStringLiteral("Ann");
  item.ExifXPTitle = QString();  // empty: "????"
  item.ExifXPComments = QStringLiteral("note");
  item.FileSize = 1572864;
  item.Picture_Width = 4000;
  item.Picture_Height = 3000;
  item.SetCaptionSettings(TLG_Thumb_CaptionsSettings::fromByte(0xFF));
  EXPECT_EQ(item.Captions, (QStringList{"IMG_0001.JPG", "2024-03-05 07:08", "2023-12-31 23:59",
                                        "Ann", "????", "note", "1.5 Mb", "4000 X 3000"}));

  item.ExifFileDate = tw::kNoDate;
  item.SetCaptionSettings({cap_ShowEXIFDateTime, cap_ShowDimensions});
  EXPECT_EQ(item.Captions, (QStringList{"????/??/?? ??:??", "4000 X 3000"}));
  item.ExifFileDate = tw::kNoExifBlock;
  item.BuildCaptions();
  EXPECT_EQ(item.Captions.first(), QStringLiteral("????/??/?? ??:??"));
  item.SetCaptionSettings({});
  EXPECT_TRUE(item.Captions.isEmpty());
}

TEST_F(ThumbCaptionTest, CaptionBandFollowsTheLineCount) {
  TThumbEx item;
  QFont font;
  font.setPointSize(8);
  item.SetCaptionFont(font);
  item.SetShowFlags(sfCaptions);
  EXPECT_EQ(item.CaptionHeight, 32);
  item.SetCaptionSettings(TLG_Thumb_CaptionsSettings::fromByte(0x07));
  EXPECT_EQ(item.CaptionHeight, 48);
  EXPECT_EQ(item.ItemHeight, 120 + 48);
  item.SetShowFlags(0);
  EXPECT_EQ(item.ItemHeight, 120);
}

TEST_F(ThumbCaptionTest, DeviceItemTakesTheCamerasFacts) {
  tw::FakeCamera camera;
  QImage thumb(160, 120, QImage::Format_RGB32);
  thumb.fill(QColor(0, 200, 0));
  auto& jpg = camera.AddItem(QStringLiteral("/DCIM/100TEST/IMG_0007.JPG"), QByteArray(5000, 'x'),
                             tw::EncodeDateTime(2022, 6, 1, 12, 30, 0));
  jpg.width = 4000;
  jpg.height = 3000;
  jpg.thumbnail = thumb;
  const tw::CameraItemRef ref = jpg.ref;
  camera.AddItem(QStringLiteral("/DCIM/100TEST/NOTHUMB.jpg"), QByteArray(10, 'y'));

  TThumbEx item;
  item.ExifXPTitle = QStringLiteral("stale");
  item.LoadFromDevice(camera, ref);
  EXPECT_TRUE(item.IsDeviceItem);
  EXPECT_EQ(item.DeviceItem, ref);
  EXPECT_EQ(item.FileName, QStringLiteral("IMG_0007.JPG"));
  EXPECT_EQ(item.FileName_Full, QStringLiteral("IMG_0007.JPG"));
  EXPECT_EQ(item.Extension, QStringLiteral(".JPG"));
  EXPECT_TRUE(item.Path.isEmpty());
  EXPECT_EQ(item.FileSize, 5000);
  EXPECT_EQ(item.FileDate, tw::EncodeDateTime(2022, 6, 1, 12, 30, 0));
  EXPECT_EQ(item.ExifFileDate, item.FileDate);
  EXPECT_FALSE(item.HasExif);
  EXPECT_TRUE(item.ExifXPTitle.isEmpty());
  EXPECT_EQ(item.IDString, MakeIDString(item.FileName_Full, 5000, item.FileDate));
  EXPECT_EQ(QSize(item.Picture_Width, item.Picture_Height), QSize(4000, 3000));
  EXPECT_EQ(item.Bitmap.size(), QSize(100, 75));
  EXPECT_EQ(item.Captions, (QStringList{"IMG_0007.JPG", "2022-06-01 12:30"}));

  // No device thumbnail and no date: the placeholder and the current time.
  TThumbEx bare;
  bare.ThumbSize = 90;
  const TDateTime before = tw::Now();
  bare.LoadFromDevice(camera, camera.Items()[1].ref);
  EXPECT_EQ(bare.Extension, QStringLiteral(".jpg"));
  EXPECT_EQ(bare.Bitmap.size(), QSize(90, 90));
  EXPECT_TRUE(bare.ThumbOk);
  EXPECT_GE(bare.FileDate, before - 1.0 / 86400);
}

}  // namespace
