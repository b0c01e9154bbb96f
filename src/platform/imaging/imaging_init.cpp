// One-time set-up of the imaging libraries that keep global state (Exiv2, ImageMagick,
// FFmpeg's log level). Must run before any worker thread uses the imaging layer.
#include "platform/imaging/imaging.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdlib>
#include <mutex>

#include <Magick++.h>
#include <exiv2/exiv2.hpp>
extern "C" {
#include <libavutil/log.h>
}

namespace tw {
namespace {

// The program's ImageMagick policy: every coder and delegate is refused except the legacy
// formats read or written through Magick, and the reading of BMP and PNM, which Magick decodes
// where Qt's readers would not keep the stored values (BMP bit fields other than 8 bits wide)
// and which reads a rewritten file back apart from the reader that made its picture; these are
// only ever reached with their coder named. No "@file" lists. It adds to the system policy
// (which may refuse more, e.g. PostScript), it never widens it.
constexpr char kMagickPolicy[] = R"(<policymap>
  <policy domain="delegate" rights="none" pattern="*" />
  <policy domain="coder" rights="none" pattern="*" />
  <policy domain="coder" rights="read|write" pattern="{PCX,DCX,TGA,ICB,VDA,VST,PSD,PSB,PCD,PCDS,CUT,FAX,G3,WMF,GIF,PS,EPS}" />
  <policy domain="coder" rights="read" pattern="{BMP,BMP2,BMP3,PNM,PPM,PGM,PBM}" />
  <policy domain="path" rights="none" pattern="@*" />
  <policy domain="resource" name="memory" value="256MiB" />
  <policy domain="resource" name="map" value="512MiB" />
  <policy domain="resource" name="area" value="128MP" />
  <policy domain="resource" name="width" value="16KP" />
  <policy domain="resource" name="height" value="16KP" />
  <policy domain="resource" name="disk" value="1GiB" />
</policymap>
)";

void InitMagick() {
  // ImageMagick reads policy.xml from every configure path; ours is written to a private
  // temporary folder, loaded, and removed again. The environment variable is set before any
  // thread exists (InitImagingLibraries' contract).
  QTemporaryDir dir;
  QByteArray oldPath = qgetenv("MAGICK_CONFIGURE_PATH");
  const bool hadOld = qEnvironmentVariableIsSet("MAGICK_CONFIGURE_PATH");
  if (dir.isValid()) {
    QFile policy(dir.filePath(QStringLiteral("policy.xml")));
    if (policy.open(QIODevice::WriteOnly)) {
      policy.write(kMagickPolicy);
      policy.close();
      qputenv("MAGICK_CONFIGURE_PATH", QFile::encodeName(dir.path()));
    }
  }
  Magick::InitializeMagick(nullptr);
  // Loading the policy cache now, while the file exists.
  MagickCore::ExceptionInfo* ex = MagickCore::AcquireExceptionInfo();
  size_t count = 0;
  char** names = MagickCore::GetPolicyList("*", &count, ex);
  if (names) {
    for (size_t i = 0; i < count; ++i) MagickCore::RelinquishMagickMemory(names[i]);
    MagickCore::RelinquishMagickMemory(names);
  }
  MagickCore::DestroyExceptionInfo(ex);
  if (hadOld) qputenv("MAGICK_CONFIGURE_PATH", oldPath);
  else qunsetenv("MAGICK_CONFIGURE_PATH");
  // Decoding runs on a pool of our own threads: one ImageMagick thread per call.
  Magick::ResourceLimits::thread(1);
  Magick::ResourceLimits::memory(256ull << 20);
  Magick::ResourceLimits::map(512ull << 20);
  Magick::ResourceLimits::area(128ull * 1000 * 1000);
}

}  // namespace

void InitImagingLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::XmpParser::initialize();
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    av_log_set_level(AV_LOG_FATAL);  // damaged videos are reported through our errors
    InitMagick();
    // Qt's own allocation cap (MiB) stands behind ours for formats without a size up front.
    QImageReader::setAllocationLimit(int(kMaxPixels * 4 / (1024 * 1024)) + 1);
  });
}

}  // namespace tw
