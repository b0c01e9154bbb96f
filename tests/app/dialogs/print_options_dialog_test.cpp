// The print options dialog (offscreen): first-use values and the inch sizes printed without a
// change, the unit table, which changes repaginate, stored values brought back into range,
// and the options kept after "Cancel" and read again by the next dialog.
#include "app/dialogs/print_options_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>

#include "common/fake_item_grid.h"
#include "thumbs/ui/lumigrid_print_processor.h"

namespace {

// Records the arguments of each Paginate call and returns 10 plus the number of calls so far. The
// page label therefore shows which call produced it; the first call shows 11.
class CountingPaginator : public TW_PrintPaginator {
 public:
  int calls = 0;
  int rows = 0, cols = 0, listType = -1;
  int Paginate(int Rows, int Cols, std::uint8_t ListType) override {
    ++calls;
    rows = Rows;
    cols = Cols;
    listType = ListType;
    return 10 + calls;
  }
};

// Every dialog opened here reads and writes the same in-memory registry under its own key. Tests
// can write values before opening a dialog, and read back what it stored.
class PrintOptionsDialog : public testing::Test {
 protected:
  std::unique_ptr<TTW_PrintPrev_DLG_form> Open() {
    return std::make_unique<TTW_PrintPrev_DLG_form>(registry);
  }
  const QString key = TTW_PrintPrev_DLG_form::RegistryKey();
  tw::RegistryStore store{QStringLiteral(":memory:")};
  TW_Registry registry{store};
};

// The default page is 21.00 by 29.50 cm. In inches that is 21 / 2.54 = 8.2677 by 29.5 / 2.54 =
// 11.6142.
TEST_F(PrintOptionsDialog, FirstUsePrintsTheDefaultPageInInchesWithoutAnyChange) {
  auto dlg = Open();
  EXPECT_EQ(dlg->windowTitle(), "Print Options");
  EXPECT_EQ(dlg->Label_Pages->text(), QString::fromUtf8("Total N\u00b0 of Pages"));
  EXPECT_EQ(dlg->ComboBox_PickMode->currentText(), "All");
  EXPECT_EQ(dlg->ComboBox_Units->currentText(), "cm");
  EXPECT_EQ(dlg->Edit_Width->text(), "21.00");
  EXPECT_EQ(dlg->Edit_Height->text(), "29.50");
  EXPECT_EQ(dlg->UpDown_Rows->value(), 8);
  EXPECT_EQ(dlg->UpDown_Cols->value(), 6);
  EXPECT_EQ(dlg->UpDown_DPI->value(), 200);
  EXPECT_TRUE(dlg->CheckBox_ShowFileName->isChecked());
  EXPECT_FALSE(dlg->CheckBox_ShowDate->isChecked() || dlg->CheckBox_ShowSize->isChecked() ||
               dlg->CheckBox_DropShadow->isChecked());
  EXPECT_NEAR(dlg->PageSize.PageWidthInches, 8.2677, 1e-4);
  EXPECT_NEAR(dlg->PageSize.PageHeightInches, 11.6142, 1e-4);
  EXPECT_TRUE(dlg->LoadProblem.isEmpty());
  // The destination depends on the machine: either a PDF file or a named printer.
  EXPECT_TRUE(dlg->Destination().ToPdfFile || !dlg->Destination().PrinterName.isEmpty());
  // The number boxes change only by their arrows.
  for (QSpinBox* box : {dlg->UpDown_Rows, dlg->UpDown_Cols, dlg->UpDown_DPI})
    EXPECT_TRUE(box->findChild<QLineEdit*>()->isReadOnly());
}

TEST(PrintOptionsUnits, ConvertLengthTable) {
  struct Case {
    std::uint8_t from, to;
    double value, expected;
  };
  // For example, 254 mm is 25.4 cm or 10 inches, and 2 inches is 50.8 mm or 5.08 cm.
  const Case cases[] = {
      {kUnitMm, kUnitMm, 254, 254},      {kUnitMm, kUnitCm, 254, 25.4},
      {kUnitMm, kUnitInch, 254, 10.0},    {kUnitCm, kUnitMm, 2.54, 25.4},
      {kUnitCm, kUnitCm, 2.54, 2.54},    {kUnitCm, kUnitInch, 2.54, 1.0},
      {kUnitInch, kUnitMm, 2, 50.8},     {kUnitInch, kUnitCm, 2, 5.08},
      {kUnitInch, kUnitInch, 2, 2},
      // A code above 2 on either side gives the value back, whatever the other code is.
      {3, kUnitMm, 7, 7},                {kUnitMm, 3, 7, 7},
      {kUnitMm, 5, 7, 7},                {kUnitCm, 255, 7, 7},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ConvertLength(c.from, c.to, c.value), c.expected, 1e-12)
        << int(c.from) << " -> " << int(c.to);
}

// Only rows, columns and the pick repaginate; everything else only changes the fields.
TEST_F(PrintOptionsDialog, OnlyRowsColumnsAndThePickRepaginate) {
  auto dlg = Open();
  dlg->show();
  CountingPaginator paginator;
  // Handing over the paginator paginates once, right away.
  dlg->SetPaginator(&paginator);
  ASSERT_EQ(paginator.calls, 1) << "handing over the grid paginates once";
  EXPECT_EQ(dlg->Label_Pages->text(), QString::fromUtf8("Total N\u00b0 of Pages: 11"));

  struct Case {
    const char* what;
    std::function<void(TTW_PrintPrev_DLG_form&)> act;
    int paginations;
  };
  // Gives the widget focus, then presses Down. This moves a combo to its next entry as a user
  // would: the pick goes from All to index 1, and the unit goes from cm to inch.
  const auto keyDown = [](QWidget* w) {
    w->setFocus();
    QTest::keyClick(w, Qt::Key_Down);
  };
  const Case cases[] = {
      {"rows up", [](auto& d) { d.UpDown_Rows->stepBy(1); }, 1},
      {"columns down", [](auto& d) { d.UpDown_Cols->stepBy(-1); }, 1},
      {"pick", [&](auto& d) { keyDown(d.ComboBox_PickMode); }, 1},
      {"file date", [](auto& d) { QTest::mouseClick(d.CheckBox_ShowDate, Qt::LeftButton); }, 0},
      {"drop shadow", [](auto& d) { d.CheckBox_DropShadow->click(); }, 0},
      {"unit", [&](auto& d) { keyDown(d.ComboBox_Units); }, 0},
      {"width", [](auto& d) { d.Edit_Width->stepBy(3); }, 0},
      {"height", [](auto& d) { d.Edit_Height->stepBy(-3); }, 0},
      {"dpi", [](auto& d) { d.UpDown_DPI->stepBy(1); }, 0},
  };
  for (const Case& c : cases) {
    const int before = paginator.calls;
    c.act(*dlg);
    EXPECT_EQ(paginator.calls - before, c.paginations) << c.what;
  }
  // Rows 8 + 1 = 9, and columns 6 - 1 = 5.
  EXPECT_EQ(paginator.rows, 9);
  EXPECT_EQ(paginator.cols, 5);
  EXPECT_EQ(paginator.listType, 1) << "the pick is the list type: selected";
  EXPECT_EQ(dlg->Label_Pages->text(),
            QString::fromUtf8("Total N\u00b0 of Pages: %1").arg(10 + paginator.calls));
  EXPECT_TRUE(dlg->PrintOptions.ShowFileDate && dlg->PrintOptions.DropShadow);
  EXPECT_EQ(dlg->PageSize.Units, kUnitInch);
  EXPECT_EQ(dlg->PageSize.DPI, 201);
  // The unit changed without converting the numbers: they are read in inches now.
  EXPECT_NEAR(dlg->PageSize.PageWidthInches, 21.3, 1e-9);
  EXPECT_NEAR(dlg->PageSize.PageHeightInches, 29.2, 1e-9);

  // Loading the stored options into a new dialog paginates nothing before it has a grid.
  dlg.reset();
  CountingPaginator second;
  auto again = Open();
  EXPECT_EQ(second.calls, 0);
  again->SetPaginator(&second);
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(second.rows, 9);
}

// Cancel gives result code 2 yet still stores all eleven values, in the listed order. Rows become
// 8 - 3 = 5, and pick index 2 reads "Checked".
TEST_F(PrintOptionsDialog, CancelStoresTheOptionsAndTheNextDialogShowsThem) {
  {
    auto dlg = Open();
    dlg->UpDown_Rows->stepBy(-3);
    dlg->CheckBox_ShowFileName->click();
    dlg->CheckBox_ShowSize->click();
    dlg->Edit_Width->setValue(10.5);
    dlg->ComboBox_PickMode->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt emits only for user choices. The signal is
    // emitted by hand so the dialog's handler runs.
    emit dlg->ComboBox_PickMode->activated(2);
    dlg->btn_CloseClick();
    EXPECT_EQ(dlg->result(), 2);
  }
  QStringList names;
  registry.RegGetValueNames(tw::RegistryRoot::CurrentUser, key, names);
  EXPECT_EQ(names, (QStringList{"PickMode", "Print_Width", "Print_Height", "DPI", "Unit_Length",
                                "NRows", "NCols", "PO_ShowName", "PO_ShowDate", "PO_ShowSize",
                                "PO_DropShadows"}));
  EXPECT_EQ(registry.RegReadInteger(key, "NRows", -1), 5);
  EXPECT_DOUBLE_EQ(registry.RegReadFloat(key, "Print_Width", -1), 10.5);

  auto dlg = Open();
  EXPECT_EQ(dlg->UpDown_Rows->value(), 5);
  EXPECT_EQ(dlg->ComboBox_PickMode->currentText(), "Checked");
  EXPECT_EQ(dlg->PickMode, 2);
  EXPECT_FALSE(dlg->CheckBox_ShowFileName->isChecked());
  EXPECT_TRUE(dlg->CheckBox_ShowSize->isChecked());
  EXPECT_EQ(dlg->Edit_Width->value(), 10.5);
  // 10.5 is read in cm, the stored unit, so it is divided by 2.54.
  EXPECT_NEAR(dlg->PageSize.PageWidthInches, 10.5 / 2.54, 1e-12);
  dlg->Button_PrintClick();
  EXPECT_EQ(dlg->result(), 1);
}

// Each stored value outside a control's range comes back clamped or defaulted. Rows 0 become 1,
// columns 99 become 50, DPI 10 becomes 76, unit 7 becomes cm, pick 5 becomes 0, and width 500
// becomes 100. Height -3 becomes 0.01, and NaN falls back to 29.5. None of these counts as a load
// problem.
TEST_F(PrintOptionsDialog, StoredValuesOutsideTheControlsComeBackInRange) {
  struct Case {
    const char* name;
    std::function<void()> store;
    std::function<void(const TTW_PrintPrev_DLG_form&)> check;
  };
  const Case cases[] = {
      {"rows 0", [&] { registry.RegWriteInteger(key, "NRows", 0); },
       [](const auto& d) { EXPECT_EQ(d.Rows, 1); }},
      {"columns 99", [&] { registry.RegWriteInteger(key, "NCols", 99); },
       [](const auto& d) { EXPECT_EQ(d.Cols, 50); }},
      {"dpi 10", [&] { registry.RegWriteInteger(key, "DPI", 10); },
       [](const auto& d) { EXPECT_EQ(d.PageSize.DPI, 76); }},
      {"unit 7", [&] { registry.RegWriteInteger(key, "Unit_Length", 7); },
       [](const auto& d) {
         EXPECT_EQ(d.PageSize.Units, kUnitCm);
         EXPECT_EQ(d.ComboBox_Units->currentText(), "cm");
       }},
      {"pick 5", [&] { registry.RegWriteInteger(key, "PickMode", 5); },
       [](const auto& d) { EXPECT_EQ(d.PickMode, 0); }},
      {"width 500", [&] { registry.RegWriteFloat(key, "Print_Width", 500); },
       [](const auto& d) {
         EXPECT_EQ(d.PageSize.PageWidth, 100);
         EXPECT_NEAR(d.PageSize.PageWidthInches, 100 / 2.54, 1e-12);
       }},
      {"height -3", [&] { registry.RegWriteFloat(key, "Print_Height", -3); },
       [](const auto& d) { EXPECT_EQ(d.PageSize.PageHeight, 0.01); }},
      {"height not a number", [&] { registry.RegWriteFloat(key, "Print_Height", qQNaN()); },
       [](const auto& d) { EXPECT_EQ(d.PageSize.PageHeight, 29.5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The key is cleared first, so only this case's value differs from the defaults.
    registry.RegDeleteKey(key);
    c.store();
    {
      auto dlg = Open();
      c.check(*dlg);
      EXPECT_TRUE(dlg->LoadProblem.isEmpty());
    }
    // What is stored again is what the controls showed.
    auto reopened = Open();
    c.check(*reopened);
  }
}

// A string where a flag is expected is named in LoadProblem. The flag keeps its default, true, and
// NCols = 3 still loads.
TEST_F(PrintOptionsDialog, AValueOfTheWrongTypeIsNamedAndTheOthersStillLoad) {
  registry.RegWriteString(key, "PO_ShowName", "yes");
  registry.RegWriteInteger(key, "NCols", 3);
  auto dlg = Open();
  EXPECT_EQ(dlg->LoadProblem, "Invalid data type for 'PO_ShowName'");
  EXPECT_TRUE(dlg->PrintOptions.ShowFileName);
  EXPECT_EQ(dlg->Cols, 3);
}

// A real print processor over a fake grid of 50 items, one of them selected. At 8 by 6, that is 48
// per page, so all 50 items take 2 pages. Picking only the selected item leaves one item on one
// page, and the processor receives 8 rows and 6 columns.
TEST_F(PrintOptionsDialog, CountsThePagesOfTheGridsPrintProcessor) {
  FakeItemGrid grid;
  for (int i = 0; i < 50; ++i) grid.AddFileItem(QStringLiteral("/photos/p%1.jpg").arg(i));
  grid.Select(grid.VisibleItems().first());
  TLumigridPrintProcessor processor(&grid);
  TW_ProcessorPaginator paginator(processor);
  auto dlg = Open();
  dlg->SetPaginator(&paginator);
  EXPECT_EQ(dlg->PageCount, 2) << "50 thumbnails at 8 x 6";
  EXPECT_EQ(dlg->Label_Pages->text(), QString::fromUtf8("Total N\u00b0 of Pages: 2"));
  dlg->ComboBox_PickMode->setCurrentIndex(1);
  emit dlg->ComboBox_PickMode->activated(1);
  EXPECT_EQ(dlg->PageCount, 1);
  EXPECT_EQ(processor.ItemCount, 1);
  EXPECT_EQ(processor.Rows, 8);
  EXPECT_EQ(processor.Cols, 6);
}

}  // namespace
