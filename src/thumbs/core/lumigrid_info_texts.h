#pragma once
// The texts of the picture information window that do not need the window: the EXIF table
// rows and their number formats, the caption of its save button, and the checked new name of
// a file the user renames. Pure functions, so that the formats can be pinned by tables.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

#include "platform/imaging/exif_table.h"

// Row labels of the EXIF table, top to bottom. Rows 0 to 3 are the editable XP texts.
inline constexpr int kInfoRowCount = 16;
inline constexpr int kInfoEditableRows = 4;
extern const std::array<QString, kInfoRowCount> InfoRowLabels;

// Row indices of the editable XP texts.
enum TInfoRow { irAuthor = 0, irTitle = 1, irComment = 2, irKeywords = 3 };

// Bits of the window's Changes byte.
inline constexpr std::uint8_t kChangedName = 1;  // bit 0: the file name was edited
inline constexpr std::uint8_t kChangedExif = 2;  // bit 1: an XP value was edited

// A number as the general format with `Precision` significant digits gives it, right-aligned
// in `Width` characters: fixed notation while the integer part has at most Precision digits
// and the value is at least 0.00001 in size, scientific ("1.5E2", "1E-6") otherwise; trailing
// zeros and a bare decimal point are dropped. The decimal separator is always ".".
QString FormatGeneral(double Value, int Width, int Precision);

// The general format with 15 significant digits and no padding ("2.8", "50", "0.004");
// "." as decimal separator, no grouping, whatever the locale.
QString FloatToStr(double Value);

// "1/250 sec" below one second (1/t rounded half to even), "2.5 secs" and "  1 secs" (width 3,
// two digits) from one second on; empty for a time of 0 or less.
QString ExposureTimeText(double Seconds);

// "+ 1/3 stop", "- 2/3 stop", "+ 1/2 stop" for values within 0.05 of 0.33, 0.66 and 0.5 in
// size; otherwise the sign and "%3.2g stops" ("+ 1.5 stops"); empty for 0.
QString ExposureBiasText(double Bias);

// The value texts of rows 4 to 15 of the table (Exif date to exposure program); a field the
// file does not carry gives an empty text. Index 0 of the result is row 4.
QStringList ExifFactTexts(const tw::ExifFacts& Facts);

// "Save" when only values were edited, "Rename" when only the name, "Save and Rename" when
// both ("Save" also when nothing was edited: the button is disabled then).
QString SaveButtonCaption(std::uint8_t Changes);

// The full name FileName gets when the user types TypedName as its new name: the folder of
// FileName, the typed name without the extension typed (cut at its last dot), and the
// extension of FileName ("holiday.png" typed for /pics/a.jpg gives /pics/holiday.jpg).
// Returns false with a message for the user when the typed name cannot be one file name:
// empty (after cutting the extension), "." or "..", or holding "/", NUL or control
// characters. The function does not look at the disk.
bool BuildRenameTarget(const QString& FileName, const QString& TypedName, QString& NewName,
                       QString& Message);
