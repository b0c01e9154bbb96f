// A still from the middle of a video through FFmpeg (libavformat/libavcodec, send/receive
// API, swscale to BGRA).
#include "platform/imaging/imaging_internal.h"

#include <QFile>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace tw::imaging_detail {
namespace {

struct VideoContext {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* last = nullptr;  // the latest frame before the target, the fallback at the end
  SwsContext* sws = nullptr;
  int stream = -1;
  ~VideoContext() {
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_frame_free(&last);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (format) avformat_close_input(&format);
  }
};

QString AvError(int rc) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(rc, buf, sizeof buf);
  return QString::fromLatin1(buf);
}

std::unique_ptr<VideoContext> Open(const QString& path, bool withDecoder) {
  auto v = std::make_unique<VideoContext>();
  int rc = avformat_open_input(&v->format, QFile::encodeName(path).constData(), nullptr, nullptr);
  if (rc < 0) Fail(path, AvError(rc));
  rc = avformat_find_stream_info(v->format, nullptr);
  if (rc < 0) Fail(path, AvError(rc));
  const AVCodec* decoder = nullptr;
  v->stream = av_find_best_stream(v->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (v->stream < 0 || !decoder) Fail(path, QStringLiteral("no video stream"));
  if (!withDecoder) return v;
  v->codec = avcodec_alloc_context3(decoder);
  if (!v->codec) Fail(path, QStringLiteral("out of memory"));
  avcodec_parameters_to_context(v->codec, v->format->streams[v->stream]->codecpar);
  v->codec->thread_count = 1;  // we decode one frame; our own pool runs files in parallel
  rc = avcodec_open2(v->codec, decoder, nullptr);
  if (rc < 0) Fail(path, AvError(rc));
  v->packet = av_packet_alloc();
  v->frame = av_frame_alloc();
  v->last = av_frame_alloc();
  if (!v->packet || !v->frame || !v->last) Fail(path, QStringLiteral("out of memory"));
  return v;
}

QImage ToImage(VideoContext& v, const AVFrame* f, const QString& path) {
  CheckPixelCount(path, f->width, f->height);
  QImage image(f->width, f->height, QImage::Format_RGB32);
  if (image.isNull()) Fail(path, QStringLiteral("out of memory"));
  v.sws = sws_getCachedContext(v.sws, f->width, f->height, AVPixelFormat(f->format), f->width,
                               f->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!v.sws) Fail(path, QStringLiteral("unsupported pixel format"));
  uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
  const int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
  sws_scale(v.sws, f->data, f->linesize, 0, f->height, dst, dstStride);
  return image;
}

}  // namespace

HeaderFacts VideoHeader(const QString& path) {
  auto v = Open(path, false);
  const AVCodecParameters* p = v->format->streams[v->stream]->codecpar;
  return {p->width, p->height, 0};
}

}  // namespace tw::imaging_detail

namespace tw {

QImage LoadVideoFrame(const QString& path) {
  using namespace imaging_detail;
  auto v = Open(path, true);
  AVStream* st = v->format->streams[v->stream];
  // The middle frame: frame count div 2 at the stream's frame rate, or half the duration.
  int64_t target = AV_NOPTS_VALUE;
  const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
  if (st->nb_frames > 0 && rate.num > 0)
    target = start + av_rescale_q(st->nb_frames / 2, av_inv_q(rate), st->time_base);
  else if (st->duration > 0)
    target = start + st->duration / 2;
  else if (v->format->duration > 0)
    target = av_rescale_q(v->format->duration / 2, AV_TIME_BASE_Q, st->time_base);
  if (target != AV_NOPTS_VALUE && target > start) {
    if (av_seek_frame(v->format, v->stream, target, AVSEEK_FLAG_BACKWARD) < 0) target = AV_NOPTS_VALUE;
    else avcodec_flush_buffers(v->codec);
  }
  bool draining = false;
  bool haveAny = false;
  for (int guard = 0; guard < 100000; ++guard) {
    int rc = avcodec_receive_frame(v->codec, v->frame);
    if (rc == 0) {
      const int64_t pts = v->frame->best_effort_timestamp;
      // Take the first frame at (or just before, within half a frame) the target.
      const int64_t slack = rate.num > 0 ? av_rescale_q(1, av_inv_q(rate), st->time_base) / 2 : 0;
      if (target == AV_NOPTS_VALUE || pts == AV_NOPTS_VALUE || pts + slack >= target)
        return ToImage(*v, v->frame, path);
      haveAny = true;
      av_frame_unref(v->last);
      av_frame_move_ref(v->last, v->frame);
      continue;
    }
    if (rc == AVERROR_EOF) break;
    if (rc != AVERROR(EAGAIN)) Fail(path, AvError(rc));
    if (draining) break;
    rc = av_read_frame(v->format, v->packet);
    if (rc < 0) {
      draining = true;
      avcodec_send_packet(v->codec, nullptr);  // flush: some decoders hold frames back
      continue;
    }
    if (v->packet->stream_index == v->stream) {
      const int sent = avcodec_send_packet(v->codec, v->packet);
      if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
        av_packet_unref(v->packet);
        Fail(path, AvError(sent));
      }
    }
    av_packet_unref(v->packet);
  }
  if (haveAny) return ToImage(*v, v->last, path);  // the video ended before the target
  Fail(path, QStringLiteral("no frame could be decoded"));
}

}  // namespace tw
