// What a BMP file's headers say about how its pixels are stored: read for the layout a turn must
// keep, and for choosing the reader that decodes its bit fields right.
#pragma once

#include <QList>
#include <QRgb>
#include <QString>

#include <array>
#include <optional>

namespace tw::imaging_detail {

struct BmpHeader {
  quint32 headerSize = 0;  // 12 (OS/2 core), 40, 64, 108 (V4), 124 (V5), ...
  int bits = 0;            // per pixel
  quint32 compression = 0; // 0 none, 1 RLE8, 2 RLE4, 3 bit fields, 6 bit fields with alpha
  qint64 width = 0, height = 0;  // the height as a count of rows
  // Red, green, blue and alpha masks of 16- and 32-bit pixels: those the file states, or the
  // ones its format implies without them (5 bits each at 16 bits, 8 at 32, no alpha).
  std::array<quint32, 4> masks{};
  QList<QRgb> palette;     // the colour table in its order (opaque), up to 256 entries
};

// Nothing when the file is no BMP or its headers are cut short.
std::optional<BmpHeader> ReadBmpHeader(const QString& path);

// True when a mask of a 16- or 32-bit BMP is not a run of exactly 8 bits: Qt's reader shifts such
// fields into 8 bits instead of scaling them (5-bit white 31 becomes 248) and reads fields wider
// than 8 bits as 0, so ImageMagick decodes them.
bool BmpFieldsNeedScaling(const BmpHeader& header);

}  // namespace tw::imaging_detail
