#pragma once
// Fixture helpers for the grid tests: a shown grid of a fixed size and font filled with named
// items that carry a small solid thumbnail, and real mouse and key input through QTest.
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QTest>

#include <memory>

#include "thumbs/ui/lumigrid.h"

namespace gridtest {

// Item i is named "/pics/img<i>.jpg" (all in one folder) and has a 100 x 75 thumbnail.
inline void NameItem(TThumbEx& Item, int i) {
  const QString name = QStringLiteral("img%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
  Item.SetFileName(QStringLiteral("/pics/") + name);
  QImage bitmap(100, 75, QImage::Format_RGB888);
  bitmap.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
  Item.Bitmap = bitmap;
}

// A grid of Width x Height with an 8-point font, default item settings (ThumbSize 100, frame
// 10, spacing 6: cells of 132 x 132), Count items, shown (offscreen).
inline std::unique_ptr<TLumigrid> MakeGrid(int Count, int Width = 420, int Height = 600,
                                           bool Show = true) {
  auto grid = std::make_unique<TLumigrid>();
  QFont f = grid->font();
  f.setPointSize(8);
  grid->setFont(f);
  grid->resize(Width, Height);
  grid->BeginUpdate();
  for (int i = 0; i < Count; ++i) NameItem(*grid->AddItem(true, false), i);
  grid->EndUpdate();
  if (Show) {
    grid->show();
    QApplication::processEvents();
  }
  grid->Relayout(true);
  return grid;
}

// Client point of item-local point (LX, LY) of visible item I.
inline QPoint ItemPoint(const TLumigrid& Grid, int I, int LX, int LY) {
  return QPoint(Grid.ItemToClientX(LX, I), Grid.ItemToClientY(LY, I));
}

// The centre of the picture of visible item I (its plain picture zone when no control sits there).
inline QPoint Centre(const TLumigrid& Grid, int I) {
  const TThumbEx* item = Grid.GetVisibleItem(I);
  return ItemPoint(Grid, I, item->ItemWidth / 2, item->ItemHeight / 2);
}

inline void Click(TLumigrid& Grid, QPoint P, Qt::KeyboardModifiers Mods = Qt::NoModifier,
                  Qt::MouseButton Button = Qt::LeftButton) {
  QTest::mouseClick(&Grid, Button, Mods, P);
}

// Visible indices of the selected items, in selection order.
inline QList<int> SelectedIndices(const TLumigrid& Grid) {
  QList<int> out;
  for (const TThumbEx* item : Grid.Lists().SelectedItems()) out.append(Grid.IndexOfVisibleItem(item));
  return out;
}

// Number (from the file name) of each item in AllItems order.
inline QList<int> AllOrder(const TLumigrid& Grid) {
  QList<int> out;
  for (const TThumbEx* item : Grid.Lists().AllItems()) out.append(item->FileName.mid(3, 3).toInt());
  return out;
}

}  // namespace gridtest
