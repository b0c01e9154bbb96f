// An open libtiff handle whose errors and decoding warnings are kept for the caller (libtiff's
// default prints them). Shared by the TIFF decoders and writers of the imaging layer.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>

#include <tiffio.h>

namespace tw::imaging_detail {

struct TiffMessages {
  std::string error;
  bool decoding = false;       // the directory has been read: the pixels are being decoded
  std::string decodeWarning;   // the first warning met while decoding
};

struct TiffHandle {
  TIFF* tif = nullptr;
  TiffMessages messages;
  ~TiffHandle() {
    if (tif) TIFFClose(tif);
  }
};

// Opens `fileName` (the file of `path`, or another name for the same file); errors name `path`.
std::unique_ptr<TiffHandle> OpenAs(const QString& path, const QByteArray& fileName, const char* mode);
std::unique_ptr<TiffHandle> Open(const QString& path, const char* mode);
[[noreturn]] void DecodeFail(const QString& path, const TiffHandle& h);

}  // namespace tw::imaging_detail
