// Small media files for tests and benchmarks: an MJPEG clip (FFmpeg) and a synthetic DNG
// (libtiff), optionally with an embedded preview.
#include "platform/testing/test_media.h"

#include "platform/imaging/imaging_internal.h"

#include <QFile>

#include <memory>
#include <vector>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <tiffio.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace tw {

QColor TestVideoFrameColor(int index) {
  static const QColor kColors[] = {QColor(220, 30, 30),  QColor(30, 200, 40),  QColor(30, 60, 220),
                                   QColor(230, 220, 40), QColor(30, 210, 210), QColor(210, 40, 200),
                                   QColor(240, 240, 240), QColor(20, 20, 20),  QColor(240, 140, 30),
                                   QColor(120, 120, 120)};
  return kColors[index % 10];
}

void WriteTestVideo(const QString& path, int width, int height, int frameCount) {
  using imaging_detail::Fail;
  const QByteArray name = QFile::encodeName(path);
  AVFormatContext* fmt = nullptr;
  if (avformat_alloc_output_context2(&fmt, nullptr, "avi", name.constData()) < 0 || !fmt)
    Fail(path, QStringLiteral("cannot create the container"));
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> fmtGuard(fmt, [](AVFormatContext* f) {
    if (f->pb) avio_closep(&f->pb);
    avformat_free_context(f);
  });
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (!codec) Fail(path, QStringLiteral("no MJPEG encoder"));
  AVStream* st = avformat_new_stream(fmt, nullptr);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> ctxGuard(ctx, [](AVCodecContext* c) {
    avcodec_free_context(&c);
  });
  ctx->width = width;
  ctx->height = height;
  ctx->pix_fmt = AV_PIX_FMT_YUVJ420P;
  ctx->time_base = AVRational{1, 10};
  st->time_base = ctx->time_base;
  ctx->flags |= AV_CODEC_FLAG_QSCALE;
  ctx->global_quality = FF_QP2LAMBDA * 3;
  if (fmt->oformat->flags & AVFMT_GLOBALHEADER) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(ctx, codec, nullptr) < 0) Fail(path, QStringLiteral("cannot open the encoder"));
  avcodec_parameters_from_context(st->codecpar, ctx);
  if (avio_open(&fmt->pb, name.constData(), AVIO_FLAG_WRITE) < 0) Fail(path, QStringLiteral("cannot create the file"));
  if (avformat_write_header(fmt, nullptr) < 0) Fail(path, QStringLiteral("cannot write the header"));
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  frame->format = ctx->pix_fmt;
  frame->width = width;
  frame->height = height;
  av_frame_get_buffer(frame, 0);
  SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, ctx->pix_fmt,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
  auto drain = [&]() {
    while (avcodec_receive_packet(ctx, packet) == 0) {
      av_packet_rescale_ts(packet, ctx->time_base, st->time_base);
      packet->stream_index = st->index;
      av_interleaved_write_frame(fmt, packet);
    }
  };
  QImage rgb(width, height, QImage::Format_RGB32);
  for (int i = 0; i < frameCount; ++i) {
    rgb.fill(TestVideoFrameColor(i));
    av_frame_make_writable(frame);
    const uint8_t* src[4] = {rgb.constBits(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {int(rgb.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, src, srcStride, 0, height, frame->data, frame->linesize);
    frame->pts = i;
    avcodec_send_frame(ctx, frame);
    drain();
  }
  avcodec_send_frame(ctx, nullptr);
  drain();
  av_write_trailer(fmt);
  sws_freeContext(sws);
  av_packet_free(&packet);
  av_frame_free(&frame);
}

namespace {

int OnTiffMessage(TIFF*, void*, const char*, const char*, va_list) { return 1; }

void WriteCommonRawTags(TIFF* tif, int width, int height) {
  TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CFA);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
  const uint16_t dim[2] = {2, 2};
  TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, dim);
  TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, "\0\1\1\2");
  const uint32_t white = 65535;
  TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, &white);
}

void WriteMosaic(TIFF* tif, int width, int height, const QString& path) {
  std::vector<uint16_t> row(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A smooth diagonal gradient, a little different per Bayer colour.
      const int colour = (y % 2) * 2 + (x % 2);  // 0 R, 1 G, 2 G, 3 B
      const double t = double(x + y) / double(width + height);
      row[size_t(x)] = uint16_t(4000 + t * 40000 + colour * 3000);
    }
    if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0)
      imaging_detail::Fail(path, QStringLiteral("cannot write the mosaic"));
  }
}

}  // namespace

void WriteTestDng(const QString& path, int width, int height, const QImage& preview, int orientation,
                  bool jpegPreview) {
  using imaging_detail::Fail;
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(opts, OnTiffMessage, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, OnTiffMessage, nullptr);
  TIFF* tif = TIFFOpenExt(QFile::encodeName(path).constData(), "w", opts);
  TIFFOpenOptionsFree(opts);
  if (!tif) Fail(path, QStringLiteral("cannot create the file"));
  const uint8_t version[4] = {1, 4, 0, 0};
  auto commonIfd0 = [&] {
    TIFFSetField(tif, TIFFTAG_MAKE, "Tarnwick");
    TIFFSetField(tif, TIFFTAG_MODEL, "Test DNG");
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Tarnwick Test DNG");
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, version);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(std::clamp(orientation, 1, 8)));
  };
  if (preview.isNull()) {
    commonIfd0();
    WriteCommonRawTags(tif, width, height);
    WriteMosaic(tif, width, height, path);
    const bool ok = TIFFWriteDirectory(tif);
    TIFFClose(tif);
    if (!ok) Fail(path, QStringLiteral("cannot write the DNG"));
    return;
  }
  // IFD0: the preview (8-bit RGB, a reduced-resolution image); sub-IFD: the mosaic.
  const QImage rgb = preview.convertToFormat(QImage::Format_RGB888);
  commonIfd0();
  TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(rgb.width()));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(rgb.height()));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, jpegPreview ? COMPRESSION_JPEG : COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, jpegPreview ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(rgb.height()));
  toff_t subOffset = 0;
  TIFFSetField(tif, TIFFTAG_SUBIFD, 1, &subOffset);
  if (jpegPreview) {
    // One strip holding a complete baseline JPEG, as cameras store their previews.
    TIFFSetField(tif, TIFFTAG_JPEGTABLESMODE, 0);
    QByteArray jpeg = imaging_detail::EncodeJpegBytes(preview, SaveParameters{});
    if (TIFFWriteRawStrip(tif, 0, jpeg.data(), tmsize_t(jpeg.size())) < 0) {
      TIFFClose(tif);
      Fail(path, QStringLiteral("cannot write the preview"));
    }
  } else {
    for (int y = 0; y < rgb.height(); ++y)
      if (TIFFWriteScanline(tif, const_cast<uchar*>(rgb.constScanLine(y)), uint32_t(y), 0) < 0) {
        TIFFClose(tif);
        Fail(path, QStringLiteral("cannot write the preview"));
      }
  }
  if (!TIFFWriteDirectory(tif)) {
    TIFFClose(tif);
    Fail(path, QStringLiteral("cannot write the DNG"));
  }
  WriteCommonRawTags(tif, width, height);
  WriteMosaic(tif, width, height, path);
  const bool ok = TIFFWriteDirectory(tif);
  TIFFClose(tif);
  if (!ok) Fail(path, QStringLiteral("cannot write the DNG"));
}

namespace {

struct CmykWriter {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  std::jmp_buf jump;
  FILE* fp = nullptr;
  std::vector<unsigned char> row;
};

bool RunCmykWrite(CmykWriter* w, int width, int height) {
  w->cinfo.err = jpeg_std_error(&w->err);
  w->err.error_exit = [](j_common_ptr c) {
    std::longjmp(static_cast<CmykWriter*>(c->client_data)->jump, 1);
  };
  if (setjmp(w->jump)) {
    jpeg_destroy_compress(&w->cinfo);
    return false;
  }
  jpeg_create_compress(&w->cinfo);
  w->cinfo.client_data = w;
  jpeg_stdio_dest(&w->cinfo, w->fp);
  w->cinfo.image_width = JDIMENSION(width);
  w->cinfo.image_height = JDIMENSION(height);
  w->cinfo.input_components = 4;
  w->cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&w->cinfo);  // CMYK input: stored as CMYK with an Adobe marker
  jpeg_set_quality(&w->cinfo, 95, TRUE);
  jpeg_start_compress(&w->cinfo, TRUE);
  while (w->cinfo.next_scanline < w->cinfo.image_height) {
    JSAMPROW r = w->row.data();
    jpeg_write_scanlines(&w->cinfo, &r, 1);
  }
  jpeg_finish_compress(&w->cinfo);
  jpeg_destroy_compress(&w->cinfo);
  return true;
}

}  // namespace

void WriteTestCmykJpeg(const QString& path, int width, int height, int cyan, int magenta,
                       int yellow, int black) {
  auto w = std::make_unique<CmykWriter>();
  w->fp = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (!w->fp) imaging_detail::Fail(path, QStringLiteral("cannot create the file"));
  w->row.resize(size_t(width) * 4);
  for (int x = 0; x < width; ++x) {
    unsigned char* p = w->row.data() + size_t(x) * 4;
    p[0] = (unsigned char)(255 - cyan);  // Adobe stores "no ink" as 255
    p[1] = (unsigned char)(255 - magenta);
    p[2] = (unsigned char)(255 - yellow);
    p[3] = (unsigned char)(255 - black);
  }
  const bool ok = RunCmykWrite(w.get(), width, height);
  std::fclose(w->fp);
  if (!ok) imaging_detail::Fail(path, QStringLiteral("cannot write the CMYK JPEG"));
}

}  // namespace tw
