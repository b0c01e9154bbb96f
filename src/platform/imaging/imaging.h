// The one imaging API of the program. Everything above src/platform reads, writes and
// transforms pictures through these functions and never touches the codec libraries.
//
// Error model: ReadImageInfo never throws (an unreadable file gives an all-zero ImageInfo);
// every other function throws tw::ImageError (or its subclass ImageAborted) with a message
// that names the file and the reason. Outside input is decoded only by a coder chosen from the
// file's extension or from a known signature (never by library guessing), and pictures over
// kMaxPixels are refused before any pixel buffer is allocated.
//
// Threads: call InitImagingLibraries() once from main() before any thread starts; after that
// every function may run on any thread (each call uses its own decoder objects).
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include "platform/imaging/orientation.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

namespace tw::fs {
struct FileVersion;
}

namespace tw {

class ImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown when LoadOptions::progress asked to stop.
class ImageAborted : public ImageError {
 public:
  using ImageError::ImageError;
};

// Thrown when the decoder met damaged data (a broken strip or checksum, data cut short) and
// was asked to refuse such a picture (LoadOptions::refuseDamaged), and by LosslessJpegTransform
// for damaged JPEG data. The file is untouched.
class ImageDamaged : public ImageError {
 public:
  using ImageError::ImageError;
};

// Pictures larger than this (width x height) are refused before allocation.
inline constexpr std::int64_t kMaxPixels = 200'000'000;

// One-time set-up of Exiv2 and Magick++: their global state, a restrictive Magick coder
// policy (only the legacy coders we use; no delegates, no URL, no MVG/MSL/SVG/TXT) and
// memory/area limits, one Magick thread per call, quiet library logging. Idempotent.
void InitImagingLibraries();

// ---- Reading facts -------------------------------------------------------------------

// The facts of a picture (or video) file without decoding its pixels.
struct ImageInfo {
  int width = 0;   // 0 when the file cannot be read; as stored, except camera RAW: the
  int height = 0;  // size of the developed picture, which LibRaw turns upright, and TIFF:
                   // the size LoadImage gives, which follows the Orientation tag
  int dpiX = 0;    // horizontal resolution in dots per inch, 0 when unknown
  bool hasExif = false;         // the file carries an EXIF block
  int orientation = 0;          // Exif.Image.Orientation (1..8), 0 when absent; for camera
                                // RAW without one, the RAW decoder's own orientation
  QString exifDateTimeOriginal; // raw EXIF text "YYYY:MM:DD HH:MM:SS", empty when absent
  QString xpTitle, xpAuthor, xpComment, xpKeywords;  // decoded from UTF-16LE
  QImage exifThumbnail;         // the decoded EXIF (IFD1) thumbnail, null when none
  QByteArray exifThumbnailJpeg; // its bytes as stored in the file, when it is a JPEG that
                                // decoded (exifThumbnail holds their pixels); else empty
  bool hasExifThumbnailObject = false;  // the EXIF block exists, so a thumbnail could be
                                        // stored in it (the thumbnail itself may be absent)
};

ImageInfo ReadImageInfo(const QString& path) noexcept;

// The EXIF orientation tag alone, as ReadImageInfo reads it from a file's EXIF block (1..8; 0
// when the file has no EXIF block or no valid tag): no pixel size, no texts, no thumbnail
// decoded. A camera RAW decoder's own orientation is not looked at. Never throws.
int ReadExifOrientation(const QString& path) noexcept;

// True when `jpeg` is a plain baseline JPEG: one sequential, Huffman-coded scan set of 8-bit
// samples, grey or YCbCr colour (no progressive or arithmetic coding, no CMYK, RGB or 12-bit
// samples), whose header reads. Such bytes decode to the same pixels with every decoder of
// this layer. Never throws.
bool IsBaselineJpeg(const QByteArray& jpeg) noexcept;

// ---- Loading -------------------------------------------------------------------------

// Camera RAW development settings (LibRaw). Defaults are LibRaw's neutral ones; the
// picture utilities set the program's fixed values (LoadWithRawParameters).
struct RawParameters {
  double gamma = 0.45;            // power of the output curve (LibRaw gamm[0])
  double bright = 1.0;            // brightness multiplier
  double redScale = 1.0;          // chromatic-aberration scale of the red channel
  double blueScale = 1.0;         // ... and of the blue channel (1.0 = none)
  bool quickInterpolate = false;  // bilinear demosaicing instead of AHD
  bool useAutoWB = false;         // white balance averaged over the picture
  bool useCameraWB = false;       // white balance recorded by the camera
  bool fourColorRGB = false;      // interpolate RGGB as four colours
  bool autoAdjustColors = false;  // automatic brightness (off = no auto-bright)
};

struct LoadOptions {
  // Box the caller wants (0 = no wish). Used by JPEG DCT scaling (jpegScale 0) and the
  // DCT-scaled decode of a RAW file's JPEG preview, JPEG 2000 resolution reduction, and the
  // row-by-row reduction of PNG, TIFF and GIF (whole-pixel block averages, so memory stays
  // near the size of the result); the result may be larger than the box, never smaller than
  // min(box, picture) on either side. The caller resamples.
  int targetWidth = 0, targetHeight = 0;
  // JPEG reduction: 1 = full size, 2, 4 or 8 = that fixed reduction, 0 = the largest
  // reduction that still covers the target box (full size when no target is given).
  int jpegScale = 1;
  bool rawHalfSize = false;   // RAW: decode at half size (much faster)
  // Return only the embedded preview: the EXIF thumbnail of JPEG/TIFF files, the largest
  // embedded preview of camera RAW files, as stored (not turned upright). A null QImage
  // when the file has none: the caller then decides whether to decode the picture.
  bool getThumbnail = false;
  // Choose the decoder from the file's signature (known signatures only), falling back to
  // the extension; otherwise from the extension.
  bool byContent = false;
  // Convert pixels to sRGB when the file carries an RGB matrix/TRC ICC profile (per call;
  // CMYK and LUT profiles are left unapplied).
  bool colorManage = false;
  // ICO/CUR: composite alpha onto this colour (invalid QColor = keep alpha).
  QColor iconBackground;
  // The colours as the file stores them, for a picture that goes back into its file or into a
  // turned copy: never premultiplied, never laid on a background (iconBackground is not used),
  // and alpha only from a channel that is one (a TIFF's unassociated alpha; an associated one
  // gives its premultiplied colours as stored, an unspecified extra sample is left out).
  bool asStored = false;
  // Throw ImageDamaged where the decoder reports damaged data that it would otherwise decode
  // past, handing out a picture whose rest is made up (zeroed or missing rows, a broken
  // checksum, a chunk dropped). Such a picture is fine to look at but must never replace its
  // file. Reported by the JPEG, PNG, TIFF, BMP, JPEG 2000 and ImageMagick decoders; GIF and
  // the other formats Qt reads stop at damage anyway, and camera RAW files are never written
  // back.
  bool refuseDamaged = false;
  RawParameters raw;
  // Called with 0..100 as the decode goes on (JPEG: through the scans; other formats: 0
  // before and 100 after); return false to stop: LoadImage then throws ImageAborted.
  std::function<bool(int percent)> progress;
};

// Decodes a picture. Formats (by extension, case-insensitive): jpg jpeg jpe thm (libjpeg-
// turbo), png, tif tiff fax g3n g3f (libtiff), gif (first frame), jp2 j2k jpc (OpenJPEG),
// the camera RAW extensions (LibRaw), bmp dib rle ico cur pbm pgm ppm pxm wbmp (Qt), and
// pcx tga targa vda icb vst pix psd pdd pcd cut wmf (Magick++, explicit coder), and the
// video extensions (LoadVideoFrame). A TIFF is shown as its Orientation tag says it stands
// (all eight values); other formats are shown as stored. The result is always colour: Format_RGB32, or
// Format_ARGB32 when the file has alpha (kept unless iconBackground flattens it). The picture's resolution, where the file records one (JPEG,
// PNG, TIFF), is in the result's dotsPerMeterX/Y. Throws ImageError.
QImage LoadImage(const QString& path, const LoadOptions& options);

// A frame from the middle of a video (frame count / 2, by time when the count is unknown).
// Throws ImageError.
QImage LoadVideoFrame(const QString& path);

// True when LoadImage has a decoder for this extension (with or without its dot).
bool CanDecode(const QString& extension);

// True when LoadImage shows pictures of this extension (with or without its dot) as their
// orientation tag says they stand (TIFF), so that the tag asks for no further turn of what it
// decodes. Pictures of other extensions are shown as stored (camera RAW: as LibRaw develops them).
bool DecodeFollowsOrientation(const QString& extension);

// ---- Saving --------------------------------------------------------------------------

// CcittG3 and CcittG4 (fax coding) apply to black-and-white pictures only; a colour picture
// asked to use them is written with Lzw.
enum class TiffCompression { None, Lzw, Deflate, PackBits, Jpeg, CcittG3, CcittG4 };

// Save parameters for SaveImage; only the fields of the chosen format are used.
struct SaveParameters {
  int dpiX = 0, dpiY = 0;            // written where the format holds them; 0 = not written
  int jpegQuality = 80;              // 1..100
  int jpegSmooth = 0;                // libjpeg smoothing_factor 0..100
  bool jpegOptimalHuffman = false;   // optimize_coding
  bool jpegProgressive = false;
  // The luminance's sampling factors against chroma sampled 1 x 1 (2 x 2 is 4:2:0, 2 x 1 is
  // 4:2:2, 1 x 1 is 4:4:4); empty: the encoder's default, 4:2:0.
  QSize jpegSampling;
  int pngCompression = 6;            // zlib level 0..9
  bool pngInterlaced = false;
  TiffCompression tiffCompression = TiffCompression::None;
  int tiffJpegQuality = 80;
  QString tiffDocumentName, tiffImageDescription;
  double j2000Rate = 1.0;            // kept fraction of the raw size, 1 = lossless
  bool tgaCompressed = false;        // RLE
  bool gifInterlaced = false;
  QColor background = Qt::white;     // alpha is flattened onto it for formats without alpha
  // Write black and white at 1 bit per pixel (grey level 128 and up is white) where the format
  // has such a layout (TIFF, PNG, BMP, PBM); other formats write colour as usual.
  bool bilevel = false;
};

// Writes `image` in the format named by the extension of `path` (case-insensitive):
// jpg jpeg jpe -> JPEG, bmp dib rle -> BMP, gif -> GIF, tif tiff -> TIFF, ico -> ICO,
// pcx -> PCX, png -> PNG, tga targa vda icb vst pix -> TGA, pxm pbm pgm ppm -> PNM
// (pbm bilevel, pgm grey, ppm and pxm colour), jp2 -> JP2, j2k jpc -> J2K codestream,
// pdf -> PDF (one page at the picture's resolution), ps/eps -> PostScript through Magick++
// where the system's ImageMagick policy allows it (Debian's refuses: ImageError). No ICC profile and no copied
// markers are written. The file is written to a temporary in the same folder and renamed
// into place, so an existing file is replaced whole or not at all. Throws ImageError.
void SaveImage(const QImage& image, const QString& path, const SaveParameters& params);

// A name that SaveNewImage found taken.
class ImageNameTaken : public ImageError {
 public:
  using ImageError::ImageError;
};

// SaveImage for a file that must be new: the picture is written under a locked hidden
// temporary and placed without replacing anything. Throws ImageNameTaken when path exists or
// appears meanwhile (nothing is left behind then), ImageError otherwise.
void SaveNewImage(const QImage& image, const QString& path, const SaveParameters& params);

// True when SaveImage can write this extension (false for ps/eps while the system's
// ImageMagick policy refuses PostScript, as Debian's does).
bool CanEncode(const QString& extension);

// ---- Rewriting a picture file in its own format ---------------------------------------

// How a picture file stores its pixels, as its header says.
enum class PixelKind {
  Unknown,   // unreadable, or a format not described here
  Rgb8,      // 8-bit colour (24-bit RGB)
  Rgba8,     // 8-bit colour with an alpha channel
  Bilevel,   // 1-bit black and white
  Palette,   // colour-mapped
  Grey,      // grey levels (with or without alpha), 2 bits and more
  Cmyk,      // separated inks
  Deep,      // more than 8 bits per sample
  Other      // anything else (YCbCr without JPEG coding, Lab, several planes, ...)
};

struct PictureLayout {
  // Format found from the file's signature: "tiff", "png", "bmp", "pnm", "jpeg", "gif",
  // ...; empty when no known signature matches.
  QString format;
  // For BMP, PNG, PNM and TIFF, from how the file stores its samples (bits per sample, the
  // channels and what they mean, the palette): Rgb8, Rgba8 and Bilevel only where a decode
  // holds them exactly and the format's encoder writes them back exactly; for the other
  // formats, from what their reader announces.
  PixelKind pixels = PixelKind::Unknown;
  int frameCount = 0;  // pages of a TIFF, frames of a GIF, 1 for other formats; 0 when unknown
  // TIFF: the compression, when SaveImage can write it (tiffCompressionKnown).
  TiffCompression tiffCompression = TiffCompression::None;
  bool tiffCompressionKnown = true;
  bool pngInterlaced = false;
  int dpiX = 0, dpiY = 0;  // as recorded, 0 when not
  // JPEG: the quality it was written with, estimated from its quantisation tables (1..100; 0
  // when unknown), progressive coding, and the chroma subsampling as SaveParameters takes it
  // (empty when the file is no YCbCr picture with chroma sampled 1 x 1).
  int jpegQuality = 0;
  bool jpegProgressive = false;
  QSize jpegSampling;
};

// Never throws: an unreadable file gives a layout with an empty format.
PictureLayout ReadPictureLayout(const QString& path) noexcept;

// Thrown by RewritePicture when the file holds something the rewrite could not carry over; the
// file is then unchanged.
class ImageContentNotKept : public ImageError {
 public:
  using ImageError::ImageError;
};

// Writes `image` (the file's own picture as it stands, transformed by `turn`) over the picture
// file `path` in the file's own format, which is found from its content and must be the one its
// extension names. Everything the file carries besides its pixels is kept: EXIF (orientation
// written as 1 and the EXIF pixel size updated, since the pixels are now stored upright),
// XMP, IPTC, the ICC profile, PNG text and other copyable chunks, TIFF compression; a 1-bit
// file stays 1-bit. `params` gives the rest (resolution, PNG interlacing). Formats: TIFF
// (one page), PNG, BMP, PBM and PPM, in the layouts Rgb8, Rgba8 (TIFF and PNG, unassociated
// alpha) and Bilevel, as the file stores them (ReadPictureLayout). Before the new file replaces
// the old one it is read back apart from the decoders and must hold every stored sample of the
// original, turned, at the file's own depth and in the same layout (a TIFF compressed as JPEG,
// which every write re-encodes, excepted). Atomic like SaveImage; the file keeps its
// modification time, as for WriteExif. Throws ImageContentNotKept, with the file untouched, for
// any other file, when something could not be carried over or when the read-back differs;
// ImageDamaged, with the file untouched, when a PNG chunk to be carried over is damaged;
// ImageError on other failures.
// A caller that decoded `image` from the file passes `readAs` (tw::fs::VersionOf taken before
// that decode): a file another program changed since is refused, never replaced.
void RewritePicture(const QImage& image, const QString& path, const SaveParameters& params,
                    Orientation turn, const fs::FileVersion* readAs = nullptr);

// ---- Pixel operations ----------------------------------------------------------------

enum class ResampleFilter { Nearest, Bilinear, Lanczos3 };

// Scales to exactly width x height (both > 0; otherwise the input is returned unchanged).
QImage Resample(const QImage& image, int width, int height, ResampleFilter filter);

// Turns by `angle` degrees counter-clockwise (270 = a quarter turn clockwise). Multiples of
// 90 are exact; other angles enlarge the picture and fill the corners with `background`.
QImage Rotate(const QImage& image, double angle, QColor background = Qt::white);

// Mirrors left-right and/or top-bottom.
QImage Mirror(const QImage& image, bool horizontally, bool vertically);

// The picture with a blurred drop shadow of `color` offset by (offsetX, offsetY), on an
// enlarged transparent ARGB32 canvas that holds picture and shadow.
QImage SoftShadow(const QImage& image, int radius, int offsetX, int offsetY,
                  QColor color = Qt::black);

// ---- Writing EXIF and lossless turns -------------------------------------------------

// Changes to the EXIF block of a JPEG or TIFF file. Unset fields stay as they are.
struct ExifEdit {
  std::optional<QImage> thumbnail;   // a null QImage removes the thumbnail
  std::optional<int> orientation;    // 1..8
  std::optional<QString> dateTimeOriginal;  // "YYYY:MM:DD HH:MM:SS"
  std::optional<QString> xpTitle, xpAuthor, xpComment, xpKeywords;  // empty text removes
  // New picture size for the Exif.Photo.PixelX/YDimension tags; only tags the file already
  // has are updated.
  std::optional<QSize> pixelDimensions;
};

// Writes the edit atomically: a temporary copy in the same folder is edited, fsync'ed and
// renamed over the original, which stays byte-for-byte unchanged on any failure. Keeps the
// file's permissions and its modification time: that time is the picture's date wherever EXIF
// has none, and an edit of its texts does not make it a picture of today. Throws ImageError.
void WriteExif(const QString& path, const ExifEdit& edit);

enum class JpegTransform { Rotate90Clockwise, Rotate180, Rotate90CounterClockwise,
                           FlipHorizontal, FlipVertical };

// Transforms the JPEG data in place without recompression (TurboJPEG; partial edge blocks
// that cannot be moved losslessly are trimmed). Markers are kept, and so are the bytes after
// the picture's end marker (a motion photo's video); a file whose further pictures are located
// through a multi-picture (MPF) index is refused, since the turn would move them away from
// their recorded offsets. When `updateExif` is set and the file has EXIF, the EXIF thumbnail is
// transformed so that it shows the transformed picture (ExifThumbnailTurn; made anew from the
// turned picture when there is none, left out if it does not fit), the orientation is written
// as 1 and the pixel size updated, in the same atomic replacement. Atomic like WriteExif.
// Throws ImageDamaged when the JPEG data is damaged (the transform would carry the damage into
// the file), ImageError on other failures.
void LosslessJpegTransform(const QString& path, JpegTransform op, bool updateExif = true);

// What the transform does to the stored pixels.
Orientation OrientationOf(JpegTransform op);

// An EXIF thumbnail stands for its picture when the two aspect ratios differ by at most this.
inline constexpr double kExifThumbnailAspectTolerance = 0.08;

// Whether an EXIF thumbnail is taken as stored upright, showing the picture as its orientation
// tag stands it rather than as its pixels are stored: a tag above 1 and a portrait thumbnail
// whose aspect ratio differs from the stored picture's by more than
// kExifThumbnailAspectTolerance. A camera that stores a sideways picture often stores its
// thumbnail upright. The thumbnail item shows such a thumbnail turned back to the stored
// pixels (and leaves the tag pending as a turn mark); a lossless turn asks the same question
// with the same inputs to know what the thumbnail shows. `picture` is the size the file's
// header gives before any turn; sizes that are not positive give false.
bool ExifThumbnailStoredUpright(int orientation, QSize thumbnail, QSize picture);

// What to do to a picture's EXIF thumbnail when the picture's stored pixels are transformed by
// `turn`, so that the thumbnail shows what the file then holds. A thumbnail stored upright
// (ExifThumbnailStoredUpright) shows the pixels as the tag shows them: it gets the tag's
// transform undone, as the grid undoes it, and then `turn` (nothing when the user turns a
// picture tagged 6 or 8 the way the tag says, a half turn when the other way). Every other
// thumbnail shows the stored pixels and gets `turn`. `pictureBeforeTurn` is the stored size
// and `orientationBeforeTurn` the EXIF orientation tag before the turn.
Orientation ExifThumbnailTurn(QSize thumbnail, QSize pictureBeforeTurn, int orientationBeforeTurn,
                              Orientation turn);
// The thumbnail as ExifThumbnailTurn says; a null picture when it stays as it is (its stored
// bytes are then to be kept, not encoded again).
QImage ExifThumbnailAfterTurn(const QImage& thumbnail, QSize pictureBeforeTurn, int orientationBeforeTurn,
                              Orientation turn);

}  // namespace tw
