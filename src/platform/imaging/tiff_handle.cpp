#include "platform/imaging/tiff_handle.h"

#include "platform/imaging/imaging_internal.h"

#include <QFile>

#include <cstdarg>
#include <cstdio>

namespace tw::imaging_detail {
namespace {

int OnError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
  auto* m = static_cast<TiffMessages*>(user);
  if (m->error.empty()) {
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    m->error = buf;
  }
  return 1;  // handled: nothing printed
}

// Warnings while the directory is read are common in sound files (private tags); those of the
// strips' codecs are about damaged data.
int OnWarning(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
  auto* m = static_cast<TiffMessages*>(user);
  if (m->decoding && m->decodeWarning.empty()) {
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    m->decodeWarning = buf;
  }
  return 1;
}

}  // namespace

std::unique_ptr<TiffHandle> OpenAs(const QString& path, const QByteArray& fileName, const char* mode) {
  auto h = std::make_unique<TiffHandle>();
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(opts, OnError, &h->messages);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, OnWarning, &h->messages);
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(kMaxPixels) * 4 + 65536);
  h->tif = TIFFOpenExt(fileName.constData(), mode, opts);
  TIFFOpenOptionsFree(opts);
  if (!h->tif)
    Fail(path, h->messages.error.empty() ? QStringLiteral("not a readable TIFF file")
                                         : QString::fromStdString(h->messages.error));
  return h;
}

std::unique_ptr<TiffHandle> Open(const QString& path, const char* mode) {
  return OpenAs(path, QFile::encodeName(path), mode);
}

void DecodeFail(const QString& path, const TiffHandle& h) {
  Fail(path, h.messages.error.empty() ? QStringLiteral("cannot decode the picture")
                                      : QString::fromStdString(h.messages.error));
}

}  // namespace tw::imaging_detail
