/*
 * Finds the visible, chosen, unfinished non-device items whose EXIF date is still tw::kNoDate,
 * then reads each one's facts from its own file, counting the reads that raise no tw::ImageError.
 */
#include "app/import/import_dates.h"

#include "platform/datetime.h"
#include "platform/imaging/imaging.h"
#include "thumbs/core/destination_tree.h"

QList<TThumbEx*> ChosenItemsWithoutDates(const TTW_ImportItems& Items, std::uint8_t Pick) {
  QList<TThumbEx*> result;
  for (TThumbEx* item : Items.VisibleItems()) {
    if (!item || item->IsDeviceItem || item->LoadDone) continue;
    if (item->ExifFileDate != tw::kNoDate) continue;
    if (!PassesPick(Pick, item->Selected, item->Checked)) continue;
    result << item;
  }
  return result;
}

int ReadMissingDates(const QList<TThumbEx*>& Items) {
  int count = 0;
  for (TThumbEx* item : Items) {
    if (!item) continue;
    try {
      item->ReadInfoFromFile(item->FileName_Full);
      // Reached only when the read did not throw, so the count leaves out unreadable pictures.
      ++count;
    } catch (const tw::ImageError&) {
      // An unreadable picture keeps its file date, as the loader would leave it.
    }
  }
  return count;
}
