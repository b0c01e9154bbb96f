// The import options frame under typing: one keystroke in the folder subject edit (the settings
// written with notifications off, the scheduler marked) and the scheduler's tick that announces
// it (called directly, with the main window's copy of the frame's texts as its handler), against
// a click that writes the whole frame and announces at once. The change handler counts only, so
// what is measured is the frame and the settings object, not what a window does on a change.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QCheckBox>
#include <QTemporaryDir>

#include "common/silent_ui_services.h"
#include "app/frames/import_options_frame.h"
#include "app/startup/global_objects.h"

namespace {

struct TypingFrame {
  QTemporaryDir dir;
  SilentUiServices ui{TW_UserPrompter::Answer::No};
  TTW_GlobalObjects globals{"/usr/bin/tarnwick", dir.path() + "/cache", ":memory:", ui};
  TTw_ImportOptionsFrame frame{globals.Observer, globals.Scheduler, ui};
  std::int64_t announced = 0;

  TypingFrame() {
    globals.Scheduler.Timer.stop();
    globals.Scheduler.FocusControl = nullptr;
    globals.Engine.Params.SetFileFormat(FactoryFileRenameFormat());
    globals.Engine.Params.SetFolderFormat(FactoryFolderRenameFormat());
    globals.Observer.OnChange = [this](TTW_Observer*) { ++announced; };
    // The main window's tick handler: the frame's texts once more, then one announcement.
    globals.Scheduler.OnFire = [this](TTW_Observer_Scheduler*) {
      TTW_Observer& o = globals.Observer;
      o.NotifyEnabled = false;
      o.SetFolderSubject(frame.Edit_FolderSubject->text());
      o.SetAuthor(frame.Edit_Author->text());
      o.SetMinorSubject(frame.Edit_minorSubject->text());
      o.NotifyEnabled = true;
      o.NotifyChange();
    };
    frame.LoadFromSettings();
    frame.Edit_FolderSubject->setText(QStringLiteral("Summer holiday at the lake"));
  }

  void KeyStroke(int Key, const QString& Text) {
    QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier, Text);
    QCoreApplication::sendEvent(frame.Edit_FolderSubject, &press);
  }
};

void BM_SubjectKeystrokeToAnnouncedSettings(benchmark::State& state) {
  TypingFrame t;
  bool add = true;
  for (auto _ : state) {
    // Type a letter, then take it back: the text stays the same length run after run.
    if (add)
      t.KeyStroke(Qt::Key_A, QStringLiteral("a"));
    else
      t.KeyStroke(Qt::Key_Backspace, QString());
    add = !add;
    t.globals.Scheduler.Tick();
  }
  if (t.announced != state.iterations()) state.SkipWithError("not one announcement per tick");
}
BENCHMARK(BM_SubjectKeystrokeToAnnouncedSettings)->Unit(benchmark::kMicrosecond);

void BM_SubjectKeystrokeOnly(benchmark::State& state) {
  TypingFrame t;
  bool add = true;
  for (auto _ : state) {
    if (add)
      t.KeyStroke(Qt::Key_A, QStringLiteral("a"));
    else
      t.KeyStroke(Qt::Key_Backspace, QString());
    add = !add;
  }
  if (t.announced != 0) state.SkipWithError("typing announced a change");
}
BENCHMARK(BM_SubjectKeystrokeOnly)->Unit(benchmark::kMicrosecond);

void BM_ClickWritesTheWholeFrame(benchmark::State& state) {
  TypingFrame t;
  for (auto _ : state) t.frame.CheckBox_FileTypeFolder->click();
  if (t.announced != state.iterations()) state.SkipWithError("not one announcement per click");
}
BENCHMARK(BM_ClickWritesTheWholeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
