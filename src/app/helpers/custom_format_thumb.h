#pragma once
// The placeholder thumbnail of files in one of the user's custom formats: a fixed picture drawn
// on the thumbnail's background colour instead of a decoded file. The grid calls the drawer on
// its loader threads, so it only reads the installed picture and writes the bitmap it is given.
#include <QImage>
#include <QString>

// Draws Picture onto Bitmap: the background is Bitmap's top-left pixel when Bitmap has pixels in
// 24-bit RGB (the thumbnail filled it with its background colour), white otherwise; Bitmap then
// takes Picture's size, filled with that colour, with Picture drawn at (0, 0) over it. ThumbOk
// becomes false (a placeholder is not kept in the thumbnail cache). False, with Bitmap untouched,
// when Picture is empty: the file is then loaded as any other.
bool TW_DrawCustomFormatPicture(const QImage& Picture, bool& ThumbOk, QImage& Bitmap);

// The picture DrawCustomFormatThumb draws, installed once at start before the first loader runs
// (a null image uninstalls it). Reading it is safe from any thread.
void TW_InstallCustomFormatPicture(const QImage& Picture);
QImage TW_CustomFormatPicture();

// The grid's drawer for custom formats (a TLG_Browser_DrawThumbnailFunc): the installed picture
// through TW_DrawCustomFormatPicture. FileName and Reserved are not used.
bool DrawCustomFormatThumb(bool& ThumbOk, QImage& Bitmap, const QString& FileName, int Reserved);

// The picture to install: "customformat.png" of ProgramFolder (with its trailing "/") when it
// loads, so a packager can change it, otherwise TW_DefaultCustomFormatPicture.
QImage TW_LoadCustomFormatPicture(const QString& ProgramFolder);
// The built-in picture: a 100 x 100 page with a folded corner and a "?", on a transparent
// background so that the thumbnail's colour shows around it.
QImage TW_DefaultCustomFormatPicture();
