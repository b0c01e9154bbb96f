// JPEG through libjpeg-turbo: DCT-scaled decoding with an optional progress monitor,
// CMYK/YCCK conversion, encoding with quality, chroma subsampling, smoothing and optimised
// Huffman tables, and
// lossless transforms (TurboJPEG tjTransform).
//
// libjpeg reports fatal errors through error_exit, whose default calls exit(). Ours longjmps
// back to the function that started the libjpeg call; every C++ object that must survive the
// jump lives in a state struct allocated before setjmp and reached only through a pointer.
#include "platform/imaging/imaging_internal.h"

#include <QColorSpace>
#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>
#include <turbojpeg.h>

namespace tw::imaging_detail {
namespace {

// What a reduced (thumbnail) decode may allocate inside libjpeg: enough for the coefficients
// of a 100-megapixel progressive 4:2:0 picture (about 300 MB).
constexpr long kMaxReducedJpegMemory = 512L << 20;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  bool aborted = false;
};

void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void QuietMessage(j_common_ptr) {}  // warnings (corrupt data, extraneous bytes) are not fatal

ErrorManager* InstallErrorManager(jpeg_error_mgr* pub) {
  jpeg_std_error(pub);
  pub->error_exit = ErrorExit;
  pub->output_message = QuietMessage;
  return reinterpret_cast<ErrorManager*>(pub);
}

// The reduction (1, 2, 4 or 8) for the options and the picture size.
int ChooseDenominator(const LoadOptions& o, int width, int height) {
  if (o.jpegScale == 2 || o.jpegScale == 4 || o.jpegScale == 8) return o.jpegScale;
  if (o.jpegScale != 0 || (o.targetWidth <= 0 && o.targetHeight <= 0)) return 1;
  const int needW = o.targetWidth > 0 ? std::min(o.targetWidth, width) : 0;
  const int needH = o.targetHeight > 0 ? std::min(o.targetHeight, height) : 0;
  for (int d : {8, 4, 2}) {
    const int w = (width + d - 1) / d, h = (height + d - 1) / d;  // libjpeg rounds up
    if (w >= needW && h >= needH) return d;
  }
  return 1;
}

struct DecodeState {
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  jpeg_progress_mgr progressMgr{};
  const LoadOptions* options = nullptr;
  QString name;
  const unsigned char* data = nullptr;
  unsigned long size = 0;
  bool headerOnly = false;
  HeaderFacts facts;
  QImage image;
  QByteArray icc;
  std::vector<unsigned char> cmykRow;
  bool tooLarge = false;
  std::int64_t maxPixels = kMaxPixels;
};

void ProgressMonitor(j_common_ptr cinfo) {
  auto* state = reinterpret_cast<DecodeState*>(cinfo->client_data);
  const jpeg_progress_mgr* p = cinfo->progress;
  if (!state->options || !state->options->progress || p->pass_limit <= 0) return;
  const double passDone = double(p->pass_counter) / double(p->pass_limit);
  const int total = std::max(1, p->total_passes);
  const int percent = int(100.0 * (p->completed_passes + passDone) / total);
  if (!state->options->progress(std::clamp(percent, 0, 100))) {
    state->err.aborted = true;
    std::strcpy(state->err.message, "stopped");
    std::longjmp(state->err.jump, 1);
  }
}

// Runs the libjpeg calls. Returns false on a libjpeg error (message in state->err).
bool RunDecode(DecodeState* s) {
  s->cinfo.err = &s->err.pub;
  InstallErrorManager(&s->err.pub);
  if (setjmp(s->err.jump)) {
    jpeg_destroy_decompress(&s->cinfo);
    return false;
  }
  jpeg_create_decompress(&s->cinfo);
  s->cinfo.client_data = s;
  jpeg_mem_src(&s->cinfo, s->data, s->size);
  if (s->options && s->options->colorManage) jpeg_save_markers(&s->cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&s->cinfo, TRUE);
  s->facts.width = int(s->cinfo.image_width);
  s->facts.height = int(s->cinfo.image_height);
  if (s->cinfo.density_unit == 1) s->facts.dpiX = s->cinfo.X_density;
  else if (s->cinfo.density_unit == 2) s->facts.dpiX = int(s->cinfo.X_density * 2.54 + 0.5);
  if (s->headerOnly) {
    jpeg_destroy_decompress(&s->cinfo);
    return true;
  }
  if (std::int64_t(s->cinfo.image_width) * s->cinfo.image_height > s->maxPixels) {
    s->tooLarge = true;
    jpeg_destroy_decompress(&s->cinfo);
    return true;
  }
  if (s->options && s->options->colorManage) {
    JOCTET* icc = nullptr;
    unsigned int len = 0;
    if (jpeg_read_icc_profile(&s->cinfo, &icc, &len) && icc) {
      s->icc = QByteArray(reinterpret_cast<const char*>(icc), int(len));
      free(icc);
    }
  }
  const int denom = s->options ? ChooseDenominator(*s->options, s->facts.width, s->facts.height) : 1;
  s->cinfo.scale_num = 1;
  s->cinfo.scale_denom = unsigned(denom);
  if (denom > 1) {
    s->cinfo.dct_method = JDCT_IFAST;  // thumbnails: speed over the last bit
    // A reduced decode of a single-scan JPEG holds one row of blocks. A progressive one holds
    // every coefficient of the picture (2 bytes each), which a few kilobytes of file can ask
    // for: past the cap libjpeg-turbo stops with "backing store not supported".
    s->cinfo.mem->max_memory_to_use = kMaxReducedJpegMemory;
  }
  const bool cmyk = s->cinfo.jpeg_color_space == JCS_CMYK || s->cinfo.jpeg_color_space == JCS_YCCK;
  s->cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;  // BGRA bytes = QImage RGB32
  if (s->options && s->options->progress) {
    s->progressMgr.progress_monitor = ProgressMonitor;
    s->cinfo.progress = &s->progressMgr;
  }
  jpeg_start_decompress(&s->cinfo);
  const int w = int(s->cinfo.output_width), h = int(s->cinfo.output_height);
  s->image = QImage(w, h, QImage::Format_RGB32);
  if (s->image.isNull()) {
    std::strcpy(s->err.message, "out of memory");
    jpeg_destroy_decompress(&s->cinfo);
    return false;
  }
  // Adobe writes CMYK inverted (0 = full ink); others store it plainly.
  const bool inverted = s->cinfo.saw_Adobe_marker;
  if (cmyk) s->cmykRow.resize(size_t(w) * 4);
  while (s->cinfo.output_scanline < s->cinfo.output_height) {
    const int y = int(s->cinfo.output_scanline);
    if (!cmyk) {
      JSAMPROW row = s->image.scanLine(y);
      jpeg_read_scanlines(&s->cinfo, &row, 1);
      continue;
    }
    JSAMPROW row = s->cmykRow.data();
    jpeg_read_scanlines(&s->cinfo, &row, 1);
    auto* out = reinterpret_cast<QRgb*>(s->image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      int c = row[4 * x], m = row[4 * x + 1], yy = row[4 * x + 2], k = row[4 * x + 3];
      if (!inverted) { c = 255 - c; m = 255 - m; yy = 255 - yy; k = 255 - k; }
      out[x] = qRgb(c * k / 255, m * k / 255, yy * k / 255);
    }
  }
  jpeg_finish_decompress(&s->cinfo);
  jpeg_destroy_decompress(&s->cinfo);
  return true;
}

QImage DecodeMemory(const QByteArray& bytes, const QString& name, const LoadOptions* options,
                    std::int64_t maxPixels = kMaxPixels) {
  auto s = std::make_unique<DecodeState>();
  s->options = options;
  s->maxPixels = maxPixels;
  s->name = name;
  s->data = reinterpret_cast<const unsigned char*>(bytes.constData());
  s->size = static_cast<unsigned long>(bytes.size());
  if (!RunDecode(s.get())) {
    if (s->err.aborted) throw ImageAborted("Loading was stopped");
    if (s->err.pub.msg_code == JERR_NO_BACKING_STORE)
      Fail(name, QStringLiteral("the picture needs too much memory for a reduced decode"));
    Fail(name, QString::fromLatin1(s->err.message));
  }
  if (s->tooLarge)
    Fail(name, QStringLiteral("the picture is too large (%1 x %2 pixels)").arg(s->facts.width).arg(s->facts.height));
  // libjpeg warns of corrupt data (a bad Huffman code, data cut short) and makes up the rest.
  if (options && options->refuseDamaged && s->err.pub.num_warnings > 0)
    FailDamaged(name, QStringLiteral("the JPEG data is corrupt"));
  if (s->facts.dpiX > 0) {
    const int dpm = int(s->facts.dpiX / 0.0254 + 0.5);
    s->image.setDotsPerMeterX(dpm);
    s->image.setDotsPerMeterY(dpm);
  }
  // CMYK pixels were converted naively above; a CMYK profile cannot be applied to them.
  if (options && options->colorManage && s->cinfo.out_color_space != JCS_CMYK)
    ApplyIccProfile(s->image, s->icc);
  return std::move(s->image);
}

}  // namespace

HeaderFacts JpegHeader(const QString& path) {
  // The header sits before the first scan; 256 KiB holds it for any camera file (APP1 is
  // limited to 64 KiB, and a few APP segments follow it). Read more only when needed.
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) Fail(path, f.errorString());
  for (qint64 chunk = 256 * 1024;; chunk *= 8) {
    f.seek(0);
    const QByteArray head = f.read(chunk);
    auto s = std::make_unique<DecodeState>();
    s->headerOnly = true;
    s->data = reinterpret_cast<const unsigned char*>(head.constData());
    s->size = static_cast<unsigned long>(head.size());
    if (RunDecode(s.get())) return s->facts;
    if (head.size() < chunk || chunk > (qint64(64) << 20)) Fail(path, QString::fromLatin1(s->err.message));
  }
}

QImage DecodeJpeg(const QString& path, const LoadOptions& options) {
  return DecodeMemory(ReadWholeFile(path), path, &options);
}

QImage DecodeJpegBytes(const QByteArray& bytes, const QString& nameForErrors, std::int64_t maxPixels,
                       const LoadOptions* options) {
  return DecodeMemory(bytes, nameForErrors, options, maxPixels);
}

QImage DecodeJpegBytesCovering(const QByteArray& bytes, const QString& nameForErrors, int box) {
  LoadOptions options;
  options.jpegScale = 0;
  options.targetWidth = box;
  options.targetHeight = box;
  return DecodeMemory(bytes, nameForErrors, &options);
}

namespace {

struct EncodeState {
  jpeg_compress_struct cinfo{};
  ErrorManager err{};
  const QImage* image = nullptr;
  const SaveParameters* params = nullptr;
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
};

bool RunEncode(EncodeState* s) {
  s->cinfo.err = &s->err.pub;
  InstallErrorManager(&s->err.pub);
  if (setjmp(s->err.jump)) {
    jpeg_destroy_compress(&s->cinfo);
    return false;
  }
  jpeg_create_compress(&s->cinfo);
  jpeg_mem_dest(&s->cinfo, &s->out, &s->outSize);
  s->cinfo.image_width = JDIMENSION(s->image->width());
  s->cinfo.image_height = JDIMENSION(s->image->height());
  s->cinfo.input_components = 4;
  s->cinfo.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&s->cinfo);
  jpeg_set_quality(&s->cinfo, std::clamp(s->params->jpegQuality, 1, 100), TRUE);
  s->cinfo.smoothing_factor = std::clamp(s->params->jpegSmooth, 0, 100);
  s->cinfo.optimize_coding = s->params->jpegOptimalHuffman ? TRUE : FALSE;
  const QSize sampling = s->params->jpegSampling;
  // libjpeg allows 1 to 4 each way and at most 10 blocks in a unit (the two chroma ones too).
  if (s->cinfo.jpeg_color_space == JCS_YCbCr && sampling.width() >= 1 && sampling.width() <= 4 &&
      sampling.height() >= 1 && sampling.height() <= 4 &&
      sampling.width() * sampling.height() <= 8) {
    s->cinfo.comp_info[0].h_samp_factor = sampling.width();
    s->cinfo.comp_info[0].v_samp_factor = sampling.height();
  }
  if (s->params->jpegProgressive) jpeg_simple_progression(&s->cinfo);
  if (s->params->dpiX > 0) {
    s->cinfo.density_unit = 1;
    s->cinfo.X_density = UINT16(std::min(s->params->dpiX, 65535));
    s->cinfo.Y_density = UINT16(std::min(s->params->dpiY > 0 ? s->params->dpiY : s->params->dpiX, 65535));
  }
  jpeg_start_compress(&s->cinfo, TRUE);
  while (s->cinfo.next_scanline < s->cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(s->image->constScanLine(int(s->cinfo.next_scanline)));
    jpeg_write_scanlines(&s->cinfo, &row, 1);
  }
  jpeg_finish_compress(&s->cinfo);
  jpeg_destroy_compress(&s->cinfo);
  return true;
}

}  // namespace

QByteArray EncodeJpegBytes(const QImage& image, const SaveParameters& params) {
  if (image.isNull()) throw ImageError("Cannot write an empty picture as JPEG");
  const QImage rgb = Flatten(image, params.background);  // RGB32: BGRX bytes
  auto s = std::make_unique<EncodeState>();
  s->image = &rgb;
  s->params = &params;
  const bool ok = RunEncode(s.get());
  QByteArray result;
  if (ok) result = QByteArray(reinterpret_cast<const char*>(s->out), qsizetype(s->outSize));
  free(s->out);
  if (!ok) throw ImageError(std::string("JPEG encoding failed: ") + s->err.message);
  return result;
}

void EncodeJpegFile(const QImage& image, const QString& path, const SaveParameters& params) {
  const QByteArray bytes = EncodeJpegBytes(image, params);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() ||
      !f.flush())
    Fail(path, f.errorString());
}

namespace {

struct ExtentState {
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  const unsigned char* data = nullptr;
  unsigned long size = 0;
  unsigned long remaining = 0;
  bool multiPictureIndex = false;
};

// Reads the whole primary picture (its coefficients, no pixels) so that libjpeg stops right
// after its EOI marker; what the memory source still holds then lies after the picture.
bool RunExtent(ExtentState* s) {
  s->cinfo.err = &s->err.pub;
  InstallErrorManager(&s->err.pub);
  if (setjmp(s->err.jump)) {
    jpeg_destroy_decompress(&s->cinfo);
    return false;
  }
  jpeg_create_decompress(&s->cinfo);
  jpeg_mem_src(&s->cinfo, s->data, s->size);
  jpeg_save_markers(&s->cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&s->cinfo, TRUE);
  if (std::int64_t(s->cinfo.image_width) * s->cinfo.image_height > kMaxPixels) {
    std::strcpy(s->err.message, "the picture is too large");
    jpeg_destroy_decompress(&s->cinfo);
    return false;
  }
  for (jpeg_saved_marker_ptr m = s->cinfo.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 2 && m->data_length >= 4 && std::memcmp(m->data, "MPF\0", 4) == 0)
      s->multiPictureIndex = true;
  jpeg_read_coefficients(&s->cinfo);
  jpeg_finish_decompress(&s->cinfo);
  s->remaining = static_cast<unsigned long>(s->cinfo.src->bytes_in_buffer);
  jpeg_destroy_decompress(&s->cinfo);
  return true;
}

}  // namespace

JpegExtent JpegPrimaryExtent(const QByteArray& jpeg, const QString& name) {
  auto s = std::make_unique<ExtentState>();
  s->data = reinterpret_cast<const unsigned char*>(jpeg.constData());
  s->size = static_cast<unsigned long>(jpeg.size());
  if (!RunExtent(s.get())) Fail(name, QString::fromLatin1(s->err.message));
  JpegExtent extent;
  extent.primaryLength = jpeg.size() - qsizetype(std::min<unsigned long>(s->remaining, s->size));
  extent.multiPictureIndex = s->multiPictureIndex;
  return extent;
}

QByteArray TransformJpegBytes(const QByteArray& jpeg, JpegTransform op, const QString& name) {
  tjhandle handle = tjInitTransform();
  if (!handle) Fail(name, QStringLiteral("cannot start the JPEG transformer"));
  tjtransform xform{};
  switch (op) {
    case JpegTransform::Rotate90Clockwise: xform.op = TJXOP_ROT90; break;
    case JpegTransform::Rotate180: xform.op = TJXOP_ROT180; break;
    case JpegTransform::Rotate90CounterClockwise: xform.op = TJXOP_ROT270; break;
    case JpegTransform::FlipHorizontal: xform.op = TJXOP_HFLIP; break;
    case JpegTransform::FlipVertical: xform.op = TJXOP_VFLIP; break;
  }
  // Partial edge blocks cannot move losslessly: trim them, as standard lossless rotators do.
  xform.options = TJXOPT_TRIM;
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  const int rc = tjTransform(handle, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                             static_cast<unsigned long>(jpeg.size()), 1, &out, &outSize, &xform, 0);
  const QString why = rc != 0 ? QString::fromLatin1(tjGetErrorStr2(handle)) : QString();
  // A warning means corrupt data that the transformer read past: its output would carry the
  // damage (the made-up rest) in place of the file's own bytes.
  const bool damaged = rc != 0 && tjGetErrorCode(handle) == TJERR_WARNING;
  QByteArray result;
  if (rc == 0 && out) result = QByteArray(reinterpret_cast<const char*>(out), qsizetype(outSize));
  tjFree(out);
  tjDestroy(handle);
  if (damaged) FailDamaged(name, why);
  if (rc != 0 || result.isEmpty()) Fail(name, QStringLiteral("lossless transform failed: %1").arg(why));
  return result;
}

}  // namespace tw::imaging_detail

namespace tw {
namespace {

struct CodingState {
  jpeg_decompress_struct cinfo{};
  imaging_detail::ErrorManager err{};
  bool baseline = false;
};

void ReadCoding(CodingState* s, const unsigned char* data, unsigned long size) {
  s->cinfo.err = &s->err.pub;
  imaging_detail::InstallErrorManager(&s->err.pub);
  if (setjmp(s->err.jump)) {
    jpeg_destroy_decompress(&s->cinfo);
    s->baseline = false;
    return;
  }
  jpeg_create_decompress(&s->cinfo);
  jpeg_mem_src(&s->cinfo, data, size);
  jpeg_read_header(&s->cinfo, TRUE);
  const jpeg_decompress_struct& c = s->cinfo;
  // The frame header (read with the header) names the coding; the colour space follows from
  // the component count and the JFIF/Adobe markers.
  s->baseline = c.image_width > 0 && c.image_height > 0 && !c.progressive_mode && !c.arith_code &&
                c.data_precision == 8 &&
                ((c.num_components == 1 && c.jpeg_color_space == JCS_GRAYSCALE) ||
                 (c.num_components == 3 && c.jpeg_color_space == JCS_YCbCr));
  jpeg_destroy_decompress(&s->cinfo);
}

}  // namespace

bool IsBaselineJpeg(const QByteArray& jpeg) noexcept {
  if (jpeg.size() < 4) return false;
  try {
    auto s = std::make_unique<CodingState>();
    ReadCoding(s.get(), reinterpret_cast<const unsigned char*>(jpeg.constData()),
               static_cast<unsigned long>(jpeg.size()));
    return s->baseline;
  } catch (...) {
    return false;  // out of memory for the state
  }
}

}  // namespace tw
