// Shared pieces of the imaging layer's implementation. Not for use outside src/platform/imaging.
#pragma once

#include "platform/imaging/imaging.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace tw::fs {
struct FileVersion;
}

namespace tw::imaging_detail {

// The decoder a file goes to. Chosen from the extension, or from a known signature.
enum class Codec { None, Jpeg, Png, Tiff, Gif, Jpeg2000, Raw, Qt, Magick, Video, Unsupported };

struct CodecChoice {
  Codec codec = Codec::None;
  const char* coder = "";  // Qt format name or Magick coder name where the codec needs one
};

// Lower-case extension without its dot ("JPG", ".Jpg" -> "jpg").
QString NormalizedExtension(const QString& extOrPath, bool isPath);
CodecChoice CodecForExtension(const QString& ext);
// From the first bytes of a file; Codec::None when no known signature matches.
CodecChoice CodecForSignature(const QByteArray& head);
// The codec LoadImage uses for `path` (by content when asked, falling back to extension).
CodecChoice ChooseCodec(const QString& path, bool byContent);
QByteArray ReadHead(const QString& path, int bytes);
// True when the first bytes of a file (16 are enough) show a format whose metadata Exiv2 is
// meant to read: JPEG, TIFF and the TIFF-like camera RAW formats, CRW, MRW, RAF, PNG, WebP,
// JP2, PSD. Nothing else reaches Exiv2: it loops on some other containers (RIFF/AVI).
bool ExifReaderAccepts(const QByteArray& head);

[[noreturn]] void Fail(const QString& path, const QString& why);
// Throws ImageDamaged: the decoder met damaged data (for a load with refuseDamaged).
[[noreturn]] void FailDamaged(const QString& path, const QString& why);
// Throws when width x height is not positive or over kMaxPixels.
void CheckPixelCount(const QString& path, std::int64_t width, std::int64_t height);
// The whole file (throws ImageError when unreadable or larger than `maxBytes`).
QByteArray ReadWholeFile(const QString& path, std::int64_t maxBytes = std::int64_t(2) << 30);

// Picture facts a codec reads from its header.
struct HeaderFacts {
  int width = 0, height = 0, dpiX = 0;
  int orientation = 0;  // from the format itself (camera RAW), 0 when it has none
};

// Codec entry points. Each throws ImageError on any failure.
HeaderFacts JpegHeader(const QString& path);
// Fills the JPEG fields of `layout` from the file's header; leaves them when it cannot be read.
void JpegSaveFacts(const QString& path, PictureLayout& layout);
QImage DecodeJpeg(const QString& path, const LoadOptions& options);
// `options` (may be null: full size) choose a DCT reduction as for DecodeJpeg.
QImage DecodeJpegBytes(const QByteArray& bytes, const QString& nameForErrors,
                       std::int64_t maxPixels = kMaxPixels, const LoadOptions* options = nullptr);
// Decoded with the largest DCT reduction that still covers box x box (for thumbnails).
QImage DecodeJpegBytesCovering(const QByteArray& bytes, const QString& nameForErrors, int box);
// EXIF thumbnails live in a 64 KiB segment; a header claiming more than this is damaged.
inline constexpr std::int64_t kMaxThumbnailPixels = 4'000'000;
QByteArray EncodeJpegBytes(const QImage& image, const SaveParameters& params);
void EncodeJpegFile(const QImage& image, const QString& path, const SaveParameters& params);
// Where the primary picture of a JPEG file ends: the bytes after its EOI marker belong to
// something else (a phone's motion-photo video, further pictures of a multi-picture file).
struct JpegExtent {
  qsizetype primaryLength = 0;     // up to and including the EOI marker
  bool multiPictureIndex = false;  // an APP2 "MPF" index locates further pictures by offset
};
JpegExtent JpegPrimaryExtent(const QByteArray& jpeg, const QString& name);
QByteArray TransformJpegBytes(const QByteArray& jpeg, JpegTransform op, const QString& name);

HeaderFacts PngHeader(const QString& path);
// PNG, TIFF and GIF decode reduced, row by row, when the options name a target box (see
// ReductionToCover); otherwise whole.
QImage DecodePng(const QString& path, const LoadOptions& options);
// With `carryFrom`, the ancillary chunks of that PNG file (text, ICC profile, colour space,
// time, EXIF passed through `editExif`, copyable unknown chunks) are written too; one that
// cannot be carried over throws ImageContentNotKept.
void EncodePng(const QImage& image, const QString& path, const SaveParameters& params,
               const QString& carryFrom = {},
               const std::function<QByteArray(const QByteArray&)>& editExif = {});
void PngLayout(const QString& path, PictureLayout& layout);

HeaderFacts TiffHeader(const QString& path);
QImage DecodeTiff(const QString& path, const LoadOptions& options);
// With `icc`, the ICC profile is stored too (Exiv2 treats it as a tag of the image data and
// leaves it to the writer of the pixels).
void EncodeTiff(const QImage& image, const QString& path, const SaveParameters& params,
                const QByteArray& icc = {});
// EncodeTiff for a rewrite of the TIFF file `original`: its ICC profile and the tags that
// describe its picture without being part of the pixel layout (page number, white point,
// primaries, transfer function) come along; Exiv2 cannot write those.
void EncodeTiffOver(const QImage& image, const QString& path, const SaveParameters& params,
                    const QString& original);
QByteArray ReadTiffIccProfile(const QString& path);
void TiffLayout(const QString& path, PictureLayout& layout);

HeaderFacts GifHeader(const QString& path);
QImage DecodeGif(const QString& path, const LoadOptions& options);

HeaderFacts Jpeg2000Header(const QString& path);
QImage DecodeJpeg2000(const QString& path, const LoadOptions& options);
void EncodeJpeg2000(const QImage& image, const QString& path, const SaveParameters& params,
                    bool codestreamOnly);

HeaderFacts RawHeader(const QString& path);
QImage DecodeRaw(const QString& path, const LoadOptions& options);

HeaderFacts QtHeader(const QString& path, const char* format);
// `refuseDamaged` as LoadOptions::refuseDamaged.
QImage DecodeQt(const QString& path, const char* format, bool refuseDamaged = false);

HeaderFacts MagickHeader(const QString& path, const char* coder);
QImage DecodeMagick(const QString& path, const char* coder, bool refuseDamaged = false);
// A file's bytes already in memory (`path` names it in messages), decoded by ImageMagick at its
// own 16 bits a sample: red, green, blue and alpha of every pixel, rows top first.
struct Magick16 {
  int width = 0, height = 0;
  bool alpha = false;  // the picture has an alpha channel (else alpha is opaque)
  std::vector<std::uint16_t> rgba;
};
Magick16 DecodeMagick16(const QByteArray& bytes, const QString& path, const char* coder,
                        bool refuseDamaged);
// False when the ImageMagick policy in force refuses to write with `coder`.
bool MagickMayWrite(const char* coder);
void EncodeMagick(const QImage& image, const QString& path, const char* coder,
                  const SaveParameters& params);

HeaderFacts VideoHeader(const QString& path);

// The number of pages (directories in its main chain) of a TIFF file; 0 when libtiff cannot
// read it.
int TiffPageCount(const QString& path);

// EXIF facts through Exiv2 (never throws; an unreadable block leaves `info` untouched).
void ReadExifFacts(const QString& path, ImageInfo& info);
// The orientation ReadExifFacts gives, and nothing else read or decoded (never throws; 0 when
// the file has no EXIF block or no valid tag).
int ReadExifOrientationTag(const QString& path);
// Applies `edit` to the file at `path` in place (the caller passes a temporary copy). Whatever
// the edit does not change comes through as it was: the XMP packet byte for byte (also one
// Exiv2 cannot parse), every page of a TIFF, every EXIF tag; anything that would be lost
// throws ImageError instead.
void ApplyExifEdit(const QString& path, const ExifEdit& edit);
// The JPEG bytes of the EXIF thumbnail, empty when none.
QByteArray ReadExifThumbnailBytes(const QString& path);

// An EXIF block (a TIFF structure, as a PNG eXIf chunk holds it) with the edit's fields.
QByteArray EncodeExifBlock(const ExifEdit& edit);
// A PNG eXIf block (a TIFF structure) with orientation 1 and the new EXIF pixel size; throws
// ImageContentNotKept when Exiv2 cannot read or write it.
QByteArray UprightExifBlock(const QByteArray& tiffStructure, const QSize& size);
// Copies EXIF (orientation 1, new pixel size), IPTC and XMP of the TIFF file `from` into the
// newly written TIFF file `to`, in place. Throws ImageContentNotKept when any tag, the IPTC or
// the XMP data did not arrive.
void CarryTiffMetadata(const QString& from, const QString& to, const QSize& size);

// Encodes `image` into `path` with the encoder SaveImage uses for `extension`.
void EncodeForExtension(const QImage& image, const QString& path, const QString& extension,
                        const SaveParameters& params);

// Converts `image` to sRGB when `icc` is an RGB profile Qt can apply (matrix/TRC); other
// profiles (CMYK, LUT-based) leave the pixels as decoded.
void ApplyIccProfile(QImage& image, const QByteArray& icc);
// Converts any QImage to RGB32 (opaque) or ARGB32 (with alpha).
QImage ToCanonical(QImage image);
// Alpha composited onto `background`, RGB32 result.
QImage Flatten(const QImage& image, QColor background);

// Writes `bytes` as the whole content of `path`, checking every write and the final flush
// (throws ImageError). Encoders whose libraries ignore a failing flush or close (Qt's image
// and PDF writers, OpenJPEG's and Exiv2's file streams) encode into memory and write through
// this, so a full disk fails the save instead of leaving a short file to be committed.
void WriteFileBytes(const QString& path, const QByteArray& bytes);

// Replaces (or creates) `path` atomically through the file-system layer: `write` fills a
// temporary file in the same folder (given its path); then it is synced, given the original's
// mode and renamed over `path`. On any failure the temporary is removed and `path` is
// untouched. A read-only file, one this user may not write, and one another program changed
// since this began are refused (tw::fs::CommitReplacement). Tests make the steps fail with
// tw::fs::ScopedFaultHook.
void ReplaceFileAtomically(const QString& path, const std::function<void(const QString&)>& write);
// The same for a picture rewritten in place (EXIF and XP writes, turns): the file keeps its
// modification time. It is the picture's date wherever EXIF has none (naming, grouping,
// sorting), and the picture is still the one taken then. A caller that read the file before
// passes `readAs` (tw::fs::VersionOf taken before that read): a change since then refuses too.
void RewritePictureFileAtomically(const QString& path,
                                  const std::function<void(const QString&)>& write,
                                  const fs::FileVersion* readAs = nullptr);
// The same for a file that must be new: placed without replacing; a name taken meanwhile
// throws ImageNameTaken and leaves nothing behind.
void WriteNewFileAtomically(const QString& path, const std::function<void(const QString&)>& write);

}  // namespace tw::imaging_detail
