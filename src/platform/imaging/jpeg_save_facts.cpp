// How a JPEG file was written, as far as its header tells: the quality (estimated from its
// quantisation tables), progressive coding and the chroma subsampling. A conversion to JPEG
// saves with them, so a copy of a fine camera picture is not squeezed to a default quality.
//
// The quality is estimated the way the usual tools do it: the file's luminance (and
// chrominance) table is compared with libjpeg's standard tables scaled for each quality 1 to
// 100, and the closest wins. A file made by libjpeg gets its own setting back exactly; a
// camera with tables of its own gets the quality whose tables are nearest to them.
#include "platform/imaging/imaging_internal.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jpeglib.h>

namespace tw::imaging_detail {
namespace {

// libjpeg's tables of Annex K of the JPEG standard (jcparam.c), in natural order.
constexpr unsigned kStandardLuminance[DCTSIZE2] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr unsigned kStandardChrominance[DCTSIZE2] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// A standard table entry as jpeg_set_quality(quality, force_baseline) scales it.
long ScaledEntry(unsigned standard, int quality) {
  const long scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
  return std::clamp((long(standard) * scale + 50) / 100, 1L, 255L);
}

long Distance(const JQUANT_TBL& table, const unsigned (&standard)[DCTSIZE2], int quality) {
  long sum = 0;
  for (int i = 0; i < DCTSIZE2; ++i)
    sum += std::labs(long(table.quantval[i]) - ScaledEntry(standard[i], quality));
  return sum;
}

// The quality 1..100 whose standard tables are nearest to the file's; a tie goes to the
// higher quality (the copy may be larger, never worse). 0 without a luminance table.
int EstimateQuality(const JQUANT_TBL* luminance, const JQUANT_TBL* chrominance) {
  if (!luminance) return 0;
  int best = 0;
  long bestDistance = -1;
  for (int quality = 1; quality <= 100; ++quality) {
    long distance = Distance(*luminance, kStandardLuminance, quality);
    if (chrominance) distance += Distance(*chrominance, kStandardChrominance, quality);
    if (bestDistance < 0 || distance <= bestDistance) {
      bestDistance = distance;
      best = quality;
    }
  }
  return best;
}

struct HeaderState {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  std::jmp_buf jump;
  const unsigned char* data = nullptr;
  unsigned long size = 0;
  bool ok = false;
  int quality = 0;
  bool progressive = false;
  QSize sampling;
};

void ErrorExit(j_common_ptr cinfo) {
  std::longjmp(static_cast<HeaderState*>(cinfo->client_data)->jump, 1);
}
void Quiet(j_common_ptr) {}

const JQUANT_TBL* TableOf(const jpeg_decompress_struct& cinfo, int component) {
  if (component >= cinfo.num_components) return nullptr;
  const int slot = cinfo.comp_info[component].quant_tbl_no;
  return slot >= 0 && slot < NUM_QUANT_TBLS ? cinfo.quant_tbl_ptrs[slot] : nullptr;
}

// Everything libjpeg touches lives in the state, allocated before setjmp.
void ReadHeader(HeaderState* s) {
  s->cinfo.err = jpeg_std_error(&s->err);
  s->err.error_exit = ErrorExit;
  s->err.output_message = Quiet;
  s->cinfo.client_data = s;
  if (setjmp(s->jump)) {
    jpeg_destroy_decompress(&s->cinfo);
    s->ok = false;
    return;
  }
  jpeg_create_decompress(&s->cinfo);
  jpeg_mem_src(&s->cinfo, s->data, s->size);
  jpeg_read_header(&s->cinfo, TRUE);
  const jpeg_decompress_struct& c = s->cinfo;
  const bool ycc = c.num_components == 3 && c.jpeg_color_space == JCS_YCbCr;
  const JQUANT_TBL* luminance = TableOf(c, 0);
  const JQUANT_TBL* chrominance = ycc ? TableOf(c, 1) : nullptr;
  s->quality = EstimateQuality(luminance, chrominance == luminance ? nullptr : chrominance);
  s->progressive = c.progressive_mode;
  if (ycc && c.comp_info[1].h_samp_factor == 1 && c.comp_info[1].v_samp_factor == 1 &&
      c.comp_info[2].h_samp_factor == 1 && c.comp_info[2].v_samp_factor == 1)
    s->sampling = QSize(c.comp_info[0].h_samp_factor, c.comp_info[0].v_samp_factor);
  jpeg_destroy_decompress(&s->cinfo);
  s->ok = true;
}

}  // namespace

void JpegSaveFacts(const QString& path, PictureLayout& layout) {
  // The tables come before the first scan: the head of the file holds them. As JpegHeader
  // does, 256 KiB first (any camera file's header fits), more only when the header ran past it.
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return;
  for (qint64 chunk = 256 * 1024; chunk <= (qint64(4) << 20); chunk *= 4) {
    f.seek(0);
    const QByteArray head = f.read(chunk);
    auto s = std::make_unique<HeaderState>();
    s->data = reinterpret_cast<const unsigned char*>(head.constData());
    s->size = static_cast<unsigned long>(head.size());
    ReadHeader(s.get());
    if (s->ok) {
      layout.jpegQuality = s->quality;
      layout.jpegProgressive = s->progressive;
      layout.jpegSampling = s->sampling;
      return;
    }
    if (head.size() < chunk) return;  // the whole file was read: no header to be had
  }
}

}  // namespace tw::imaging_detail
