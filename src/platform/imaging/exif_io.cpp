// EXIF through Exiv2 0.27: reading the facts the browser shows (orientation, capture date,
// XP texts, thumbnail) and editing them in a file. Exiv2 stays inside this one file.
#include "platform/imaging/imaging_internal.h"

#include <QFile>
#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

#include <exiv2/exiv2.hpp>

namespace tw::imaging_detail {
namespace {

constexpr const char* kXpKeys[] = {"Exif.Image.XPTitle", "Exif.Image.XPAuthor",
                                   "Exif.Image.XPComment", "Exif.Image.XPKeywords"};

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// XP tags are BYTE arrays holding UTF-16LE text ending in a NUL character.
QString DecodeXp(const Exiv2::Value& value) {
  std::vector<Exiv2::byte> bytes(size_t(value.size()));
  if (bytes.empty()) return {};
  value.copy(bytes.data(), Exiv2::littleEndian);
  QString text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t c = char16_t(bytes[i] | (bytes[i + 1] << 8));
    if (c == 0) break;
    text.append(QChar(c));
  }
  return text;
}

Exiv2::DataValue EncodeXp(const QString& text) {
  std::vector<Exiv2::byte> bytes;
  bytes.reserve(size_t(text.size()) * 2 + 2);
  for (const QChar c : text) {
    bytes.push_back(Exiv2::byte(c.unicode() & 0xFF));
    bytes.push_back(Exiv2::byte(c.unicode() >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  Exiv2::DataValue value(Exiv2::unsignedByte);
  value.read(bytes.data(), long(bytes.size()), Exiv2::littleEndian);
  return value;
}

QString TextOf(const Exiv2::ExifData& ed, const char* key) {
  const auto it = ed.findKey(Exiv2::ExifKey(key));
  if (it == ed.end()) return {};
  return QString::fromStdString(it->toString()).trimmed();
}

bool IsTiffBased(const QString& path) {
  const QByteArray head = ReadHead(path, 4);
  if (head.startsWith("II*") || head.startsWith("MM")) return true;
  return CodecForExtension(NormalizedExtension(path, true)).codec == Codec::Raw;
}

// Exiv2 fits the EXIF block of a JPEG into its 64 KiB segment by dropping large tags (the
// file's own as well as edited ones) and then writes without a word. Every tag it may drop
// that way must have arrived; the parts it always leaves out of a JPEG are not looked at.
bool MayBeDroppedToFit(const Exiv2::Exifdatum& datum) {
  const std::string group = datum.groupName();
  for (const char* left : {"SubImage", "SubThumb", "PanasonicRaw", "Image2", "Image3"})
    if (group.rfind(left, 0) == 0) return false;
  if (group == "Image") {
    for (const char* key : {"Exif.Image.PhotometricInterpretation", "Exif.Image.StripOffsets",
                            "Exif.Image.RowsPerStrip", "Exif.Image.StripByteCounts",
                            "Exif.Image.JPEGInterchangeFormat",
                            "Exif.Image.JPEGInterchangeFormatLength", "Exif.Image.SubIFDs"})
      if (datum.key() == key) return false;
  }
  return datum.size() > 4096 || group == "Thumbnail" || group == "NikonPreview" ||
         group == "SamsungPreview";
}

void CheckNothingDropped(const QString& path, const Exiv2::ExifData& wanted,
                         const Exiv2::DataBuf& written) {
  auto check = Exiv2::ImageFactory::open(written.pData_, written.size_);
  check->readMetadata();
  const Exiv2::ExifData& got = check->exifData();
  for (const auto& datum : wanted)
    if (MayBeDroppedToFit(datum) && got.findKey(Exiv2::ExifKey(datum.key())) == got.end())
      Fail(path, QStringLiteral("the EXIF data do not fit in the file's EXIF block (%1)")
                     .arg(QString::fromStdString(datum.key())));
}

}  // namespace

void ReadExifFacts(const QString& path, ImageInfo& info) {
  if (!ExifReaderAccepts(ReadHead(path, 16))) return;
  try {
    auto image = Exiv2::ImageFactory::open(LocalPath(path));
    if (!image.get()) return;
    image->readMetadata();
    const Exiv2::ExifData& ed = image->exifData();
    // TIFF-based files always hold TIFF tags in their "EXIF" data; only an EXIF sub-IFD
    // counts there. JPEG, PNG and the like count any EXIF block.
    const bool hasExif = IsTiffBased(path)
                             ? ed.findKey(Exiv2::ExifKey("Exif.Image.ExifTag")) != ed.end()
                             : !ed.empty();
    if (!hasExif) return;
    info.hasExif = true;
    info.hasExifThumbnailObject = true;
    if (const auto it = ed.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        it != ed.end() && it->count() > 0) {
      const long o = it->toLong();
      info.orientation = (o >= 1 && o <= 8) ? int(o) : 0;
    }
    info.exifDateTimeOriginal = TextOf(ed, "Exif.Photo.DateTimeOriginal");
    QString* xp[] = {&info.xpTitle, &info.xpAuthor, &info.xpComment, &info.xpKeywords};
    for (int i = 0; i < 4; ++i)
      if (const auto it = ed.findKey(Exiv2::ExifKey(kXpKeys[i])); it != ed.end()) *xp[i] = DecodeXp(it->value());
    Exiv2::ExifThumbC thumb(ed);
    const Exiv2::DataBuf buf = thumb.copy();
    if (buf.size_ > 0) {
      const QByteArray bytes(reinterpret_cast<const char*>(buf.pData_), int(buf.size_));
      try {
        if (std::string(thumb.mimeType()) == "image/jpeg") {
          info.exifThumbnail = DecodeJpegBytes(bytes, path, kMaxThumbnailPixels);
        } else {
          // TIFF-style (uncompressed) thumbnails: size checked before decoding.
          QBuffer buffer;
          buffer.setData(bytes);
          buffer.open(QIODevice::ReadOnly);
          QImageReader reader(&buffer);
          const QSize size = reader.size();
          if (size.isValid() && std::int64_t(size.width()) * size.height() <= kMaxThumbnailPixels)
            info.exifThumbnail = ToCanonical(reader.read());
        }
      } catch (const ImageError&) {
        info.exifThumbnail = QImage();  // a damaged thumbnail counts as none
      }
    }
  } catch (const std::exception&) {
    // No readable EXIF: the facts stay as the caller set them.
  }
}

QByteArray ReadExifThumbnailBytes(const QString& path) {
  if (!ExifReaderAccepts(ReadHead(path, 16))) return {};
  try {
    auto image = Exiv2::ImageFactory::open(LocalPath(path));
    image->readMetadata();
    Exiv2::ExifThumbC thumb(image->exifData());
    const Exiv2::DataBuf buf = thumb.copy();
    if (buf.size_ > 0 && std::string(thumb.mimeType()) == "image/jpeg")
      return QByteArray(reinterpret_cast<const char*>(buf.pData_), int(buf.size_));
  } catch (const std::exception&) {
  }
  return {};
}

void ApplyExifEdit(const QString& path, const ExifEdit& edit) {
  try {
    // Exiv2 edits a copy in memory: its file stream ignores a failing close, so writing by
    // name could leave a short file after a full disk that looks written.
    const QByteArray original = ReadWholeFile(path);
    if (!ExifReaderAccepts(original.left(16)))
      Fail(path, QStringLiteral("this kind of file cannot hold EXIF data"));
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(original.constData()),
                                           long(original.size()));
    image->readMetadata();
    Exiv2::ExifData ed = image->exifData();
    if (edit.orientation) ed["Exif.Image.Orientation"] = uint16_t(*edit.orientation);
    if (edit.dateTimeOriginal) ed["Exif.Photo.DateTimeOriginal"] = edit.dateTimeOriginal->toStdString();
    const std::optional<QString>* xp[] = {&edit.xpTitle, &edit.xpAuthor, &edit.xpComment, &edit.xpKeywords};
    for (int i = 0; i < 4; ++i) {
      if (!*xp[i]) continue;
      if ((*xp[i])->isEmpty()) {
        if (auto it = ed.findKey(Exiv2::ExifKey(kXpKeys[i])); it != ed.end()) ed.erase(it);
      } else {
        ed[kXpKeys[i]] = EncodeXp(**xp[i]);
      }
    }
    if (edit.pixelDimensions) {
      if (auto it = ed.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension")); it != ed.end())
        it->setValue(std::to_string(edit.pixelDimensions->width()));
      if (auto it = ed.findKey(Exiv2::ExifKey("Exif.Photo.PixelYDimension")); it != ed.end())
        it->setValue(std::to_string(edit.pixelDimensions->height()));
    }
    if (edit.thumbnail) {
      Exiv2::ExifThumb thumb(ed);
      thumb.erase();
      if (!edit.thumbnail->isNull()) {
        SaveParameters q;
        q.jpegQuality = 90;
        const QByteArray jpeg = EncodeJpegBytes(*edit.thumbnail, q);
        thumb.setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
      }
    }
    image->setExifData(ed);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    if (io.open() != 0) Fail(path, QStringLiteral("cannot read the edited EXIF data back"));
    const Exiv2::DataBuf edited = io.read(long(io.size()));
    io.close();
    if (edited.size_ <= 0 || edited.size_ != long(io.size()))
      Fail(path, QStringLiteral("cannot read the edited EXIF data back"));
    CheckNothingDropped(path, ed, edited);
    WriteFileBytes(path, QByteArray(reinterpret_cast<const char*>(edited.pData_), qsizetype(edited.size_)));
    // Exiv2 silently drops what does not fit in the 64 KiB EXIF segment of a JPEG: check
    // that a new thumbnail really arrived, so the caller never hears "done" for a loss.
    if (edit.thumbnail && !edit.thumbnail->isNull() && ReadExifThumbnailBytes(path).isEmpty())
      Fail(path, QStringLiteral("the thumbnail does not fit in the EXIF block"));
  } catch (const ImageError&) {
    throw;
  } catch (const std::exception& e) {
    Fail(path, QStringLiteral("cannot write EXIF data: %1").arg(QString::fromStdString(e.what())));
  }
}

}  // namespace tw::imaging_detail
