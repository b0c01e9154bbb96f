// The integrity of a TIFF's Deflate-coded strips, which libtiff does not check: it stops
// inflating a strip as soon as the strip's rows are filled, so a damaged stream that still fills
// them (zeroed bytes decode as codes of a dynamic Huffman table) passes without a word, and
// zlib's own checksum at the stream's end is never read.
#pragma once

#include <string>

#include <tiffio.h>

namespace tw::imaging_detail {

// For a Deflate-coded picture: what is wrong with the first strip (or tile) whose zlib stream
// does not end, with a matching checksum, within the bytes its rows take; empty when every one
// does, or when the picture is not Deflate-coded. A stream that goes on past its strip's rows is
// refused unread (see the .cpp): the work is bounded by the picture, not by what its strips hold.
std::string DamagedDeflateStrip(TIFF* tif);

}  // namespace tw::imaging_detail
