/*
 * Sends desktop notifications to the freedesktop notification service over the session bus and
 * routes clicks on them back to the app. show() wraps each notice in a heap PendingNotice that
 * travels as callback data. When the connection is already held, it goes straight to send().
 * Otherwise it goes through onBus, which adopts the first connection and subscribes to the
 * service's signals. onNotified records the service's id against the notice's key in shown_, and
 * onSignal uses that map to turn a default-action click into an activation handler call and to
 * forget closed notices. The destructor cancels calls in flight, and callbacks ending with the
 * cancellation error return without touching the notifier.
 */
#include "platform/linux/notifications/freedesktop_notifier.h"

#include <memory>
#include <utility>

namespace sevaro::platform::linux_os::notifications {

namespace {

// True only for the error that a cancelled cancellable_ produces; a null error gives false.
bool cancelled(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// The default action's label; most services show none for "default".
constexpr const char* kDefaultActionLabel = "打开";

}  // namespace

// One show() on its way to the service.
struct FreedesktopNotifier::PendingNotice {
  FreedesktopNotifier* notifier;
  desktop::Notice notice;
  std::function<void(bool)> done;
};

FreedesktopNotifier::FreedesktopNotifier(std::string appName, std::string iconName)
    : appName_(std::move(appName)),
      iconName_(std::move(iconName)),
      cancellable_(g_cancellable_new()) {}

// Cancelling first makes pending bus and Notify callbacks end with the cancellation error, so they
// free their PendingNotice without reaching this object; the two signal subscriptions hold this
// pointer, so they are dropped too.
FreedesktopNotifier::~FreedesktopNotifier() {
  g_cancellable_cancel(cancellable_.get());
  if (actionSubscription_) g_dbus_connection_signal_unsubscribe(connection_.get(), actionSubscription_);
  if (closedSubscription_) g_dbus_connection_signal_unsubscribe(connection_.get(), closedSubscription_);
}

void FreedesktopNotifier::setActivationHandler(
    std::function<void(const std::string&)> onActivated) {
  onActivated_ = std::move(onActivated);
}

// The PendingNotice is freed in onNotified, or in onBus when no bus can be had; two show() calls
// made before the bus arrives each start their own g_bus_get.
void FreedesktopNotifier::show(const desktop::Notice& notice, std::function<void(bool)> done) {
  auto* pending = new PendingNotice{this, notice, std::move(done)};  // owned by the callbacks
  if (connection_) {
    send(pending);
    return;
  }
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), &FreedesktopNotifier::onBus, pending);
}

void FreedesktopNotifier::onBus(GObject*, GAsyncResult* result, gpointer data) {
  // Taken back into a unique_ptr so every early return frees it; release() hands it on to send()
  // only when a connection is there.
  std::unique_ptr<PendingNotice> pending(static_cast<PendingNotice*>(data));
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_finish(result, &error);
  const glib::GErrorPtr failure(error);
  // A cancelled request means the notifier is being destroyed, so neither done nor the notifier
  // may be touched.
  if (cancelled(error)) return;
  // No session bus: the notice is reported as not shown.
  if (!connection) {
    pending->done(false);
    return;
  }
  FreedesktopNotifier* self = pending->notifier;
  // Only the first connection to arrive is adopted and subscribed; later ones come from show()
  // calls made while the first g_bus_get was still pending.
  if (!self->connection_) {
    self->connection_.reset(connection);
    // Subscribed before the first Notify, so that no click on it goes unheard.
    self->actionSubscription_ = g_dbus_connection_signal_subscribe(
        connection, kServiceName, kServiceInterface, "ActionInvoked", kServicePath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &FreedesktopNotifier::onSignal, self, nullptr);
    self->closedSubscription_ = g_dbus_connection_signal_subscribe(
        connection, kServiceName, kServiceInterface, "NotificationClosed", kServicePath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &FreedesktopNotifier::onSignal, self, nullptr);
  } else {
    g_object_unref(connection);  // the same shared connection, got twice
  }
  self->send(pending.release());
}

// Builds Notify's arguments in the spec's order: app name, replaces-id 0 for a new notification,
// icon, summary, body, actions as id/label pairs, hints, and -1 for the server's default expiry.
GVariant* FreedesktopNotifier::notifyArguments(const desktop::Notice& notice) const {
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", kDefaultAction);
  g_variant_builder_add(&actions, "s", kDefaultActionLabel);

  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(iconName_.c_str()));
  // Urgency 1 is the spec's normal level.
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
  // The image hint is added only after setImage gave pixels; a 48 by 48 RGBA picture with row
  // stride 192 goes as 48, 48, 192, true, 8 bits per sample, 4 channels, while one without alpha
  // carries 3 channels.
  if (!image_.pixels.empty()) {
    GVariant* pixels = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, image_.pixels.data(),
                                                 image_.pixels.size(), 1);
    g_variant_builder_add(&hints, "{sv}", "image-data",
                          g_variant_new("(iiibii@ay)", image_.width, image_.height,
                                        image_.rowStride, image_.hasAlpha ? TRUE : FALSE, 8,
                                        image_.hasAlpha ? 4 : 3, pixels));
  }
  return g_variant_new("(susssasa{sv}i)", appName_.c_str(), guint32{0}, iconName_.c_str(),
                       notice.title.c_str(), notice.body.c_str(), &actions, &hints, -1);
}

void FreedesktopNotifier::send(PendingNotice* pending) {
  g_dbus_connection_call(connection_.get(), kServiceName, kServicePath, kServiceInterface,
                         "Notify", notifyArguments(pending->notice), G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, kNotifyTimeoutMs, cancellable_.get(),
                         &FreedesktopNotifier::onNotified, pending);
}

void FreedesktopNotifier::onNotified(GObject* connection, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingNotice> pending(static_cast<PendingNotice*>(data));
  GError* error = nullptr;
  const glib::GVariantPtr reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &error));
  const glib::GErrorPtr failure(error);
  if (cancelled(error)) return;
  // A failed or timed-out call, for example with no notification service on the bus, reports
  // false.
  if (!reply) {
    pending->done(false);
    return;
  }
  guint32 id = 0;
  g_variant_get(reply.get(), "(u)", &id);
  // Recording the id lets onSignal tell this notice's click from other programs'; an id the
  // service reuses just overwrites the older key.
  pending->notifier->shown_[id] = pending->notice.key;
  pending->done(true);
}

void FreedesktopNotifier::onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* signal, GVariant* parameters, gpointer data) {
  auto* self = static_cast<FreedesktopNotifier*>(data);
  const std::string_view name = signal;
  // The parameters are checked against the signal's signature first, because g_variant_get needs
  // the matching type.
  if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    const auto found = self->shown_.find(id);
    // Signals of other programs' notifications come by too.
    if (found == self->shown_.end() || std::string_view(action) != kDefaultAction) return;
    // Copied so the handler gets a string that stays valid even if shown_ changes during its call.
    const std::string key = found->second;
    if (self->onActivated_) self->onActivated_(key);
  } else if (name == "NotificationClosed" &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 id = 0;
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    // A close for any reason ends the id's mapping; erasing an id that is not ours does nothing.
    self->shown_.erase(id);
  }
}

}  // namespace sevaro::platform::linux_os::notifications
