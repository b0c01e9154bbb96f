// Inflating each Deflate strip of a TIFF to its end (see tiff_deflate_check.h).
#include "platform/imaging/tiff_deflate_check.h"

#include <vector>

#include <zlib.h>

namespace tw::imaging_detail {
namespace {

// Empty when `data` is one zlib stream that ends, checksum and all, where the data ends.
std::string InflateToEnd(const std::vector<uint8_t>& data) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return "cannot start zlib";
  std::vector<uint8_t> scratch(64 * 1024);  // the output is not kept: only its end matters
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = scratch.data();
    z.avail_out = uInt(scratch.size());
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // the data ends inside the stream
  }
  const std::string why = rc == Z_STREAM_END ? std::string()
                          : z.msg            ? std::string(z.msg)
                                             : std::string("the compressed data ends early");
  inflateEnd(&z);
  return why;
}

}  // namespace

std::string DamagedDeflateStrip(TIFF* tif) {
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (compression != COMPRESSION_ADOBE_DEFLATE && compression != COMPRESSION_DEFLATE) return {};
  const bool tiled = TIFFIsTiled(tif);
  const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  // The byte counts are the header's word: a strip the decode did not read (a plane it does not
  // show) may claim gigabytes, so each is held to the file before a buffer is made for it.
  const uint64_t fileSize = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
  std::vector<uint8_t> raw;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t offset = TIFFGetStrileOffset(tif, i), size = TIFFGetStrileByteCount(tif, i);
    if (size == 0) return "strip " + std::to_string(i) + " is missing";
    if (offset > fileSize || size > fileSize - offset) return "strip " + std::to_string(i) + " is cut short";
    raw.resize(size_t(size));
    const tmsize_t got = tiled ? TIFFReadRawTile(tif, i, raw.data(), tmsize_t(size))
                               : TIFFReadRawStrip(tif, i, raw.data(), tmsize_t(size));
    if (got != tmsize_t(size)) return "strip " + std::to_string(i) + " is cut short";
    if (std::string why = InflateToEnd(raw); !why.empty())
      return "strip " + std::to_string(i) + ": " + why;
  }
  return {};
}

}  // namespace tw::imaging_detail
