#pragma once
// The common ground of tests of the grid's file jobs (turns, conversions, moves, copies): a
// temporary folder the test writes its pictures into, a fake grid that shows them, and the
// shell processor working on that grid. A fixture inherits it beside ::testing::Test (or
// TestWithParam) and asserts FolderMade() in its SetUp.
#include <QString>
#include <QTemporaryDir>

#include "common/fake_item_grid.h"
#include "thumbs/core/lumigrid_shell_processor.h"

struct GridFolder {
  // Whether the temporary folder could be made; nothing can be written into it otherwise.
  bool FolderMade() const { return tmp.isValid(); }
  // The file `name` in the folder.
  QString Path(const QString& name) const { return tmp.path() + "/" + name; }

  QTemporaryDir tmp;
  FakeItemGrid grid;
  TLumigridShellProcessor processor{&grid};
};
