// JPEG 2000 (JP2 boxes and bare J2K codestreams) through OpenJPEG. For a target box the
// decoder skips the finest resolution levels it does not need (cp_reduce).
#include "platform/imaging/imaging_internal.h"

#include <QFile>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <openjpeg.h>

namespace tw::imaging_detail {
namespace {

struct OpjState {
  opj_stream_t* stream = nullptr;
  opj_codec_t* codec = nullptr;
  opj_image_t* image = nullptr;
  std::string error;
  std::string warning;  // the first warning: OpenJPEG decodes a codestream cut short, warning
  ~OpjState() {
    if (image) opj_image_destroy(image);
    if (codec) opj_destroy_codec(codec);
    if (stream) opj_stream_destroy(stream);
  }
};

void OnError(const char* msg, void* user) {
  auto* s = static_cast<OpjState*>(user);
  if (s->error.empty() && msg) {
    s->error = msg;
    while (!s->error.empty() && (s->error.back() == '\n' || s->error.back() == ' ')) s->error.pop_back();
  }
}
void OnQuiet(const char*, void*) {}
void OnWarning(const char* msg, void* user) {
  auto* s = static_cast<OpjState*>(user);
  if (s->warning.empty() && msg) s->warning = msg;
}

// Reads the first four bytes. Only a file starting with exactly that prefix is decoded as a bare
// codestream; anything else, including a file shorter than four bytes, is tried as JP2 and fails
// later when the header is read.
OPJ_CODEC_FORMAT FormatOf(const QString& path) {
  const QByteArray head = ReadHead(path, 4);
  return head.startsWith(QByteArray("\xFF\x4F\xFF\x51", 4)) ? OPJ_CODEC_J2K : OPJ_CODEC_JP2;
}

// Opens the file, creates a decoder for the detected format, sends its errors and warnings into
// the state, sets the reduction and reads the main header. On return `image` has the header's
// geometry but no samples, so `opj_decode` must follow on the same state.
std::unique_ptr<OpjState> OpenForReading(const QString& path, int reduce) {
  auto s = std::make_unique<OpjState>();
  s->stream = opj_stream_create_default_file_stream(QFile::encodeName(path).constData(), OPJ_TRUE);
  if (!s->stream) Fail(path, QStringLiteral("cannot open the file"));
  s->codec = opj_create_decompress(FormatOf(path));
  opj_set_error_handler(s->codec, OnError, s.get());
  opj_set_warning_handler(s->codec, OnWarning, s.get());
  // `OnQuiet` ignores its user pointer, so none is passed.
  opj_set_info_handler(s->codec, OnQuiet, nullptr);
  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  params.cp_reduce = OPJ_UINT32(reduce);
  // When OpenJPEG reports nothing through `OnError`, the generic message is used instead.
  if (!opj_setup_decoder(s->codec, &params) || !opj_read_header(s->stream, s->codec, &s->image) || !s->image)
    Fail(path, s->error.empty() ? QStringLiteral("not a JPEG 2000 file") : QString::fromStdString(s->error));
  return s;
}

// The encoder's output, collected in memory: OpenJPEG's file stream ignores a failing close,
// so a full disk would leave a short file that looks written.
struct MemoryOutput {
  QByteArray bytes;
  qint64 position = 0;
};

// Grows the buffer to cover `position + size`, zero-filling any gap left by a seek or skip past
// the end, then copies. Example: position 10, size 5 and a 12-byte buffer give a 15-byte buffer.
// It always reports the whole block as written.
OPJ_SIZE_T WriteToMemory(void* data, OPJ_SIZE_T size, void* user) {
  auto* out = static_cast<MemoryOutput*>(user);
  const qint64 end = out->position + qint64(size);
  if (end > out->bytes.size()) out->bytes.resize(end, '\0');
  std::memcpy(out->bytes.data() + out->position, data, size);
  out->position = end;
  return size;
}

// A relative move that is refused (-1) only when it would land before the start. Moving past the
// end is allowed; the next write fills the gap.
OPJ_OFF_T SkipInMemory(OPJ_OFF_T offset, void* user) {
  auto* out = static_cast<MemoryOutput*>(user);
  if (out->position + offset < 0) return -1;
  out->position += offset;
  return offset;
}

OPJ_BOOL SeekInMemory(OPJ_OFF_T offset, void* user) {
  if (offset < 0) return OPJ_FALSE;
  static_cast<MemoryOutput*>(user)->position = offset;
  return OPJ_TRUE;
}

// Maps a sample of `prec` bits to 0..255. Signed samples are first shifted up by half their range.
// Wider samples drop low bits and narrower ones are stretched. Examples: 12-bit 4095 → 4095>>4 =
// 255; signed 8-bit −128 → 0; 1-bit 1 → 255.
int Scaled(int v, int prec, bool sgnd) {
  if (sgnd) v += 1 << (prec - 1);
  if (prec > 8) v >>= (prec - 8);
  else if (prec < 8) v = v * 255 / ((1 << prec) - 1);
  return std::clamp(v, 0, 255);
}

}  // namespace

HeaderFacts Jpeg2000Header(const QString& path) {
  auto s = OpenForReading(path, 0);
  // Only the header is read; the size is the image area `x1 - x0` by `y1 - y0`.
  return {int(s->image->x1 - s->image->x0), int(s->image->y1 - s->image->y0), 0};
}

QImage DecodeJpeg2000(const QString& path, const LoadOptions& options) {
  int reduce = 0;
  {
    // The probe reads the header at full size to learn the dimensions and the resolution count.
    // Its scope ends, closing its stream, before the real decode opens the file again.
    auto probe = OpenForReading(path, 0);
    const int w = int(probe->image->x1 - probe->image->x0), h = int(probe->image->y1 - probe->image->y0);
    CheckPixelCount(path, w, h);
    if (options.targetWidth > 0 || options.targetHeight > 0) {
      // If the codestream info is unavailable, `levels` stays 1 and no reduction is made.
      int levels = 1;
      if (opj_codestream_info_v2_t* info = opj_get_cstr_info(probe->codec)) {
        if (info->m_default_tile_info.tccp_info) levels = int(info->m_default_tile_info.tccp_info[0].numresolutions);
        opj_destroy_cstr_info(&info);
      }
      // A target of 0 on one axis gives 0 there, which any width passes. Example: a 4000×3000
      // picture, 500×500 target and 6 levels: reduce 2 gives 1000×750, but reduce 3 gives 500×375,
      // and 375 < 500, so reduce stays 2.
      const int needW = std::min(options.targetWidth, w), needH = std::min(options.targetHeight, h);
      while (reduce + 1 < levels && (w >> (reduce + 1)) >= needW && (h >> (reduce + 1)) >= needH) ++reduce;
    }
  }
  // The probe's stream was used up by its header read, so the file is opened again with the chosen
  // reduction.
  auto s = OpenForReading(path, reduce);
  if (!opj_decode(s->codec, s->stream, s->image) || !opj_end_decompress(s->codec, s->stream))
    Fail(path, s->error.empty() ? QStringLiteral("damaged JPEG 2000 data") : QString::fromStdString(s->error));
  // A codestream cut short decodes with only a warning; `refuseDamaged` turns that first warning
  // into a damage failure.
  if (options.refuseDamaged && !s->warning.empty())
    FailDamaged(path, QString::fromStdString(s->warning).trimmed());
  opj_image_t* img = s->image;
  if (img->numcomps < 1 || !img->comps[0].data) Fail(path, QStringLiteral("no picture data"));
  // The size comes from component 0 after decoding, not from the header area, because the
  // reduction shrinks the components.
  const int w = int(img->comps[0].w), h = int(img->comps[0].h);
  CheckPixelCount(path, w, h);
  const int n = int(img->numcomps);
  // One component is grey, two grey plus alpha, three RGB, four or more RGBA; components past the
  // fourth are not read.
  const bool colour = n >= 3;
  const bool alpha = n == 2 || n >= 4;
  // Every component used must hold data; subsampled ones are read at their own scale.
  for (int c = 0; c < std::min(n, 4); ++c)
    if (!img->comps[c].data || img->comps[c].w == 0 || img->comps[c].h == 0)
      Fail(path, QStringLiteral("incomplete picture data"));
  QImage out(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (out.isNull()) Fail(path, QStringLiteral("out of memory"));
  // Maps an output pixel onto the component's own grid by proportion, so a subsampled component is
  // enlarged nearest-neighbour. The 64-bit product avoids overflow, and `min` keeps the index
  // inside. Example: w=1000, comp.w=500, x=999 → 499.
  auto sample = [&](int c, int x, int y) {
    const opj_image_comp_t& comp = img->comps[c];
    const int cx = int(std::min<int64_t>(int64_t(x) * comp.w / w, comp.w - 1));
    const int cy = int(std::min<int64_t>(int64_t(y) * comp.h / h, comp.h - 1));
    return Scaled(comp.data[size_t(cy) * comp.w + cx], int(comp.prec), comp.sgnd != 0);
  };
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int r = sample(0, x, y);
      const int g = colour ? sample(1, x, y) : r;
      const int b = colour ? sample(2, x, y) : r;
      const int a = alpha ? sample(colour ? 3 : 1, x, y) : 255;
      line[x] = qRgba(r, g, b, a);
    }
  }
  return out;
}

void EncodeJpeg2000(const QImage& source, const QString& path, const SaveParameters& params,
                    bool codestreamOnly) {
  const QImage image = ToCanonical(source);
  // Alpha is decided only by the ARGB32 format; every pixel is then read through
  // `qRed`/`qGreen`/`qBlue`/`qAlpha`.
  const bool alpha = image.format() == QImage::Format_ARGB32;
  const int n = alpha ? 4 : 3;
  const int w = image.width(), h = image.height();
  // Each component is 8-bit unsigned at full resolution (dx = dy = 1).
  opj_image_cmptparm_t cp[4] = {};
  for (int c = 0; c < n; ++c) {
    cp[c].dx = cp[c].dy = 1;
    cp[c].w = OPJ_UINT32(w);
    cp[c].h = OPJ_UINT32(h);
    cp[c].prec = 8;
    cp[c].sgnd = 0;
  }
  OpjState s;
  s.image = opj_image_create(OPJ_UINT32(n), cp, OPJ_CLRSPC_SRGB);
  if (!s.image) Fail(path, QStringLiteral("out of memory"));
  s.image->x0 = s.image->y0 = 0;
  s.image->x1 = OPJ_UINT32(w);
  s.image->y1 = OPJ_UINT32(h);
  // Marks the fourth component as opacity.
  if (alpha) s.image->comps[3].alpha = 1;
  for (int y = 0; y < h; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y) * w + x;
      s.image->comps[0].data[i] = qRed(in[x]);
      s.image->comps[1].data[i] = qGreen(in[x]);
      s.image->comps[2].data[i] = qBlue(in[x]);
      if (alpha) s.image->comps[3].data[i] = qAlpha(in[x]);
    }
  }
  opj_cparameters_t cparams;
  opj_set_default_encoder_parameters(&cparams);
  // Uses a single quality layer.
  cparams.tcp_numlayers = 1;
  cparams.cp_disto_alloc = 1;
  // A rate in (0,1) is a size fraction turned into a ratio, with the irreversible wavelet.
  // Example: 0.1 → 10:1. Any other value, including 0, gives ratio 0, meaning lossless.
  const double rate = params.j2000Rate;
  if (rate > 0 && rate < 1) {
    cparams.tcp_rates[0] = float(1.0 / rate);  // compression ratio
    cparams.irreversible = 1;
  } else {
    cparams.tcp_rates[0] = 0;  // lossless
  }
  // Applies the multi-component colour transform to the first three components.
  cparams.tcp_mct = 1;
  // Small pictures cannot hold the default six resolution levels.
  int levels = 6;
  while (levels > 1 && ((w >> (levels - 1)) < 1 || (h >> (levels - 1)) < 1)) --levels;
  // Example: for 20×10, levels 6, 5 and 5 fail because 10>>5 and 10>>4 are 0; levels 4 passes
  // since 10>>3 = 1.
  cparams.numresolution = levels;
  // `codestreamOnly` writes a bare J2K codestream; otherwise the output is wrapped in JP2 boxes.
  s.codec = opj_create_compress(codestreamOnly ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
  opj_set_error_handler(s.codec, OnError, &s);
  opj_set_warning_handler(s.codec, OnQuiet, nullptr);
  opj_set_info_handler(s.codec, OnQuiet, nullptr);
  if (!opj_setup_encoder(s.codec, &cparams, s.image)) Fail(path, QString::fromStdString(s.error));
  MemoryOutput output;
  // `OPJ_FALSE` makes this an output stream. It points at the local `output`, which outlives the
  // stream.
  s.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
  if (!s.stream) Fail(path, QStringLiteral("out of memory"));
  opj_stream_set_user_data(s.stream, &output, nullptr);
  opj_stream_set_write_function(s.stream, WriteToMemory);
  opj_stream_set_skip_function(s.stream, SkipInMemory);
  opj_stream_set_seek_function(s.stream, SeekInMemory);
  if (!opj_start_compress(s.codec, s.image, s.stream) || !opj_encode(s.codec, s.stream) ||
      !opj_end_compress(s.codec, s.stream))
    Fail(path, s.error.empty() ? QStringLiteral("JPEG 2000 encoding failed") : QString::fromStdString(s.error));
  // The stream is destroyed here and its pointer cleared, so `OpjState`'s destructor does not
  // destroy it again.
  opj_stream_destroy(s.stream);
  s.stream = nullptr;
  // The file is touched only after the whole encode has succeeded.
  WriteFileBytes(path, output.bytes);
}

}  // namespace tw::imaging_detail
