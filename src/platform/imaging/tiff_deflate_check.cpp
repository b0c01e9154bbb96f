// Inflating each Deflate strip of a TIFF to its end (see tiff_deflate_check.h).
//
// Each strip is inflated only as far as its rows reach (a whole strip of RowsPerStrip rows, a
// whole tile), plus one byte. A sound stream ends there: every writer codes a strip as one
// stream of its rows (the last strip of some writers padded to a whole strip, which the bound
// allows), so its end, checksum and all, is still read, and damage anywhere in it is still
// found. A stream that goes on past that is refused without reading further: strips may share
// one offset, and one 64 KB stream that inflates to 64 MB, pointed at by every one of a few
// thousand one-row strips, would otherwise cost minutes for a picture that decodes in a tenth of
// a second. Taking such a stream instead (the decode reads only its first rows) would let
// damage through: the checksum that proves those rows sound lies past them, and zeroed bytes
// decode on, often far beyond the strip, as codes of a dynamic Huffman table. Refusing such a
// file only means that a turn leaves it as it is and writes a turned copy (it still shows).
#include "platform/imaging/tiff_deflate_check.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <zlib.h>

namespace tw::imaging_detail {
namespace {

// Empty when `data` is one zlib stream that ends, checksum and all, having given at most
// `rowBytes` bytes; no more than one byte past them is ever inflated.
std::string InflateWithin(const std::vector<uint8_t>& data, uint64_t rowBytes) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return "cannot start zlib";
  std::vector<uint8_t> scratch(64 * 1024);  // the output is not kept: only its end matters
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  int rc = Z_OK;
  while (rc == Z_OK && z.total_out <= rowBytes) {
    z.next_out = scratch.data();
    z.avail_out = uInt(std::min<uint64_t>(scratch.size(), rowBytes + 1 - z.total_out));
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // the data ends inside the stream
  }
  const std::string why = z.total_out > rowBytes ? std::string("its data goes on past its rows")
                          : rc == Z_STREAM_END   ? std::string()
                          : z.msg                ? std::string(z.msg)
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
  // The bytes of a whole strip (its rows of one plane when the samples are stored plane after
  // plane) or tile: the picture decoded, so these are sizes it allocated.
  const uint64_t rowBytes = tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
  // The byte counts are the header's word: a strip the decode did not read (a plane it does not
  // show) may claim gigabytes, so each is held to the file before a buffer is made for it.
  const uint64_t fileSize = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
  // Nor is more of a strip read than a stream of its rows can take: Deflate never makes data
  // more than a little larger (stored blocks add 5 bytes in 65,535, fixed codes a ninth), and
  // libtiff itself cuts a strip that claims more than a megabyte to this. Without it, a few
  // thousand strips of a small picture, each claiming the whole file, would make the check read
  // the file that many times over. A stream that has not ended within it counts as damage.
  const uint64_t readBound = rowBytes > (UINT64_MAX - 4096) / 10 ? UINT64_MAX : rowBytes * 10 + 4096;
  std::vector<uint8_t> raw;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t offset = TIFFGetStrileOffset(tif, i), claimed = TIFFGetStrileByteCount(tif, i);
    if (claimed == 0) return "strip " + std::to_string(i) + " is missing";
    if (offset > fileSize || claimed > fileSize - offset) return "strip " + std::to_string(i) + " is cut short";
    const uint64_t size = std::min(claimed, readBound);
    raw.resize(size_t(size));
    const tmsize_t got = tiled ? TIFFReadRawTile(tif, i, raw.data(), tmsize_t(size))
                               : TIFFReadRawStrip(tif, i, raw.data(), tmsize_t(size));
    if (got != tmsize_t(size)) return "strip " + std::to_string(i) + " is cut short";
    if (std::string why = InflateWithin(raw, rowBytes); !why.empty())
      return "strip " + std::to_string(i) + ": " + why;
  }
  return {};
}

}  // namespace tw::imaging_detail
