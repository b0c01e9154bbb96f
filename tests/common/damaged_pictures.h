#pragma once
// Picture files damaged as failing cards and disks damage them: the header and directory still
// read, the picture data does not (zeroed stretches, a file cut short, broken checksums), or
// header and data disagree (more rows of data than the header declares).
#include <QByteArray>
#include <QString>

namespace fixtures {

enum class Damage {
  TiffLzwStripsZeroed,      // the middle half of every strip zeroed
  TiffDeflateStripsZeroed,
  TiffPackBitsStripsZeroed,
  TiffJpegStripsZeroed,
  TiffCmyk16LzwStripsZeroed,  // 16-bit CMYK inks, interleaved
  PngTextCrcBroken,         // a text chunk's checksum broken
  PngIdatZeroed,            // the middle half of the image data zeroed
  PngCutInIdat,             // the file ends in the middle of its image data
  PngIdatCrcBroken,
  PngRowsPastItsHeight,     // the image data holds 8 rows more than the header says
  BmpCut,                   // the first half of the file only
  PpmCut,
  JpegScanZeroed,           // the middle half of the entropy-coded data zeroed
};

// Size of every picture written here.
inline constexpr int kDamagedWidth = 64, kDamagedHeight = 48;

// Writes the picture intact at `path` (its format fits the damage; the extension is the
// caller's), for checks that sound files are not taken for damaged ones.
void WriteIntact(const QString& path, Damage damage);
// Writes the picture at `path` with the damage done; returns the damaged bytes.
QByteArray WriteDamaged(const QString& path, Damage damage);

}  // namespace fixtures
