#pragma once
// TEMPORARY stand-in for the thumbnail item, which is being written on another branch; only the
// facts the naming and selection rules read. Deleted when the real item is merged.
#include <QString>

#include "platform/datetime.h"

class TThumbEx {
 public:
  QString FileName_Full;
  TDateTime FileDate = tw::kNoDate;
  TDateTime ExifFileDate = tw::kNoDate;
  bool Visible = true;
  bool Selected = false;
  bool Checked = false;
  int Rotation = 1;
  bool IsDeviceItem = false;
};
