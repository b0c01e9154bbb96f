// Where the pixel data of a picture file lies, for tests that damage exactly that data and
// leave the file's header and directory readable (a partly decodable picture).
#pragma once

#include <QList>
#include <QString>

namespace tw {

struct ByteRange {
  qint64 offset = 0;
  qint64 length = 0;
};

// The strips (or tiles) of the first picture of a TIFF file, in the order the file lists them.
// Throws ImageError when the file cannot be read as a TIFF.
QList<ByteRange> TiffPixelDataRanges(const QString& path);

// The chunks of a PNG file's bytes named `type` ("IDAT", "tEXt", ...): each range covers the
// chunk's data only; the CRC is the 4 bytes after it. Empty when there is none.
QList<ByteRange> PngChunkDataRanges(const QByteArray& png, const char* type);

}  // namespace tw
