// ReadImageInfo: the size from the format's own header reader and the EXIF facts from Exiv2,
// without decoding pixels; ReadExifOrientation: the orientation tag alone. Never throw.
#include "platform/imaging/imaging_internal.h"

namespace tw {

ImageInfo ReadImageInfo(const QString& path) noexcept {
  using namespace imaging_detail;
  ImageInfo info;
  try {
    const CodecChoice choice = ChooseCodec(path, true);
    HeaderFacts facts;
    switch (choice.codec) {
      case Codec::Jpeg: facts = JpegHeader(path); break;
      case Codec::Png: facts = PngHeader(path); break;
      case Codec::Tiff:
        facts = ReadHead(path, 2) == "II" || ReadHead(path, 2) == "MM" ? TiffHeader(path)
                                                                       : MagickHeader(path, choice.coder);
        break;
      case Codec::Gif: facts = GifHeader(path); break;
      case Codec::Jpeg2000: facts = Jpeg2000Header(path); break;
      case Codec::Raw: facts = RawHeader(path); break;
      case Codec::Qt: facts = QtHeader(path, choice.coder); break;
      case Codec::Magick: facts = MagickHeader(path, choice.coder); break;
      case Codec::Video: facts = VideoHeader(path); break;
      case Codec::None:
      case Codec::Unsupported: return info;
    }
    if (facts.width <= 0 || facts.height <= 0) return info;
    info.width = facts.width;
    info.height = facts.height;
    info.dpiX = facts.dpiX;
    if (choice.codec != Codec::Video) ReadExifFacts(path, info);
    if (info.orientation == 0 && facts.orientation > 1) info.orientation = facts.orientation;
  } catch (...) {
    return ImageInfo{};
  }
  return info;
}

int ReadExifOrientation(const QString& path) noexcept {
  try {
    return imaging_detail::ReadExifOrientationTag(path);
  } catch (...) {
    return 0;
  }
}

}  // namespace tw
