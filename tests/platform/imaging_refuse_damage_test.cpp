// Loads that refuse damaged data: every decoder that reads past damage (making up the rest)
// says so when asked (tw::ImageDamaged), while an ordinary load still gives the picture for
// viewing; sound files of the same kinds are never taken for damaged ones; and a lossless JPEG
// turn refuses damaged data with the same error, leaving the file as it was.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/damaged_pictures.h"
#include "common/image_fixtures.h"
#include "platform/imaging/imaging.h"

namespace {

using fixtures::Damage;

struct DecoderCase {
  const char* name;
  const char* file;
  Damage damage;
};

void PrintTo(const DecoderCase& c, std::ostream* os) { *os << c.name; }

class RefuseDamage : public ::testing::TestWithParam<DecoderCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp_.isValid()); }
  QString Path(const char* name) const { return tmp_.path() + "/" + name; }
  static tw::LoadOptions Refusing() {
    tw::LoadOptions options;
    options.refuseDamaged = true;
    return options;
  }

  QTemporaryDir tmp_;
};

TEST_P(RefuseDamage, DamagedDataIsRefusedOnlyWhenAskedAndSoundDataNever) {
  const DecoderCase& c = GetParam();
  const QString path = Path(c.file);
  fixtures::WriteIntact(path, c.damage);
  EXPECT_EQ(tw::LoadImage(path, Refusing()).size(), QSize(fixtures::kDamagedWidth, fixtures::kDamagedHeight));

  fixtures::WriteDamaged(path, c.damage);
  EXPECT_EQ(tw::LoadImage(path, tw::LoadOptions{}).size(),
            QSize(fixtures::kDamagedWidth, fixtures::kDamagedHeight))
      << "a damaged picture still shows";
  tw::LoadOptions thumbnail;  // the row-by-row reduced decode of a thumbnail reads past it too
  thumbnail.targetWidth = thumbnail.targetHeight = 16;
  EXPECT_FALSE(tw::LoadImage(path, thumbnail).isNull());
  EXPECT_THROW(tw::LoadImage(path, Refusing()), tw::ImageDamaged);
}

INSTANTIATE_TEST_SUITE_P(
    Decoders, RefuseDamage,
    ::testing::Values(DecoderCase{"TiffLzw", "lzw.tif", Damage::TiffLzwStripsZeroed},
                      DecoderCase{"TiffDeflate", "deflate.tif", Damage::TiffDeflateStripsZeroed},
                      DecoderCase{"TiffPackBits", "packbits.tif", Damage::TiffPackBitsStripsZeroed},
                      DecoderCase{"TiffJpeg", "jpeg.tif", Damage::TiffJpegStripsZeroed},
                      DecoderCase{"TiffCmyk16Lzw", "cmyk16.tif", Damage::TiffCmyk16LzwStripsZeroed},
                      DecoderCase{"PngTextCrc", "text.png", Damage::PngTextCrcBroken},
                      // libpng takes the rows the header declares and calls the rest a benign
                      // error, which it otherwise only warns of.
                      DecoderCase{"PngRowsPastItsHeight", "long.png", Damage::PngRowsPastItsHeight},
                      DecoderCase{"Bmp", "cut.bmp", Damage::BmpCut},
                      DecoderCase{"Jpeg", "zeroed.jpg", Damage::JpegScanZeroed}),
    [](const ::testing::TestParamInfo<DecoderCase>& info) { return std::string(info.param.name); });

TEST(RefuseDamageJpeg, ALosslessTurnOfDamagedDataIsRefusedWithTheFileUntouched) {
  QTemporaryDir tmp;
  const QString path = tmp.path() + "/zeroed.jpg";
  const QByteArray damaged = fixtures::WriteDamaged(path, Damage::JpegScanZeroed);
  EXPECT_THROW(tw::LosslessJpegTransform(path, tw::JpegTransform::Rotate90Clockwise), tw::ImageDamaged);
  EXPECT_EQ(fixtures::ReadBytes(path), damaged);
}

}  // namespace
