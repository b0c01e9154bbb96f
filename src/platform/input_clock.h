#pragma once
// The window system's input clock, read now: the time its input events are stamped with
// (QInputEvent::timestamp()) and the keys and mouse buttons held down at that time. A dialog
// that must answer only to input given after it was shown compares its events with this.
//
// On X11 the clock is the X server's time (milliseconds, 32 bits, wrapping), read through the
// application's own connection (the one its windows are on, so whatever lets the application
// show windows lets it read the clock): a property change on a private window comes back as an
// event stamped by the server, which Qt's event reading hands on. The keys held are X key codes,
// which Qt reports as a key event's nativeScanCode(). Other platforms give no clock that can be
// read from outside their event stream: there the answer is empty.
#include <QSet>
#include <Qt>

#include <cstdint>
#include <functional>
#include <optional>

class QObject;

namespace tw {

struct InputMoment {
  std::uint32_t Time = 0;         // on the clock of QInputEvent::timestamp()
  QSet<std::uint32_t> KeysDown;   // native scan codes of the keys held down
  Qt::MouseButtons ButtonsDown;   // mouse buttons held down
};

// True when Later is at or after Earlier on a 32-bit wrapping millisecond clock.
inline bool InputTimeAtOrAfter(std::uint64_t Later, std::uint64_t Earlier) {
  return std::int32_t(std::uint32_t(Later) - std::uint32_t(Earlier)) >= 0;
}

using InputMomentReply = std::function<void(std::optional<InputMoment>)>;

// How long the X server is given to answer (milliseconds); a server that keeps the
// application's windows going answers within a round trip.
inline constexpr int kInputMomentTimeoutMs = 2000;

// Reads the clock of this application's windows and calls Reply once, on the main thread: with
// the moment on X11 ("xcb"), which comes back later through the event loop; empty at once on
// other platforms, and empty when the server has not answered within kInputMomentTimeoutMs.
// Reply is never called once Context is destroyed. Main thread only.
void ReadApplicationInputMoment(QObject* Context, InputMomentReply Reply);

}  // namespace tw
