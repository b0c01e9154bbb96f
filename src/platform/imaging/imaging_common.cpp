// Codec choice by extension and by signature, error helpers, pixel formats and the atomic
// file replacement shared by every writer of the imaging layer.
#include "platform/imaging/imaging_internal.h"

#include "platform/file_system.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QPainter>


namespace tw::imaging_detail {

QString NormalizedExtension(const QString& extOrPath, bool isPath) {
  QString ext = extOrPath.trimmed();
  if (isPath) {
    const QString name = QFileInfo(ext).fileName();
    const int dot = name.lastIndexOf(u'.');
    ext = dot < 0 ? QString() : name.mid(dot + 1);
  } else if (ext.startsWith(u'.')) {
    ext = ext.mid(1);
  }
  return ext.toLower();
}

namespace {

struct ExtensionEntry {
  const char* ext;
  Codec codec;
  const char* coder;
};

// Every extension the program lists, with its decoder. Legacy formats name their Magick
// coder explicitly so that Magick never guesses from the content.
constexpr ExtensionEntry kExtensions[] = {
    {"jpg", Codec::Jpeg, ""},      {"jpeg", Codec::Jpeg, ""},    {"jpe", Codec::Jpeg, ""},
    {"thm", Codec::Jpeg, ""},      {"png", Codec::Png, ""},      {"tif", Codec::Tiff, ""},
    {"tiff", Codec::Tiff, ""},     {"fax", Codec::Tiff, "FAX"},  {"g3n", Codec::Tiff, "FAX"},
    {"g3f", Codec::Tiff, "FAX"},   {"gif", Codec::Gif, ""},      {"jp2", Codec::Jpeg2000, ""},
    {"j2k", Codec::Jpeg2000, ""},  {"jpc", Codec::Jpeg2000, ""}, {"bmp", Codec::Qt, "bmp"},
    {"dib", Codec::Qt, "bmp"},     {"rle", Codec::Qt, "bmp"},    {"ico", Codec::Qt, "ico"},
    {"cur", Codec::Qt, "ico"},     {"pbm", Codec::Qt, "ppm"},    {"pgm", Codec::Qt, "ppm"},
    {"ppm", Codec::Qt, "ppm"},     {"pxm", Codec::Qt, "ppm"},    {"wbmp", Codec::Qt, "wbmp"},
    {"pcx", Codec::Magick, "PCX"}, {"tga", Codec::Magick, "TGA"}, {"targa", Codec::Magick, "TGA"},
    {"vda", Codec::Magick, "TGA"}, {"icb", Codec::Magick, "TGA"}, {"vst", Codec::Magick, "TGA"},
    {"pix", Codec::Magick, "TGA"}, {"psd", Codec::Magick, "PSD"}, {"pdd", Codec::Magick, "PSD"},
    {"pcd", Codec::Magick, "PCD"}, {"cut", Codec::Magick, "CUT"}, {"wmf", Codec::Magick, "WMF"},
    {"emf", Codec::Unsupported, ""}, {"wmp", Codec::Unsupported, ""},
    {"gdt", Codec::Unsupported, ""},
    {"avi", Codec::Video, ""},     {"mpg", Codec::Video, ""},    {"mp4", Codec::Video, ""},
    {"wmv", Codec::Video, ""},     {"mov", Codec::Video, ""},
    // Camera RAW: LibRaw identifies the camera format from the content itself.
    {"nef", Codec::Raw, ""}, {"nrw", Codec::Raw, ""}, {"crw", Codec::Raw, ""}, {"cr2", Codec::Raw, ""},
    {"pef", Codec::Raw, ""}, {"raf", Codec::Raw, ""}, {"x3f", Codec::Raw, ""}, {"raw", Codec::Raw, ""},
    {"bay", Codec::Raw, ""}, {"orf", Codec::Raw, ""}, {"mrw", Codec::Raw, ""}, {"srf", Codec::Raw, ""},
    {"dcr", Codec::Raw, ""}, {"arw", Codec::Raw, ""}, {"sr2", Codec::Raw, ""}, {"dng", Codec::Raw, ""},
    {"rw2", Codec::Raw, ""}, {"kdc", Codec::Raw, ""}, {"mos", Codec::Raw, ""}, {"mef", Codec::Raw, ""},
    {"3fr", Codec::Raw, ""}, {"erf", Codec::Raw, ""}, {"rwl", Codec::Raw, ""}, {"ptx", Codec::Raw, ""},
};

bool StartsWith(const QByteArray& head, const char* sig, int len) {
  return head.size() >= len && std::memcmp(head.constData(), sig, size_t(len)) == 0;
}

}  // namespace

CodecChoice CodecForExtension(const QString& ext) {
  const QString e = NormalizedExtension(ext, false);
  for (const auto& entry : kExtensions)
    if (e == QLatin1String(entry.ext)) return {entry.codec, entry.coder};
  return {};
}

CodecChoice CodecForSignature(const QByteArray& h) {
  if (StartsWith(h, "\xFF\xD8\xFF", 3)) return {Codec::Jpeg, ""};
  if (StartsWith(h, "\x89PNG\r\n\x1A\n", 8)) return {Codec::Png, ""};
  if (StartsWith(h, "II*\0", 4) || StartsWith(h, "MM\0*", 4)) return {Codec::Tiff, ""};
  if (StartsWith(h, "GIF87a", 6) || StartsWith(h, "GIF89a", 6)) return {Codec::Gif, ""};
  if (StartsWith(h, "\0\0\0\x0CjP  \r\n\x87\n", 12) || StartsWith(h, "\xFF\x4F\xFF\x51", 4))
    return {Codec::Jpeg2000, ""};
  if (StartsWith(h, "BM", 2)) return {Codec::Qt, "bmp"};
  if (StartsWith(h, "\0\0\1\0", 4) || StartsWith(h, "\0\0\2\0", 4)) return {Codec::Qt, "ico"};
  if (h.size() >= 3 && h[0] == 'P' && h[1] >= '1' && h[1] <= '6' &&
      (h[2] == '\n' || h[2] == '\r' || h[2] == ' ' || h[2] == '\t'))
    return {Codec::Qt, "ppm"};
  if (StartsWith(h, "8BPS", 4)) return {Codec::Magick, "PSD"};
  if (StartsWith(h, "\xD7\xCD\xC6\x9A", 4)) return {Codec::Magick, "WMF"};
  if (h.size() >= 4 && h[0] == 0x0A && h[1] >= 0 && h[1] <= 5 && h[2] == 1) return {Codec::Magick, "PCX"};
  if (StartsWith(h, "RIFF", 4) && h.size() >= 12 && std::memcmp(h.constData() + 8, "AVI ", 4) == 0)
    return {Codec::Video, ""};
  return {};
}

bool ExifReaderAccepts(const QByteArray& h) {
  return StartsWith(h, "\xFF\xD8\xFF", 3)                            // JPEG
         || StartsWith(h, "II*\0", 4) || StartsWith(h, "MM\0*", 4)      // TIFF, DNG, NEF, CR2 ...
         || StartsWith(h, "IIRO", 4) || StartsWith(h, "IIRS", 4)        // Olympus ORF
         || StartsWith(h, "MMOR", 4) || StartsWith(h, "IIU\0", 4)       // ORF, Panasonic RW2
         || StartsWith(h, "II\x1A\0\0\0HEAPCCDR", 14)                   // Canon CRW
         || StartsWith(h, "\0MRM", 4)                                    // Minolta MRW
         || StartsWith(h, "FUJIFILMCCD-RAW", 15)                         // Fujifilm RAF
         || StartsWith(h, "\x89PNG\r\n\x1A\n", 8)                        // PNG
         || (StartsWith(h, "RIFF", 4) && h.size() >= 12 && std::memcmp(h.constData() + 8, "WEBP", 4) == 0)
         || StartsWith(h, "\0\0\0\x0CjP  \r\n\x87\n", 12)                // JPEG 2000 (JP2)
         || StartsWith(h, "8BPS", 4);                                    // Photoshop
}

QByteArray ReadHead(const QString& path, int bytes) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.read(bytes);
}

CodecChoice ChooseCodec(const QString& path, bool byContent) {
  const CodecChoice byExt = CodecForExtension(NormalizedExtension(path, true));
  if (!byContent) return byExt;
  // Camera RAW files are TIFF or vendor containers: the RAW decoder recognises them itself,
  // and a TIFF reader would only show their small first image.
  if (byExt.codec == Codec::Raw || byExt.codec == Codec::Video) return byExt;
  const CodecChoice sniffed = CodecForSignature(ReadHead(path, 16));
  if (sniffed.codec == Codec::None) return byExt;
  // A fax TIFF keeps its TIFF reader; a raw G3 stream (no signature) stays with Magick.
  if (sniffed.codec == byExt.codec) return byExt;
  // Short signatures (icon, PNM, PCX) also occur at the start of files without a signature
  // (a Targa header can begin 00 00 02 00): they only decide when the extension does not.
  const QByteArray coder(sniffed.coder);
  const bool weak = coder == "ico" || coder == "ppm" || coder == "PCX";
  if (weak && byExt.codec != Codec::None) return byExt;
  return sniffed;
}

void Fail(const QString& path, const QString& why) {
  throw ImageError(QStringLiteral("Cannot read or write picture \"%1\": %2")
                       .arg(QFileInfo(path).fileName(), why)
                       .toStdString());
}

void FailDamaged(const QString& path, const QString& why) {
  throw ImageDamaged(QStringLiteral("The picture data of \"%1\" is damaged: %2")
                         .arg(QFileInfo(path).fileName(), why)
                         .toStdString());
}

void CheckPixelCount(const QString& path, std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) Fail(path, QStringLiteral("the picture has no pixels"));
  if (width > 1'000'000 || height > 1'000'000 || width * height > kMaxPixels)
    Fail(path, QStringLiteral("the picture is too large (%1 x %2 pixels)").arg(width).arg(height));
}

QByteArray ReadWholeFile(const QString& path, std::int64_t maxBytes) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) Fail(path, f.errorString());
  if (f.size() > maxBytes) Fail(path, QStringLiteral("the file is too large"));
  QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) Fail(path, f.errorString());
  return bytes;
}

void WriteFileBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() ||
      !f.flush())
    Fail(path, f.errorString());
  f.close();
  if (f.error() != QFileDevice::NoError) Fail(path, f.errorString());
}

void ApplyIccProfile(QImage& image, const QByteArray& icc) {
  if (icc.isEmpty()) return;
  const QColorSpace cs = QColorSpace::fromIccProfile(icc);
  if (!cs.isValid() || cs == QColorSpace(QColorSpace::SRgb)) return;
  image.setColorSpace(cs);
  image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
}

QImage ToCanonical(QImage image) {
  if (image.isNull()) return image;
  if (image.hasAlphaChannel())
    return image.format() == QImage::Format_ARGB32 ? image
                                                   : image.convertToFormat(QImage::Format_ARGB32);
  return image.format() == QImage::Format_RGB32 ? image
                                                : image.convertToFormat(QImage::Format_RGB32);
}

QImage Flatten(const QImage& image, QColor background) {
  if (!image.hasAlphaChannel()) return ToCanonical(image);
  QImage out(image.size(), QImage::Format_RGB32);
  out.setDotsPerMeterX(image.dotsPerMeterX());
  out.setDotsPerMeterY(image.dotsPerMeterY());
  out.fill(background);
  QPainter p(&out);
  p.drawImage(0, 0, image);
  p.end();
  return out;
}

namespace {

// A temporary beside the file (beside the file a symbolic link names), written, synced, then
// renamed over the file (given its mode and owner) or, for a new file, placed without replacing
// anything that appeared meanwhile. A file replaced must still be the version the new content
// was made from: `readAs` when the caller read it before, else the file as it is when this
// begins (the writer reads it, if at all, after that).
void WriteThroughTemp(const QString& path, const std::function<void(const QString&)>& write,
                      bool mustBeNew, bool keepModificationTime = false,
                      const fs::FileVersion* readAs = nullptr) {
  const bool existed = !mustBeNew && QFileInfo::exists(path);
  fs::ReplaceOptions replace;
  replace.keepModificationTime = keepModificationTime;
  if (existed) replace.readAs = readAs ? *readAs : fs::VersionOf(path);
  QString temp;
  if (const fs::Result created = fs::CreateTempBeside(path, temp); !created)
    Fail(path, created.message);
  try {
    write(temp);
  } catch (...) {
    fs::DiscardTemp(temp);
    throw;
  }
  // The commit removes the temporary when it fails.
  const fs::Result placed =
      existed ? fs::CommitReplacement(temp, path, replace) : fs::CommitNewFile(temp, path);
  if (mustBeNew && placed.error == EEXIST) throw ImageNameTaken(placed.message.toStdString());
  if (!placed) Fail(path, placed.message);
}

}  // namespace

void ReplaceFileAtomically(const QString& path, const std::function<void(const QString&)>& write) {
  WriteThroughTemp(path, write, false);
}

void RewritePictureFileAtomically(const QString& path,
                                  const std::function<void(const QString&)>& write,
                                  const fs::FileVersion* readAs) {
  WriteThroughTemp(path, write, false, true, readAs);
}

void WriteNewFileAtomically(const QString& path, const std::function<void(const QString&)>& write) {
  WriteThroughTemp(path, write, true);
}

}  // namespace tw::imaging_detail

namespace tw {

bool CanDecode(const QString& extension) {
  using namespace imaging_detail;
  const Codec c = CodecForExtension(extension).codec;
  return c != Codec::None && c != Codec::Unsupported;
}

bool DecodeFollowsOrientation(const QString& extension) {
  return imaging_detail::CodecForExtension(extension).codec == imaging_detail::Codec::Tiff;
}

}  // namespace tw
