// How many pages a TIFF file holds, for a writer of its metadata that must not lose any: the
// EXIF writer's own TIFF structure ends after the fourth page and leaves out every later one.
#include "platform/imaging/imaging_internal.h"

#include <QFile>

#include <cstdarg>

#include <tiffio.h>

namespace tw::imaging_detail {
namespace {

int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

int TiffPageCount(const QString& path) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
  TIFF* tif = TIFFOpenExt(QFile::encodeName(path).constData(), "rm", options);
  TIFFOpenOptionsFree(options);
  if (!tif) return 0;
  const int pages = int(TIFFNumberOfDirectories(tif));
  TIFFClose(tif);
  return pages;
}

}  // namespace tw::imaging_detail
