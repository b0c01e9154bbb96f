// The loader decodes on several threads at once: every decoder must work side by side with
// itself and with the others (libraries with global state are set up once at start-up).
#include "common/image_fixtures.h"
#include "platform/imaging/imaging.h"
#include "platform/testing/test_media.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace fixtures;

TEST(ImagingThreads, DecodersRunSideBySide) {
  QTemporaryDir dir;
  QStringList files;
  JpegRecipe recipe = Sized(96, 64);
  recipe.thumbnail = QuadrantPicture(32, 24);
  recipe.xpTitle = QStringLiteral("x");
  files << WriteJpeg(dir.filePath("a.jpg"), recipe);
  for (const char* ext : {"png", "tif", "gif", "jp2", "bmp", "pcx", "tga", "ico"})
    files << WritePicture(dir.filePath(QStringLiteral("a.") + ext), QuadrantPicture(48, 32));
  tw::WriteTestDng(dir.filePath("a.dng"), 64, 48, QuadrantPicture(32, 24));
  files << dir.filePath("a.dng");
  tw::WriteTestVideo(dir.filePath("a.avi"), 32, 24, 4);
  files << dir.filePath("a.avi");

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 4; ++round)
        for (int i = 0; i < files.size(); ++i) {
          const QString& file = files[(i + t) % files.size()];
          try {
            tw::LoadOptions o;
            o.rawHalfSize = true;
            o.getThumbnail = (round + t) % 3 == 0 && file.endsWith(QLatin1String(".dng"));
            if (tw::LoadImage(file, o).isNull() || tw::ReadImageInfo(file).width == 0) ++failures;
          } catch (const std::exception&) {
            ++failures;
          }
        }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
