// A picture's samples as its file stores them, read apart from the decoders that make pictures
// for the screen: the rewrite of a turned picture reads its new file back with them and holds it
// against the original, and a copy takes its colours from them where the decoders would not
// give the stored values (a TIFF's unassociated alpha, which libtiff premultiplies).
#pragma once

#include <QList>
#include <QRgba64>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

#include "platform/imaging/orientation.h"

class QImage;

namespace tw::imaging_detail {

// How a BMP, PNG, PNM or TIFF file stores its samples, as its header says.
struct StoredLayout {
  QString format;         // "bmp", "png", "pnm", "tiff"
  QSize size;             // as stored (a TIFF's rows before its Orientation tag turns them)
  int orientation = 1;    // TIFF: its Orientation tag; 1 for the others, which show as stored
  int bitsPerSample = 0;  // BMP: bits per pixel
  int channels = 0;       // samples per pixel, extra samples included (a palette index is one)
  int maxValue = 0;       // the largest value a sample can hold (PNM: its maxval)
  // What the channels mean and how they are coded, in the format's own terms (TIFF photometric,
  // extra sample kinds and sample format; PNG colour type and transparent colour; BMP header,
  // compression and bit masks; PNM kind): two files store alike only when these are equal.
  QString coding;
  QList<QRgba64> palette;  // the colour table in its order (PNG: with its tRNS alpha)
  // TIFF: compressed as JPEG, so that every write changes the samples.
  bool lossy = false;
  // TIFF: the codes of its extra samples (0 unspecified, 1 associated alpha, 2 unassociated).
  std::vector<int> extraSamples;
  int photometric = -1;   // TIFF: its PhotometricInterpretation
  int sampleFormat = 1;   // TIFF: its SampleFormat (1 whole numbers)
  int pngColourType = -1; // PNG: its colour type
  bool transparentColour = false;  // PNG: a tRNS chunk names a colour (or palette alphas)

  // Everything but the size and the orientation, which a turn changes.
  bool SameStorage(const StoredLayout& other) const;
};

struct StoredSamples {
  StoredLayout layout;
  int channels = 0;  // per pixel
  int maxValue = 0;  // of the samples: up to 255 they are held in a byte each

  // Room for every sample of the picture, all 0.
  void Allocate() {
    const size_t count = size_t(layout.size.width()) * size_t(layout.size.height()) * size_t(channels);
    narrow.clear();
    wide.clear();
    if (maxValue > 255) wide.assign(count, 0);
    else narrow.assign(count, 0);
  }
  size_t Count() const { return maxValue > 255 ? wide.size() : narrow.size(); }
  void Set(size_t index, std::uint16_t value) {
    if (maxValue > 255) wide[index] = value;
    else narrow[index] = std::uint8_t(value);
  }
  // Rows as stored, top first; palette indices where a palette is read through.
  std::uint16_t At(int x, int y, int channel) const {
    const size_t i = (size_t(y) * size_t(layout.size.width()) + size_t(x)) * size_t(channels) + size_t(channel);
    return maxValue > 255 ? wide[i] : narrow[i];
  }

 private:
  std::vector<std::uint8_t> narrow;
  std::vector<std::uint16_t> wide;
};

// The layout from the header only. Throws ImageError for other formats or unreadable headers.
StoredLayout ReadStoredLayout(const QString& path);
// The samples at the file's own depth: TIFF and PNG through their own libraries without any
// conversion (palette indices, unpremultiplied and extra samples as they are), BMP and PNM
// through ImageMagick at 16 bits, scaled back to the file's depth (their colours: 8 bits a
// channel for BMP, the maxval for PNM). Throws ImageError (ImageDamaged where the library
// reported damage), also for a TIFF compressed as JPEG or with subsampled colours.
StoredSamples ReadStoredSamples(const QString& path);

// The refusal of a rewrite that would not keep what the file at `path` holds: throws
// ImageContentNotKept saying `why`, with the file untouched.
[[noreturn]] void NotKept(const QString& path, const QString& why);

// Throws ImageContentNotKept unless `rewritten` stores what `original` stores, in the same
// layout, turned by `turn` from how the original stands: every sample at the file's own depth.
// A TIFF compressed as JPEG is re-encoded by every write and is not held to its samples.
void CheckRewriteHolds(const QString& original, const QString& rewritten, Orientation turn);

// Per format (each fills `layout` and, when `samples` is given, the samples; throws ImageError).
void TiffStored(const QString& path, StoredLayout& layout, StoredSamples* samples);
void PngStored(const QString& path, StoredLayout& layout, StoredSamples* samples);
void BmpStoredLayout(const QString& path, StoredLayout& layout);
void PnmStoredLayout(const QString& path, StoredLayout& layout);
// Red, green and blue of every pixel through ImageMagick (coder "BMP" or "PNM"), scaled from 16
// bits to 0..maxValue with rounding.
void MagickStoredColours(const QString& path, const char* coder, int maxValue, StoredSamples& samples);

// A TIFF's picture from its stored samples, as it stands by its Orientation tag: colours as
// stored, rounded to 8 bits, never premultiplied; alpha only from an unassociated alpha sample
// (with `keepAlpha`). Throws ImageDamaged where a strip or tile does not decode or libtiff
// reports damage, ImageError for layouts other than RGB, grey and palette.
QImage TiffPictureAsStored(const QString& path, bool keepAlpha);

}  // namespace tw::imaging_detail
