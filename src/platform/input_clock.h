#pragma once
// The window system's input clock, read now: the time its input events are stamped with
// (QInputEvent::timestamp()) and the keys and mouse buttons held down at that time. A dialog
// that must answer only to input given after it was shown compares its events with this.
//
// On X11 the clock is the X server's time (milliseconds, 32 bits, wrapping), read through a
// connection of its own: a property change on a private window comes back as an event stamped by
// the server. The keys held are X key codes, which Qt reports as a key event's nativeScanCode().
// Other platforms give no clock that can be read from outside their event stream: there the
// answer is empty.
#include <QByteArray>
#include <QSet>
#include <Qt>

#include <cstdint>
#include <optional>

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

// The X server named by Display ("" for $DISPLAY), read now; empty when it cannot be reached
// or does not answer within TimeoutMs.
std::optional<InputMoment> ReadXInputMoment(const QByteArray& Display = {}, int TimeoutMs = 2000);

// The clock of this application's windows: the X server's when they are on X11 ("xcb"),
// otherwise empty.
std::optional<InputMoment> ReadApplicationInputMoment();

}  // namespace tw
