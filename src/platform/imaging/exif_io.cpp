// EXIF through Exiv2 0.27: reading the facts the browser shows (orientation, capture date,
// XP texts, thumbnail) and editing them in a file. Exiv2 stays inside this one file.
#include "platform/imaging/imaging_internal.h"

#include <QFile>
#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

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

// Exiv2 takes a TIFF file's second directory (IFD1) for its EXIF thumbnail. In a picture TIFF
// that directory is mostly the next page (a multi-page scan): a thumbnail only where it holds an
// EXIF-style JPEG thumbnail, or says it is a reduced-resolution copy of the first page
// (NewSubfileType bit 0). Camera RAW files built on TIFF keep their thumbnail there.
bool ThumbnailDirectoryIsAPage(const QString& path, const Exiv2::ExifData& ed) {
  const QByteArray head = ReadHead(path, 4);
  if (!head.startsWith("II*") && !head.startsWith("MM")) return false;
  if (CodecForExtension(NormalizedExtension(path, true)).codec == Codec::Raw) return false;
  if (ed.findKey(Exiv2::ExifKey("Exif.Thumbnail.JPEGInterchangeFormat")) != ed.end()) return false;
  const auto kind = ed.findKey(Exiv2::ExifKey("Exif.Thumbnail.NewSubfileType"));
  return kind == ed.end() || kind->count() == 0 || (kind->toLong() & 1) == 0;
}

// TIFF-based files always hold TIFF tags in their "EXIF" data; only an EXIF sub-IFD counts
// there. JPEG, PNG and the like count any EXIF block.
bool CountsAsExif(const QString& path, const Exiv2::ExifData& ed) {
  return IsTiffBased(path) ? ed.findKey(Exiv2::ExifKey("Exif.Image.ExifTag")) != ed.end()
                           : !ed.empty();
}

// Exif.Image.Orientation: 1..8, 0 when absent or any other value.
int OrientationTagOf(const Exiv2::ExifData& ed) {
  const auto it = ed.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
  if (it == ed.end() || it->count() == 0) return 0;
  const long o = it->toLong();
  return (o >= 1 && o <= 8) ? int(o) : 0;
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

// The XMP packet as the file holds it: a TIFF's XMLPacket tag as stored (Exiv2's own copy of
// it starts at its first "<"), a JPEG's XMP segment. Empty when there is none. Asked of a const
// image: the other xmpPacket() gives the parsed XMP encoded anew.
std::string XmpPacketOf(const Exiv2::Image& image) {
  const Exiv2::ExifData& ed = image.exifData();
  const auto it = ed.findKey(Exiv2::ExifKey("Exif.Image.XMLPacket"));
  if (it == ed.end() || it->size() <= 0) return image.xmpPacket();
  std::string packet(size_t(it->size()), '\0');
  it->copy(reinterpret_cast<Exiv2::byte*>(packet.data()), Exiv2::littleEndian);
  return packet;
}

void CheckNothingDropped(const QString& path, const Exiv2::ExifData& wanted,
                         const std::string& xmpPacket, const Exiv2::DataBuf& written) {
  auto check = Exiv2::ImageFactory::open(written.pData_, written.size_);
  check->readMetadata();
  const Exiv2::ExifData& got = check->exifData();
  for (const auto& datum : wanted)
    if (MayBeDroppedToFit(datum) && got.findKey(Exiv2::ExifKey(datum.key())) == got.end())
      Fail(path, QStringLiteral("the EXIF data do not fit in the file's EXIF block (%1)")
                     .arg(QString::fromStdString(datum.key())));
  if (XmpPacketOf(*check) != xmpPacket)
    Fail(path, QStringLiteral("its XMP data would not be kept as they are"));
}

// The EXIF writer's own TIFF structure ends after the fourth page: a file with more would lose
// the rest. Counted in the file before and after the edit (`pagesBefore`, 0 for no TIFF).
void CheckEveryPageKept(const QString& path, int pagesBefore) {
  if (pagesBefore <= 0) return;
  const int after = TiffPageCount(path);
  if (after < pagesBefore)
    Fail(path, QStringLiteral("it holds %1 pages, and its EXIF data can be written only into a "
                              "file of at most %2 without losing the others")
                   .arg(pagesBefore)
                   .arg(std::max(after, 1)));
}

}  // namespace

void ReadExifFacts(const QString& path, ImageInfo& info) {
  if (!ExifReaderAccepts(ReadHead(path, 16))) return;
  try {
    auto image = Exiv2::ImageFactory::open(LocalPath(path));
    if (!image.get()) return;
    image->readMetadata();
    const Exiv2::ExifData& ed = image->exifData();
    if (!CountsAsExif(path, ed)) return;
    info.hasExif = true;
    info.hasExifThumbnailObject = true;
    info.orientation = OrientationTagOf(ed);
    info.exifDateTimeOriginal = TextOf(ed, "Exif.Photo.DateTimeOriginal");
    QString* xp[] = {&info.xpTitle, &info.xpAuthor, &info.xpComment, &info.xpKeywords};
    for (int i = 0; i < 4; ++i)
      if (const auto it = ed.findKey(Exiv2::ExifKey(kXpKeys[i])); it != ed.end()) *xp[i] = DecodeXp(it->value());
    if (ThumbnailDirectoryIsAPage(path, ed)) return;  // a TIFF's second page, not a thumbnail
    Exiv2::ExifThumbC thumb(ed);
    const Exiv2::DataBuf buf = thumb.copy();
    if (buf.size_ > 0) {
      const QByteArray bytes(reinterpret_cast<const char*>(buf.pData_), int(buf.size_));
      try {
        if (std::string(thumb.mimeType()) == "image/jpeg") {
          info.exifThumbnail = DecodeJpegBytes(bytes, path, kMaxThumbnailPixels);
          info.exifThumbnailJpeg = bytes;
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
        info.exifThumbnailJpeg.clear();
      }
    }
  } catch (const std::exception&) {
    // No readable EXIF: the facts stay as the caller set them.
  }
}

int ReadExifOrientationTag(const QString& path) {
  if (!ExifReaderAccepts(ReadHead(path, 16))) return 0;
  try {
    auto image = Exiv2::ImageFactory::open(LocalPath(path));
    if (!image.get()) return 0;
    image->readMetadata();
    const Exiv2::ExifData& ed = image->exifData();
    return CountsAsExif(path, ed) ? OrientationTagOf(ed) : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

QByteArray ReadExifThumbnailBytes(const QString& path) {
  if (!ExifReaderAccepts(ReadHead(path, 16))) return {};
  try {
    auto image = Exiv2::ImageFactory::open(LocalPath(path));
    image->readMetadata();
    if (ThumbnailDirectoryIsAPage(path, image->exifData())) return {};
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
    const bool tiff = original.startsWith(QByteArray("II*\0", 4)) || original.startsWith(QByteArray("MM\0*", 4));
    const int pagesBefore = tiff ? TiffPageCount(path) : 0;
    if (tiff && pagesBefore <= 0) Fail(path, QStringLiteral("its pages cannot be counted"));
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(original.constData()),
                                           long(original.size()));
    image->readMetadata();
    // Exiv2 writes the XMP it parsed, encoded anew: that reformats a packet the edit does not
    // touch, and writes none at all where it could not parse one (a property given twice, as
    // some editors export it). The packet goes back as the file holds it instead (Exiv2's own
    // copy of a TIFF's packet starts at its first "<").
    const std::string xmpPacket = XmpPacketOf(*image);
    image->writeXmpFromPacket(true);
    image->xmpData().setPacket(xmpPacket);  // what the TIFF writer takes
    image->xmpData().usePacket(true);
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
    CheckNothingDropped(path, ed, xmpPacket, edited);
    WriteFileBytes(path, QByteArray(reinterpret_cast<const char*>(edited.pData_), qsizetype(edited.size_)));
    CheckEveryPageKept(path, pagesBefore);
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

namespace {

// Tags that describe how a TIFF file stores its pixels. A rewritten file has its own; Exiv2
// keeps the new file's values for them, so they are not looked for among the carried tags.
bool IsTiffStructureTag(const Exiv2::Exifdatum& datum) {
  if (datum.groupName() != "Image") return false;
  static constexpr uint16_t kStructure[] = {
      0x00fe, 0x00ff, 0x0100, 0x0101, 0x0102, 0x0103, 0x0106, 0x010a, 0x0111, 0x0115,
      0x0116, 0x0117, 0x011a, 0x011b, 0x011c, 0x0124, 0x0125, 0x0128, 0x013d, 0x0140,
      0x0142, 0x0143, 0x0144, 0x0145, 0x014a, 0x0152, 0x0153, 0x015b, 0x0201, 0x0202,
      0x0211, 0x0212, 0x0213, 0x0214};
  for (const uint16_t tag : kStructure)
    if (datum.tag() == tag) return true;
  return false;
}

// The edits that follow every rewrite of turned pixels: stored upright now (orientation 1,
// written also where the tag was missing), at the new size.
void UprightAtSize(Exiv2::ExifData& ed, const QSize& size) {
  ed["Exif.Image.Orientation"] = uint16_t(1);
  if (auto it = ed.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension")); it != ed.end())
    it->setValue(std::to_string(size.width()));
  if (auto it = ed.findKey(Exiv2::ExifKey("Exif.Photo.PixelYDimension")); it != ed.end())
    it->setValue(std::to_string(size.height()));
}

}  // namespace

QByteArray EncodeExifBlock(const ExifEdit& edit) {
  Exiv2::ExifData ed;
  if (edit.orientation) ed["Exif.Image.Orientation"] = uint16_t(*edit.orientation);
  if (edit.dateTimeOriginal) ed["Exif.Photo.DateTimeOriginal"] = edit.dateTimeOriginal->toStdString();
  const std::optional<QString>* xp[] = {&edit.xpTitle, &edit.xpAuthor, &edit.xpComment, &edit.xpKeywords};
  for (int i = 0; i < 4; ++i)
    if (*xp[i] && !(*xp[i])->isEmpty()) ed[kXpKeys[i]] = EncodeXp(**xp[i]);
  Exiv2::Blob blob;
  Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, ed);
  return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
}

QByteArray UprightExifBlock(const QByteArray& tiffStructure, const QSize& size) {
  try {
    Exiv2::ExifData ed;
    const Exiv2::ByteOrder order = Exiv2::ExifParser::decode(
        ed, reinterpret_cast<const Exiv2::byte*>(tiffStructure.constData()), uint32_t(tiffStructure.size()));
    UprightAtSize(ed, size);
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, order == Exiv2::invalidByteOrder ? Exiv2::littleEndian : order, ed);
    if (blob.empty()) throw ImageContentNotKept("the EXIF block cannot be written back");
    return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
  } catch (const ImageError&) {
    throw;
  } catch (const std::exception& e) {
    throw ImageContentNotKept(std::string("the EXIF block cannot be rewritten: ") + e.what());
  }
}

void CarryTiffMetadata(const QString& from, const QString& to, const QSize& size) {
  try {
    auto source = Exiv2::ImageFactory::open(LocalPath(from));
    source->readMetadata();
    const QByteArray written = ReadWholeFile(to);
    auto target = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(written.constData()),
                                            long(written.size()));
    target->readMetadata();
    Exiv2::ExifData ed = source->exifData();
    UprightAtSize(ed, size);
    target->setExifData(ed);
    target->setIptcData(source->iptcData());
    target->setXmpPacket(source->xmpPacket());
    target->writeXmpFromPacket(true);
    target->writeMetadata();
    Exiv2::BasicIo& io = target->io();
    if (io.open() != 0) Fail(to, QStringLiteral("cannot read the rewritten file back"));
    const Exiv2::DataBuf result = io.read(long(io.size()));
    io.close();
    if (result.size_ <= 0) Fail(to, QStringLiteral("cannot read the rewritten file back"));
    // Every tag of the old file must have arrived (the new file's structure tags are its own).
    auto check = Exiv2::ImageFactory::open(result.pData_, result.size_);
    check->readMetadata();
    const Exiv2::ExifData& got = check->exifData();
    for (const auto& datum : ed)
      if (!IsTiffStructureTag(datum) && got.findKey(Exiv2::ExifKey(datum.key())) == got.end())
        throw ImageContentNotKept("the tag " + datum.key() + " cannot be carried over");
    if (check->iptcData().count() != source->iptcData().count())
      throw ImageContentNotKept("its IPTC data cannot be carried over");
    if (source->xmpPacket().empty() != check->xmpPacket().empty())
      throw ImageContentNotKept("its XMP data cannot be carried over");
    WriteFileBytes(to, QByteArray(reinterpret_cast<const char*>(result.pData_), qsizetype(result.size_)));
  } catch (const ImageError&) {
    throw;
  } catch (const std::exception& e) {
    throw ImageContentNotKept(std::string("its metadata cannot be carried over: ") + e.what());
  }
}

}  // namespace tw::imaging_detail
