// Reading (and, for test fixtures, writing) the camera facts of an EXIF block with Exiv2 0.27.
#include "platform/imaging/exif_table.h"

#include "platform/imaging/imaging.h"

#include <QFile>

#include <cmath>

#include <exiv2/exiv2.hpp>

namespace tw {
namespace {

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

const Exiv2::Exifdatum* Find(const Exiv2::ExifData& ed, const char* key) {
  const auto it = ed.findKey(Exiv2::ExifKey(key));
  return (it == ed.end() || it->count() == 0) ? nullptr : &*it;
}

QString Text(const Exiv2::ExifData& ed, const char* key) {
  const Exiv2::Exifdatum* d = Find(ed, key);
  if (!d) return {};
  QString s = QString::fromStdString(d->toString());
  while (!s.isEmpty() && (s.back().isNull() || s.back().isSpace())) s.chop(1);
  return s;
}

std::optional<long> Integer(const Exiv2::ExifData& ed, const char* key) {
  const Exiv2::Exifdatum* d = Find(ed, key);
  if (!d) return std::nullopt;
  return d->toLong(0);
}

// Rationals through their parts, so that a zero denominator is seen instead of giving inf.
std::optional<double> Real(const Exiv2::ExifData& ed, const char* key) {
  const Exiv2::Exifdatum* d = Find(ed, key);
  if (!d) return std::nullopt;
  const Exiv2::TypeId type = d->typeId();
  if (type == Exiv2::unsignedRational || type == Exiv2::signedRational) {
    const Exiv2::Rational r = d->toRational(0);
    if (r.second == 0) return std::nullopt;
    return double(r.first) / double(r.second);
  }
  const double v = d->toFloat(0);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

ExifFacts ReadExifFacts(const QString& path) noexcept {
  ExifFacts facts;
  try {
    auto image = Exiv2::ImageFactory::open(LocalPath(path));
    if (!image.get()) return facts;
    image->readMetadata();
    const Exiv2::ExifData& ed = image->exifData();
    facts.dateTimeOriginal = Text(ed, "Exif.Photo.DateTimeOriginal");
    facts.make = Text(ed, "Exif.Image.Make");
    facts.model = Text(ed, "Exif.Image.Model");
    facts.isoSpeed = Integer(ed, "Exif.Photo.ISOSpeedRatings");
    facts.focalLength = Real(ed, "Exif.Photo.FocalLength");
    facts.fNumber = Real(ed, "Exif.Photo.FNumber");
    facts.exposureTime = Real(ed, "Exif.Photo.ExposureTime");
    facts.exposureBias = Real(ed, "Exif.Photo.ExposureBiasValue");
    facts.flash = Integer(ed, "Exif.Photo.Flash");
    facts.meteringMode = Integer(ed, "Exif.Photo.MeteringMode");
    facts.lightSource = Integer(ed, "Exif.Photo.LightSource");
    facts.exposureProgram = Integer(ed, "Exif.Photo.ExposureProgram");
  } catch (...) {
    return ExifFacts{};
  }
  return facts;
}

void WriteTestExifFacts(const QString& path, const ExifFacts& facts) {
  try {
    auto image = Exiv2::ImageFactory::open(LocalPath(path));
    image->readMetadata();
    Exiv2::ExifData ed = image->exifData();
    if (!facts.dateTimeOriginal.isEmpty())
      ed["Exif.Photo.DateTimeOriginal"] = facts.dateTimeOriginal.toStdString();
    if (!facts.make.isEmpty()) ed["Exif.Image.Make"] = facts.make.toStdString();
    if (!facts.model.isEmpty()) ed["Exif.Image.Model"] = facts.model.toStdString();
    const auto setShort = [&](const char* key, const std::optional<long>& v) {
      if (v) ed[key] = uint16_t(*v);
    };
    setShort("Exif.Photo.ISOSpeedRatings", facts.isoSpeed);
    setShort("Exif.Photo.Flash", facts.flash);
    setShort("Exif.Photo.MeteringMode", facts.meteringMode);
    setShort("Exif.Photo.LightSource", facts.lightSource);
    setShort("Exif.Photo.ExposureProgram", facts.exposureProgram);
    const auto setRational = [&](const char* key, const std::optional<double>& v) {
      if (!v) return;
      const Exiv2::Rational r = Exiv2::floatToRationalCast(float(*v));
      ed[key] = Exiv2::URational(uint32_t(r.first), uint32_t(r.second));
    };
    setRational("Exif.Photo.FocalLength", facts.focalLength);
    setRational("Exif.Photo.FNumber", facts.fNumber);
    setRational("Exif.Photo.ExposureTime", facts.exposureTime);
    if (facts.exposureBias) ed["Exif.Photo.ExposureBiasValue"] = Exiv2::floatToRationalCast(float(*facts.exposureBias));
    image->setExifData(ed);
    image->writeMetadata();
  } catch (const ImageError&) {
    throw;
  } catch (const std::exception& e) {
    throw ImageError(QStringLiteral("\"%1\": cannot write EXIF data: %2")
                         .arg(path, QString::fromStdString(e.what()))
                         .toStdString());
  }
}

}  // namespace tw
