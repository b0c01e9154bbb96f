// The camera facts of a picture's EXIF block that the picture information window lists
// (maker, model, capture settings), read through Exiv2 without decoding any pixels. The XP
// texts, the capture date and the picture size come from ReadImageInfo (imaging.h).
#pragma once

#include <QString>

#include <optional>

namespace tw {

// One field per table row; a field the file does not carry stays empty (nullopt), so that
// the window can tell "absent" from a real zero (an exposure bias of 0, flash 0 = "no flash").
struct ExifFacts {
  QString dateTimeOriginal;      // Exif.Photo.DateTimeOriginal as stored
  QString make, model;           // Exif.Image.Make / Model, trailing blanks and NULs cut
  std::optional<long> isoSpeed;  // first value of Exif.Photo.ISOSpeedRatings
  std::optional<double> focalLength;   // millimetres
  std::optional<double> fNumber;
  std::optional<double> exposureTime;  // seconds
  std::optional<double> exposureBias;  // EV steps
  std::optional<long> flash, meteringMode, lightSource, exposureProgram;
};

// Never throws: an unreadable file or block gives empty facts. A rational with a zero
// denominator counts as absent. Whether the file has EXIF data at all is ImageInfo::hasExif.
ExifFacts ReadExifFacts(const QString& path) noexcept;

// For tests only: writes every set field of `facts` into the EXIF block of the JPEG or TIFF
// file at `path` (creating the block), in place and without the atomic replacement of
// WriteExif. The program itself never calls it. Throws ImageError.
void WriteTestExifFacts(const QString& path, const ExifFacts& facts);

}  // namespace tw
