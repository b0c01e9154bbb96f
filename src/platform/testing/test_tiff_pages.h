// Multi-page TIFF files and their XMP packet, for tests of writers that must keep every page
// and the XMP as they are. Here because only src/platform may include libtiff; the program
// never calls them.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QSize>
#include <QString>

namespace tw {

// A TIFF file of one flat RGB page (uncompressed, `size` pixels) per colour, in order; its first
// page holds `xmp` as its XMP packet (tag 700) when that is not empty. Throws ImageError.
void WriteTestTiffPages(const QString& path, const QList<QColor>& pages, QSize size,
                        const QByteArray& xmp = {});

// The colour of the first pixel of every page, in file order (empty when unreadable).
QList<QColor> ReadTestTiffPageColors(const QString& path);

// The XMP packet of the first page, byte for byte; empty when there is none.
QByteArray ReadTestTiffXmp(const QString& path);

}  // namespace tw
