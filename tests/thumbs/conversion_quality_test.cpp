// "Duplicate and Convert to" JPG saves each picture with the parameters read from it: a JPEG
// copy keeps its source's quality (estimated from its quantisation tables), chroma subsampling
// and progressive coding, so a fine camera picture is not squeezed to a default quality, and a
// picture of another format still gets the default.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "common/fake_item_grid.h"
#include "common/image_fixtures.h"
#include "platform/imaging/imaging.h"
#include "thumbs/core/lumigrid_shell_processor.h"

namespace {

// Fine detail everywhere, so that the quality shows in the file size.
QImage NoisePicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = random.generate() | 0xff000000u;
  }
  return image;
}

struct SourceCase {
  const char* name;
  int quality;
  QSize sampling;
  bool progressive;
};

TEST(ConversionQuality, AJpegCopyKeepsItsSourcesQualitySamplingAndCoding) {
  QTemporaryDir dir;
  FakeItemGrid grid;
  TLumigridShellProcessor processor(&grid);
  const SourceCase sources[] = {
      {"fine", 100, QSize(1, 1), false},
      {"camera", 97, QSize(2, 1), false},
      {"web", 75, QSize(2, 2), true},
  };
  const QImage picture = NoisePicture(160, 120);
  for (const SourceCase& c : sources) {
    tw::SaveParameters params;
    params.jpegQuality = c.quality;
    params.jpegSampling = c.sampling;
    params.jpegProgressive = c.progressive;
    const QString path = dir.filePath(QString(c.name) + ".jpg");
    tw::SaveImage(picture, path, params);
    grid.Select(grid.AddFileItem(path));
  }
  const QString png = fixtures::WritePicture(dir.filePath("drawing.png"), picture);
  grid.Select(grid.AddFileItem(png));

  const tw::FileJobReport report = processor.ConvertFiles(QString(), ".jpg", 1, 2);
  ASSERT_FALSE(report.HasProblems()) << report.Summary().toStdString();

  for (const SourceCase& c : sources) {
    SCOPED_TRACE(c.name);
    const QString source = dir.filePath(QString(c.name) + ".jpg");
    const QString copy = dir.filePath(QString(c.name) + "1.jpg");
    const tw::PictureLayout layout = tw::ReadPictureLayout(copy);
    EXPECT_EQ(layout.jpegQuality, c.quality);
    EXPECT_EQ(layout.jpegSampling, c.sampling);
    EXPECT_EQ(layout.jpegProgressive, c.progressive);
    // Decoded and encoded again at the same settings: about the same size.
    EXPECT_GT(QFileInfo(copy).size(), QFileInfo(source).size() * 9 / 10);
  }
  // A picture without JPEG settings of its own is written at the default quality.
  EXPECT_EQ(tw::ReadPictureLayout(dir.filePath("drawing.jpg")).jpegQuality,
            tw::SaveParameters{}.jpegQuality);
}

}  // namespace
