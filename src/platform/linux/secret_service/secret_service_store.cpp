/*
 * Stores, reads and removes credentials as Secret Service items through libsecret, keyed by
 * service, account and target attributes, and probes whether the keyring answers at all. write,
 * read and remove each check the entry's limits and build the attribute table. They then hand a
 * start function to Requests::run, which calls libsecret's asynchronous API on a private main
 * context and blocks until the result arrives or the timeout ends. The retained GAsyncResult then
 * goes to the matching finish call, and GLib errors become unavailable, refused or no-entry
 * credential errors. probe uses synchronous D-Bus calls instead.
 */
#include "platform/linux/secret_service/secret_service_store.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <functional>
#include <string>

#include "platform/linux/glib/glib_ptr.h"

namespace sevaro::platform::linux_os::secret_service {

namespace {

using credential::CredentialEntry;
using credential::CredentialError;
using glib::GErrorPtr;
using glib::GObjectPtr;

constexpr const char* kBusName = "org.freedesktop.secrets";
constexpr const char* kObjectPath = "/org/freedesktop/secrets";

// Three string attributes, closed by the entry with a null name; with no schema flags, libsecret
// also matches on the schema's name, so items stored under another schema with the same attributes
// are not found.
const SecretSchema kSchema = {"com.kelvantor.sevarodesk.Credential",
                              SECRET_SCHEMA_NONE,
                              {
                                  {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                              },
                              0,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};

using SecretValuePtr = glib::Owned<SecretValue, secret_value_unref>;

// The table owns copies of every key and value and frees them with g_free; the keys must be the
// schema's attribute names.
glib::GHashTablePtr attributesOf(const CredentialEntry& entry) {
  glib::GHashTablePtr attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  g_hash_table_insert(attributes.get(), g_strdup("service"), g_strdup(entry.service.c_str()));
  g_hash_table_insert(attributes.get(), g_strdup("account"), g_strdup(entry.account.c_str()));
  g_hash_table_insert(attributes.get(), g_strdup("target"), g_strdup(entry.targetName.c_str()));
  return attributes;
}

// Bus and I/O failures and a locked keyring mean the store cannot be reached right now, so they
// become unavailable; any other error becomes refused. The error must be set, since its message
// and domain are read unchecked.
CredentialError errorOf(const GErrorPtr& error) {
  const std::string message = error->message;
  const bool unreachable = error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR ||
                           (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED);
  return unreachable ? credential::unavailableError(message) : credential::refusedError(message);
}

CredentialError timedOut() {
  return credential::unavailableError("the Secret Service did not answer in time");
}

CredentialError noEntry(const CredentialEntry& entry) {
  return {CredentialError::Kind::NoEntry, "no credential entry " + entry.targetName};
}

// One asynchronous request in flight. Shared with the completion callback, which
// may run after the waiter gave up.
struct Request {
  // Set only by onFinished; its being non-null is what ends the wait in run.
  GObjectPtr<GAsyncResult> result;
};

// The user data is a heap shared_ptr made for this one call. Adopting it here frees it once the
// callback ends, while run's own share keeps the Request alive for as long as run needs it.
void onFinished(GObject*, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<std::shared_ptr<Request>> request(
      static_cast<std::shared_ptr<Request>*>(data));
  (*request)->result = glib::retain(result);
}

// Makes a context the thread's default for one scope, so asynchronous calls started inside it
// deliver their callbacks there; the pop in the destructor must run on the thread that pushed.
class ThreadDefaultContext {
 public:
  explicit ThreadDefaultContext(GMainContext* context) : context_(context) {
    g_main_context_push_thread_default(context_);
  }
  ~ThreadDefaultContext() { g_main_context_pop_thread_default(context_); }
  ThreadDefaultContext(const ThreadDefaultContext&) = delete;
  ThreadDefaultContext& operator=(const ThreadDefaultContext&) = delete;

 private:
  GMainContext* context_;
};

using Start = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;

}  // namespace

// Requests run on a context of their own, iterated by the calling thread while
// it waits, so that waiting never runs anybody else's event loop.
struct SecretServiceStore::Requests {
  // Made once per store and reused by every request.
  glib::GMainContextPtr context{g_main_context_new()};

  // Starts a request and waits until it finishes or the time is up; nullptr
  // when the time ran out.
  std::shared_ptr<Request> run(std::chrono::milliseconds timeout, const Start& start) {
    // Pushed before start so libsecret attaches its callback to this context rather than to the
    // caller's.
    const ThreadDefaultContext pushed(context.get());
    auto request = std::make_shared<Request>();
    const GObjectPtr<GCancellable> cancellable(g_cancellable_new());
    // The callback gets its own heap copy of the shared_ptr, so the Request outlives run when the
    // answer comes after a timeout.
    start(cancellable.get(), onFinished,
          std::make_unique<std::shared_ptr<Request>>(request).release());

    bool timedOut = false;
    // With the default of 5000 ms, the timer fires after five seconds of waiting and sets timedOut
    // through the pointer it holds.
    const glib::GSourcePtr timer(g_timeout_source_new(static_cast<guint>(timeout.count())));
    g_source_set_callback(
        timer.get(),
        [](gpointer flag) {
          *static_cast<bool*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        &timedOut, nullptr);
    g_source_attach(timer.get(), context.get());
    while (!request->result && !timedOut) g_main_context_iteration(context.get(), TRUE);
    // Destroyed before returning, because the timer's callback holds a pointer to the local
    // timedOut.
    g_source_destroy(timer.get());

    if (!request->result) {
      // Dismisses a pending prompt; the callback still owns its share of the request.
      g_cancellable_cancel(cancellable.get());
      // Runs only what is already ready, which lets the cancelled operation's callback finish now
      // if it can; this loop never blocks.
      while (g_main_context_iteration(context.get(), FALSE)) {
      }
      return nullptr;
    }
    return request;
  }
};

// Requests is made here, so its context lives exactly as long as the store.
SecretServiceStore::SecretServiceStore(std::chrono::milliseconds requestTimeout,
                                       std::chrono::milliseconds probeTimeout)
    : requestTimeout_(requestTimeout),
      probeTimeout_(probeTimeout),
      requests_(std::make_unique<Requests>()) {}

SecretServiceStore::~SecretServiceStore() = default;

std::expected<void, CredentialError> SecretServiceStore::probe() {
  GError* raw = nullptr;
  const GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr error(raw);
  // No session bus: the connection failure is classified by errorOf.
  if (!bus) return std::unexpected(errorOf(error));
  // Answered by the keyring process itself, which also starts it when the bus
  // knows how; a stopped keyring keeps its name and never answers.
  const glib::GVariantPtr answer(g_dbus_connection_call_sync(
      bus.get(), kBusName, kObjectPath, "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
      G_DBUS_CALL_FLAGS_NONE, static_cast<gint>(probeTimeout_.count()), nullptr, &raw));
  error.reset(raw);
  if (answer) return {};
  // A ping with no answer within probeTimeout_, 500 ms by default, is reported as unavailable with
  // the timeout message; other failures go through errorOf.
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    return std::unexpected(timedOut());
  }
  return std::unexpected(errorOf(error));
}

std::expected<void, CredentialError> SecretServiceStore::write(const CredentialEntry& entry,
                                                               std::span<const std::uint8_t> blob) {
  // Limits are checked before anything reaches the bus.
  if (auto ok = checkLimits(entry); !ok) return ok;
  // Copied into libsecret's own memory, which it wipes on release.
  const SecretValuePtr value(secret_value_new(reinterpret_cast<const gchar*>(blob.data()),
                                              static_cast<gssize>(blob.size()),
                                              "application/octet-stream"));
  const auto attributes = attributesOf(entry);
  const std::string label = "Sevaro " + entry.targetName;
  // The lambda captures attributes, label and value by reference; run calls it before returning,
  // so they are still alive when it runs.
  auto request =
      requests_->run(requestTimeout_, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
        secret_password_storev_binary(&kSchema, attributes.get(), SECRET_COLLECTION_DEFAULT,
                                      label.c_str(), value.get(), c, cb, d);
      });
  // nullptr from run means the time ran out before libsecret answered.
  if (!request) return std::unexpected(timedOut());
  GError* raw = nullptr;
  // The finish call reads the retained result; on false it has set the error that errorOf reads.
  const bool stored = secret_password_store_finish(request->result.get(), &raw);
  const GErrorPtr error(raw);
  if (!stored) return std::unexpected(errorOf(error));
  return {};
}

std::expected<credential::SecureBytes, CredentialError> SecretServiceStore::read(
    const CredentialEntry& entry) {
  if (auto ok = checkLimits(entry); !ok) return std::unexpected(ok.error());
  const auto attributes = attributesOf(entry);
  auto request =
      requests_->run(requestTimeout_, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
        secret_password_lookupv(&kSchema, attributes.get(), c, cb, d);
      });
  if (!request) return std::unexpected(timedOut());
  GError* raw = nullptr;
  // A lookup that matches nothing finishes with neither a value nor an error, which becomes
  // NoEntry; an error is checked first and wins over a missing value.
  const SecretValuePtr value(secret_password_lookup_binary_finish(request->result.get(), &raw));
  const GErrorPtr error(raw);
  if (error) return std::unexpected(errorOf(error));
  if (!value) return std::unexpected(noEntry(entry));
  gsize size = 0;
  const gchar* secret = secret_value_get(value.get(), &size);
  // The bytes are copied into SecureBytes before value is released at the end of the scope.
  return credential::SecureBytes(std::span(reinterpret_cast<const std::uint8_t*>(secret), size));
}

std::expected<void, CredentialError> SecretServiceStore::remove(const CredentialEntry& entry) {
  if (auto ok = checkLimits(entry); !ok) return ok;
  const auto attributes = attributesOf(entry);
  auto request =
      requests_->run(requestTimeout_, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
        secret_password_clearv(&kSchema, attributes.get(), c, cb, d);
      });
  if (!request) return std::unexpected(timedOut());
  GError* raw = nullptr;
  // Clearing returns false without an error when no item matched, which is reported as NoEntry.
  const bool removed = secret_password_clear_finish(request->result.get(), &raw);
  const GErrorPtr error(raw);
  if (error) return std::unexpected(errorOf(error));
  if (!removed) return std::unexpected(noEntry(entry));
  return {};
}

}  // namespace sevaro::platform::linux_os::secret_service
