#include "platform/input_clock.h"

#include <QDeadlineTimer>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace tw {

namespace {

struct ConnectionCloser {
  void operator()(xcb_connection_t* Connection) const { xcb_disconnect(Connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

struct FreeDeleter {
  void operator()(void* Pointer) const { std::free(Pointer); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_screen_t* ScreenNumber(xcb_connection_t* C, int Number) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(C));
  for (int i = 0; i < Number && it.rem > 0; ++i) xcb_screen_next(&it);
  return it.rem > 0 ? it.data : nullptr;
}

// Waits for the PropertyNotify of Window; its time is the server's time when it handled the
// change. Only this connection's own window sends events here, so nothing else is swallowed.
std::optional<std::uint32_t> AwaitPropertyNotify(xcb_connection_t* C, xcb_window_t Window,
                                                 int TimeoutMs) {
  const QDeadlineTimer deadline(TimeoutMs);
  const int fd = xcb_get_file_descriptor(C);
  while (!xcb_connection_has_error(C)) {
    while (xcb_generic_event_t* raw = xcb_poll_for_event(C)) {
      Reply<xcb_generic_event_t> event(raw);
      if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
      const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(raw);
      if (notify->window == Window) return notify->time;
    }
    const qint64 left = deadline.remainingTime();
    if (left == 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, int(left < 0 ? TimeoutMs : left)) < 0 && errno != EINTR) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<InputMoment> ReadXInputMoment(const QByteArray& Display, int TimeoutMs) {
  int screenNumber = 0;
  Connection c(xcb_connect(Display.isEmpty() ? nullptr : Display.constData(), &screenNumber));
  if (!c || xcb_connection_has_error(c.get())) return std::nullopt;
  xcb_screen_t* screen = ScreenNumber(c.get(), screenNumber);
  if (!screen) return std::nullopt;

  // An unmapped input-only window of our own that reports its property changes.
  const xcb_window_t window = xcb_generate_id(c.get());
  const std::uint32_t events[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
  xcb_create_window(c.get(), XCB_COPY_FROM_PARENT, window, screen->root, -1, -1, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, events);
  xcb_change_property(c.get(), XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      0, nullptr);
  xcb_flush(c.get());
  const std::optional<std::uint32_t> time = AwaitPropertyNotify(c.get(), window, TimeoutMs);
  if (!time) return std::nullopt;

  // What is held now was pressed at or before that time.
  InputMoment moment;
  moment.Time = *time;
  Reply<xcb_query_keymap_reply_t> keymap(
      xcb_query_keymap_reply(c.get(), xcb_query_keymap(c.get()), nullptr));
  if (!keymap) return std::nullopt;
  for (std::uint32_t code = 0; code < 256; ++code)
    if (keymap->keys[code / 8] & (1u << (code % 8))) moment.KeysDown.insert(code);
  Reply<xcb_query_pointer_reply_t> pointer(
      xcb_query_pointer_reply(c.get(), xcb_query_pointer(c.get(), screen->root), nullptr));
  if (!pointer) return std::nullopt;
  if (pointer->mask & XCB_KEY_BUT_MASK_BUTTON_1) moment.ButtonsDown |= Qt::LeftButton;
  if (pointer->mask & XCB_KEY_BUT_MASK_BUTTON_2) moment.ButtonsDown |= Qt::MiddleButton;
  if (pointer->mask & XCB_KEY_BUT_MASK_BUTTON_3) moment.ButtonsDown |= Qt::RightButton;
  xcb_destroy_window(c.get(), window);
  xcb_flush(c.get());
  return moment;
}

std::optional<InputMoment> ReadApplicationInputMoment() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
  // Qt's X connection is made from $DISPLAY, as this one is.
  return ReadXInputMoment();
}

}  // namespace tw
