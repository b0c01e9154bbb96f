// LoadImage: picks the decoder and applies the options every decoder shares.
#include "platform/imaging/imaging_internal.h"

#include <QFileInfo>

namespace tw {

QImage LoadImage(const QString& path, const LoadOptions& options) {
  using namespace imaging_detail;
  if (!QFileInfo(path).isFile()) Fail(path, QStringLiteral("no such file"));
  const CodecChoice choice = ChooseCodec(path, options.byContent);
  if (options.getThumbnail) {
    if (choice.codec == Codec::Raw) return DecodeRaw(path, options);
    ImageInfo info;
    ReadExifFacts(path, info);
    return info.exifThumbnail;  // null when the file has none
  }
  // Decoders other than JPEG cannot report their way through a picture: they report the
  // start (where a stop request is honoured) and the end.
  const bool coarseProgress = options.progress && choice.codec != Codec::Jpeg;
  if (coarseProgress && !options.progress(0)) throw ImageAborted("Loading was stopped");
  QImage image;
  switch (choice.codec) {
    case Codec::Jpeg: image = DecodeJpeg(path, options); break;
    case Codec::Png: image = DecodePng(path, options); break;
    case Codec::Tiff:
      // A fax without TIFF wrapping is a raw G3 stream: Magick's fax coder reads it.
      image = ReadHead(path, 2) == "II" || ReadHead(path, 2) == "MM" ? DecodeTiff(path, options)
                                                                     : DecodeMagick(path, choice.coder, options.refuseDamaged);
      break;
    case Codec::Gif: image = DecodeGif(path, options); break;
    case Codec::Jpeg2000: image = DecodeJpeg2000(path, options); break;
    case Codec::Raw: image = DecodeRaw(path, options); break;
    case Codec::Qt: image = DecodeQt(path, choice.coder, options.refuseDamaged); break;
    case Codec::Magick: image = DecodeMagick(path, choice.coder, options.refuseDamaged); break;
    case Codec::Video: image = LoadVideoFrame(path); break;
    case Codec::Unsupported:
      Fail(path, QStringLiteral("this picture format cannot be decoded"));
    case Codec::None:
      Fail(path, QStringLiteral("unknown picture format"));
  }
  if (image.isNull()) Fail(path, QStringLiteral("no picture data"));
  if (coarseProgress) options.progress(100);
  const bool icon = choice.codec == Codec::Qt && QByteArray(choice.coder) == "ico";
  if (icon && options.iconBackground.isValid() && !options.asStored)
    return Flatten(image, options.iconBackground);
  return ToCanonical(image);
}

}  // namespace tw
