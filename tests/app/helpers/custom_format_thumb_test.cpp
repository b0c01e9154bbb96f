// The placeholder thumbnail of custom formats.
#include "app/helpers/custom_format_thumb.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// For W = 40 the loop paints columns 0 to 19, so pixel (0,0) is red and pixel (39,29) is fully
// transparent for any height; the tests read exactly these two corners.
QImage Picture(int W, int H) {
  // Opaque red left half, transparent right half: the background shows through on the right.
  QImage p(W, H, QImage::Format_ARGB32);
  p.fill(Qt::transparent);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W / 2; ++x) p.setPixelColor(x, y, QColor(255, 0, 0));
  return p;
}

// A bitmap of one colour in a chosen format, used as what the picture is drawn onto, so a case can
// vary the format and colour independently.
QImage Filled(int W, int H, QImage::Format F, QColor C) {
  QImage b(W, H, F);
  b.fill(C);
  return b;
}

// Per the cases, the result always takes the picture's 40x30 size and the RGB888 format; the
// transparent corner shows the old colour only when the old bitmap was RGB888 (green, or 1x1
// black), while an ARGB32 or null bitmap gives white.
TEST(CustomFormatThumb, DrawsThePictureOnTheThumbnailsBackground) {
  const struct {
    QImage Bitmap;
    QColor Background;
  } cases[] = {
      {Filled(50, 50, QImage::Format_RGB888, QColor(10, 200, 30)), QColor(10, 200, 30)},
      {Filled(50, 50, QImage::Format_ARGB32, QColor(10, 200, 30)), QColor(Qt::white)},
      {QImage(), QColor(Qt::white)},
      {Filled(1, 1, QImage::Format_RGB888, QColor(0, 0, 0)), QColor(0, 0, 0)},
  };
  const QImage picture = Picture(40, 30);
  for (const auto& c : cases) {
    QImage bitmap = c.Bitmap;
    bool ok = true;
    // A successful draw must return true and also clear ok, which starts true; every case checks
    // both.
    ASSERT_TRUE(TW_DrawCustomFormatPicture(picture, ok, bitmap));
    EXPECT_FALSE(ok);
    EXPECT_EQ(bitmap.size(), QSize(40, 30));
    EXPECT_EQ(bitmap.format(), QImage::Format_RGB888);
    EXPECT_EQ(bitmap.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(bitmap.pixelColor(39, 29), c.Background);
  }
}

// With a null picture the call returns false, leaves ok true and the bitmap bit for bit as it was;
// an installed null picture makes DrawCustomFormatThumb do the same.
TEST(CustomFormatThumb, WithoutAPictureNothingIsDrawn) {
  QImage bitmap = Filled(50, 50, QImage::Format_RGB888, Qt::blue);
  const QImage before = bitmap;
  bool ok = true;
  EXPECT_FALSE(TW_DrawCustomFormatPicture(QImage(), ok, bitmap));
  EXPECT_TRUE(ok);
  EXPECT_EQ(bitmap, before);
  TW_InstallCustomFormatPicture(QImage());
  EXPECT_FALSE(DrawCustomFormatThumb(ok, bitmap, "/x/a.xyz", 0));
  EXPECT_EQ(bitmap, before);
}

// Four threads of 50 draws each must give 200 good results; each thread's background red is t * 40
// (0, 40, 80, 120), so a bitmap mixed up between threads shows a wrong colour at (63,47).
TEST(CustomFormatThumb, TheInstalledPictureIsDrawnFromSeveralThreadsAtOnce) {
  TW_InstallCustomFormatPicture(Picture(64, 48));
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&good, t] {
      for (int i = 0; i < 50; ++i) {
        QImage bitmap = Filled(50, 50, QImage::Format_RGB888, QColor(t * 40, 0, 0));
        bool ok = true;
        if (DrawCustomFormatThumb(ok, bitmap, "f.xyz", 0) && !ok && bitmap.size() == QSize(64, 48) &&
            bitmap.pixelColor(63, 47) == QColor(t * 40, 0, 0))
          ++good;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(good.load(), 200);
  // Uninstalled again so later tests start with no picture installed.
  TW_InstallCustomFormatPicture(QImage());
}

// A customformat.png in the given folder is preferred; an empty folder or one without that file
// gives the built-in 100x100 picture.
TEST(CustomFormatThumb, TheProgramFoldersPictureWinsOverTheBuiltInOne) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  EXPECT_EQ(TW_LoadCustomFormatPicture(folder).size(), QSize(100, 100));  // built in
  EXPECT_EQ(TW_LoadCustomFormatPicture(QString()).size(), QSize(100, 100));
  ASSERT_TRUE(Filled(33, 22, QImage::Format_RGB888, Qt::red).save(folder + "customformat.png"));
  EXPECT_EQ(TW_LoadCustomFormatPicture(folder).size(), QSize(33, 22));
  // The built-in picture is transparent around the page.
  const QImage builtIn = TW_DefaultCustomFormatPicture();
  EXPECT_EQ(builtIn.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(builtIn.pixelColor(50, 80).alpha(), 255);
}

}  // namespace
