#pragma once
// The save parameters of picture conversions and of pictures rewritten after a turn.
//
// One record holds what our imaging layer can honour when it writes a file, field for field
// (tw::SaveParameters); the fields keep the names the browser uses for them. A conversion
// starts from the processor's SaveParameters and lets every field that still holds its
// default take the loaded picture's own value, so each copy keeps, for instance, its own
// resolution.
#include <QColor>
#include <QString>

#include <cstdint>

#include "platform/imaging/imaging.h"

struct TLG_Shell_SaveParameters {
  int Dpi = 0;   // both resolutions when DpiX/DpiY are 0; 0 = none written
  int DpiX = 0;  // dots per inch; 0 = none written
  int DpiY = 0;
  std::uint8_t BMP_Compression = 0;  // 0: uncompressed (the only kind written)
  bool GIF_Interlaced = false;
  bool JPEG_OptimalHuffman = false;
  bool JPEG_Progressive = false;
  int JPEG_Quality = 80;
  int JPEG_Smooth = 0;
  QSize JPEG_Sampling;  // luminance sampling against chroma at 1 x 1; empty: 4:2:0
  double J2000_Rate = 1.0;  // kept fraction of the raw size; 1 = lossless
  tw::TiffCompression TIFF_Compression = tw::TiffCompression::None;
  QString TIFF_DocumentName;
  QString TIFF_ImageDescription;
  int TIFF_JPEGQuality = 80;
  int PNG_Compression = 6;  // zlib level 0..9
  bool PNG_Interlaced = false;
  bool TGA_Compressed = false;
  QColor Background = Qt::white;  // what transparency is flattened onto where a format has none

  bool operator==(const TLG_Shell_SaveParameters&) const = default;
};

// The parameters a freshly created writer has: the processor's DefaultSaveParameters.
TLG_Shell_SaveParameters ImagingDefaultSaveParameters();

// The parameters a loaded picture carries (what reading FileName tells about them); every
// field the file does not describe keeps its default value.
TLG_Shell_SaveParameters ReadSaveParameters(const QString& FileName);

// Every field of Save that equals the same field of Defaults takes the picture's value
// (Picture, as ReadSaveParameters gives it); fields that differ stay. Exact comparison.
void MergeSaveParameters(const TLG_Shell_SaveParameters& Picture,
                         const TLG_Shell_SaveParameters& Defaults, TLG_Shell_SaveParameters& Save);

// The record in the imaging layer's terms. Dpi stands for both resolutions where DpiX or DpiY
// is 0.
tw::SaveParameters WriteSaveParameters(const TLG_Shell_SaveParameters& Save);
