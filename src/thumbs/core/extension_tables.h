#pragma once
// The fixed extension tables of the browser and their membership tests. Entries carry their
// leading dot and are stored as listed (the case differs between tables; every test ignores
// it). The order matters where a dialog lists a table.
#include <QStringList>
#include <QStringView>

#include <array>
#include <span>

inline constexpr std::array<QStringView, 67> ReadableExtensions = {
    u".bmp", u".dib", u".rle",  u".wmf",  u".emf", u".jpg",  u".jpeg", u".jpe", u".gif", u".tif",
    u".tiff", u".fax", u".g3n", u".g3f",  u".ico", u".cur",  u".pcx",  u".png", u".tga", u".targa",
    u".vda", u".icb", u".vst",  u".pix",  u".pxm", u".pbm",  u".pgm",  u".ppm", u".jp2", u".j2k",
    u".jpc", u".wbmp", u".nef", u".crw",  u".cr2", u".pef",  u".raf",  u".x3f", u".raw", u".bay",
    u".orf", u".mrw", u".srf",  u".dcr",  u".pcd", u".cut",  u".psd",  u".pdd", u".gdt", u".arw",
    u".sr2", u".dng", u".wmp",  u".rw2",  u".kdc", u".mos",  u".mef",  u".3fr", u".erf", u".nrw",
    u".rwl", u".ptx", u".thm",  u".avi",  u".mpg", u".mov",  u".wmv"};

inline constexpr std::array<QStringView, 28> WritableExtensions = {
    u".bmp", u".dib", u".rle", u".jpg", u".jpeg", u".jpe", u".gif", u".tif", u".tiff", u".ico",
    u".pcx", u".png", u".tga", u".targa", u".vda", u".icb", u".vst", u".pix", u".pxm", u".pbm",
    u".pgm", u".ppm", u".jp2", u".j2k", u".jpc", u".ps", u".eps", u".pdf"};

inline constexpr std::array<QStringView, 24> RawExtensions = {
    u".NRW", u".RWL", u".PTX", u".ERF", u".3FR", u".MEF", u".MOS", u".KDC",
    u".RW2", u".RAW", u".NEF", u".CRW", u".CR2", u".PEF", u".RAF", u".X3F",
    u".MRW", u".SRF", u".DCR", u".ARW", u".SR2", u".ORF", u".BAY", u".DNG"};

inline constexpr std::array<QStringView, 2> TiffExtensions = {u".TIF", u".TIFF"};
inline constexpr std::array<QStringView, 1> GifExtensions = {u".GIF"};
inline constexpr std::array<QStringView, 3> JpegExtensions = {u".JPG", u".JPEG", u".JPE"};
// ".MP4" is a video but, by design of the readable table, is listed by the grid only when a
// custom format names it.
inline constexpr std::array<QStringView, 5> VideoExtensions = {u".AVI", u".MPG", u".MP4", u".WMV",
                                                               u".MOV"};

// True when one of Table[0..High] equals Ext. Both sides lose their leading and trailing blanks
// and control characters and compare ignoring the case of ASCII letters. High below 0 gives
// false; a High beyond the end is clamped to the last entry.
bool IsExtensionInTable(QStringView Ext, std::span<const QStringView> Table, int High);
bool IsExtensionInTable(QStringView Ext, const QStringList& Table, int High);

// Ext with its dot, as the file-name functions return it (".jpg").
bool IsJpegExtension(QStringView Ext);
bool IsGifExtension(QStringView Ext);
bool IsTiffExtension(QStringView Ext);
bool IsRawExtension(QStringView Ext);
bool IsVideoExtension(QStringView Ext);
