#pragma once
// Dates of the chosen pictures before an import is confirmed. The loader fills an item's EXIF
// date when it reaches the item; until then the date reads as missing, and an EXIF grouping
// would put the picture in the folder of its file date and name it by that date. So the run
// stops the loader before the confirmation and reads the facts of the chosen pictures it has
// not reached, and what is confirmed is what runs.
#include <QList>

#include <cstdint>

#include "app/import/import_items.h"

// The visible items that Pick (1 checked, 2 all) chooses and the loader has not finished, whose
// EXIF date is still unknown. Camera pictures are left out: their facts come from the device.
QList<TThumbEx*> ChosenItemsWithoutDates(const TTW_ImportItems& Items, std::uint8_t Pick);

// Reads the picture facts (EXIF date included) of each item from its file; a picture without
// EXIF is marked as such, so it is not read again; one that cannot be read keeps its file date.
// The loader must be stopped. Returns the number of items read.
int ReadMissingDates(const QList<TThumbEx*>& Items);
