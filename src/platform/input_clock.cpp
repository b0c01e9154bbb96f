#include "platform/input_clock.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace tw {

namespace {

struct FreeDeleter {
  void operator()(void* Pointer) const { std::free(Pointer); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// One reading of the X server's clock on the application's connection. Qt's own event reader
// takes every event of that connection, so the stamped PropertyNotify of our private window is
// picked out of the application's native events; it is swallowed there, as it means nothing to
// Qt. The reader lives as a child of the caller's context, so it ends with it.
class XInputMomentReader final : public QObject, public QAbstractNativeEventFilter {
 public:
  XInputMomentReader(QObject* Context, xcb_connection_t* Connection, InputMomentReply Done)
      : QObject(Context), connection_(Connection), done_(std::move(Done)) {}

  ~XInputMomentReader() override { Release(); }

  void Start() {
    xcb_connection_t* c = connection_;
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (xcb_connection_has_error(c) || !setup) return Finish(std::nullopt);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (screens.rem <= 0) return Finish(std::nullopt);

    // An unmapped input-only window of our own that reports its property changes; the change
    // is stamped with the server's time, and the keys and buttons asked for right behind it in
    // the same request stream are those held at that time.
    window_ = xcb_generate_id(c);
    const std::uint32_t events[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screens.data->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      events);
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        0, nullptr);
    const xcb_query_keymap_cookie_t keymapAsked = xcb_query_keymap(c);
    const xcb_query_pointer_cookie_t pointerAsked = xcb_query_pointer(c, screens.data->root);
    // The event is handed out by the main thread's event loop, never before this returns.
    QCoreApplication::instance()->installNativeEventFilter(this);
    filtering_ = true;
    xcb_flush(c);

    Reply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(c, keymapAsked, nullptr));
    Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, pointerAsked, nullptr));
    if (!keymap || !pointer) return Finish(std::nullopt);
    for (std::uint32_t code = 0; code < 256; ++code)
      if (keymap->keys[code / 8] & (1u << (code % 8))) moment_.KeysDown.insert(code);
    if (pointer->mask & XCB_KEY_BUT_MASK_BUTTON_1) moment_.ButtonsDown |= Qt::LeftButton;
    if (pointer->mask & XCB_KEY_BUT_MASK_BUTTON_2) moment_.ButtonsDown |= Qt::MiddleButton;
    if (pointer->mask & XCB_KEY_BUT_MASK_BUTTON_3) moment_.ButtonsDown |= Qt::RightButton;
    QTimer::singleShot(kInputMomentTimeoutMs, this, [this] { Finish(std::nullopt); });
  }

  bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override {
    if (!filtering_ || Type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(Message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->window != window_) return false;
    InputMoment moment = moment_;
    moment.Time = notify->time;
    Finish(moment);
    return true;
  }

 private:
  void Release() {
    if (filtering_) {
      if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
      filtering_ = false;
    }
    if (window_ != 0 && QCoreApplication::instance() && !xcb_connection_has_error(connection_)) {
      xcb_destroy_window(connection_, window_);
      xcb_flush(connection_);
    }
    window_ = 0;
  }

  void Finish(std::optional<InputMoment> Moment) {
    if (!done_) return;
    Release();
    InputMomentReply done = std::move(done_);
    done_ = nullptr;
    deleteLater();
    done(std::move(Moment));
  }

  xcb_connection_t* connection_;
  InputMomentReply done_;
  xcb_window_t window_ = 0;
  bool filtering_ = false;
  InputMoment moment_;
};

}  // namespace

void ReadApplicationInputMoment(QObject* Context, InputMomentReply Reply) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) {
    Reply(std::nullopt);
    return;
  }
  (new XInputMomentReader(Context, connection, std::move(Reply)))->Start();
}

}  // namespace tw
