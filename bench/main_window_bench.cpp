// The main window's start: from creating the window (the settings store already open, as
// main() has it) to its first paint, with an empty store and with a store holding 50 presets
// and saved layouts; and a second instance's hand-over, from its connection to the first
// instance receiving the text.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

#include "common/silent_ui_services.h"
#include "app/engine/engine.h"
#include "app/mainwindow/tw_mainform.h"
#include "app/startup/global_objects.h"
#include "platform/single_instance.h"
#include "thumbs/ui/lumigrid.h"

namespace {

// Notes the first paint of a widget.
class PaintWatch : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) painted = true;
    return false;
  }
};

// A settings store as a long-used installation has it: 50 presets and saved layouts.
void FillStore(const QString& File, SilentUiServices& Ui) {
  QTemporaryDir cache;
  TTW_GlobalObjects globals("/usr/bin/tarnwick", cache.path(), File, Ui);
  for (int i = 1; i <= 50; ++i) {
    globals.Engine.Params.SetAuthor(QStringLiteral("Author %1").arg(i));
    (void)globals.Engine.AddPreset(QStringLiteral("Preset %1").arg(i));
  }
  globals.Observer.MainFormLayout.L = 40;
  globals.Observer.MainFormLayout.T = 30;
  globals.Observer.MainFormLayout.W = 1000;
  globals.Observer.MainFormLayout.H = 700;
  globals.Observer.MainFormLayout.SW = 1920;
  globals.Observer.MainFormLayout.SH = 1080;
  globals.Observer.SaveToRegistry();
}

void FirstPaint(benchmark::State& State, bool Filled) {
  SilentUiServices ui{TW_UserPrompter::Answer::Yes};
  QTemporaryDir dir;
  const QString store = dir.path() + "/registry.sqlite";
  if (Filled) FillStore(store, ui);
  for (auto _ : State) {
    State.PauseTiming();
    QTemporaryDir cache;
    auto globals = std::make_unique<TTW_GlobalObjects>("/usr/bin/tarnwick", cache.path(),
                                                       Filled ? store : QStringLiteral(":memory:"), ui);
    PaintWatch watch;
    State.ResumeTiming();
    auto window = std::make_unique<TTW_MainForm>(*globals, ui, QStringList{});
    window->installEventFilter(&watch);
    window->show();
    if (!QTest::qWaitFor([&] { return watch.painted; }, 10000)) State.SkipWithError("no paint");
    State.PauseTiming();
    window->Grid()->StopLoading();
    window.reset();
    globals.reset();
    State.ResumeTiming();
  }
}

void BM_MainWindowFirstPaint_EmptyStore(benchmark::State& State) { FirstPaint(State, false); }
BENCHMARK(BM_MainWindowFirstPaint_EmptyStore)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_MainWindowFirstPaint_50PresetsAndLayouts(benchmark::State& State) { FirstPaint(State, true); }
BENCHMARK(BM_MainWindowFirstPaint_50PresetsAndLayouts)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_HandOverRoundTrip(benchmark::State& State) {
  QTemporaryDir dir;
  tw::SingleInstance first(dir.path() + "/instance");
  if (first.IsAnotherInstanceRunning() || !first.Listen()) {
    State.SkipWithError("cannot listen");
    return;
  }
  QEventLoop loop;
  first.OnHandOver = [&](const QStringList&) { loop.quit(); };
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
    State.SkipWithError("lost");
    loop.quit();
  });
  for (auto _ : State) {
    // The sender waits for the running instance's answer, so it runs beside this event loop,
    // as a second start of the program would.
    std::atomic<bool> taken = false;
    std::thread sender([&] {
      tw::SingleInstance second(dir.path() + "/instance");
      taken = second.IsAnotherInstanceRunning() &&
              second.HandOver({QStringLiteral("/media/ann/CARD")}) ==
                  tw::SingleInstance::HandOverResult::Taken;
    });
    guard.start(5000);
    loop.exec();
    guard.stop();
    sender.join();
    if (!taken) State.SkipWithError("not taken");
  }
}
BENCHMARK(BM_HandOverRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
