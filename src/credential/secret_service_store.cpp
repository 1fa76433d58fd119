/*
 * Keeps credentials as Secret Service items through libsecret, each found by its service, account
 * and target attributes. Write, read and remove each check the entry's limits, start libsecret's
 * asynchronous call on the store's private main context, and iterate that context until the call
 * finishes or the timeout passes. A waiting prompt or a silent bus therefore becomes an
 * Unavailable error instead of a hang. GLib errors are sorted into Unavailable or Refused, and a
 * missing item becomes NoEntry.
 */
#include "credential/secret_service_store.h"

#include <libsecret/secret.h>

#include <functional>
#include <memory>
#include <string>

namespace sevaro::credential {

namespace {

// The schema lists the same three attributes that attributesOf fills; the row with a null name
// ends the list.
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

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

Attributes attributesOf(const CredentialEntry& entry) {
  // Keys and values are g_strdup copies freed by the table, so releasing the Attributes pointer
  // frees them all.
  Attributes attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  g_hash_table_insert(attributes.get(), g_strdup("service"), g_strdup(entry.service.c_str()));
  g_hash_table_insert(attributes.get(), g_strdup("account"), g_strdup(entry.account.c_str()));
  g_hash_table_insert(attributes.get(), g_strdup("target"), g_strdup(entry.targetName.c_str()));
  return attributes;
}

// One asynchronous request in flight. Shared with the completion callback, which
// may run after the waiter gave up.
struct Request {
  GAsyncResult* result = nullptr;
  bool done = false;
  // result holds the reference taken in onFinished and is dropped when the last share of the
  // Request goes.
  ~Request() {
    if (result) g_object_unref(result);
  }
};

// data is the heap copy of the shared pointer made in runBounded. Deleting it drops the callback's
// share, so the Request lives until both the callback and the waiter are done with it.
void onFinished(GObject*, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<std::shared_ptr<Request>*>(data);
  (*request)->result = G_ASYNC_RESULT(g_object_ref(result));
  (*request)->done = true;
  delete request;
}

struct ContextPusher {
  GMainContext* context;
  // Pushing the context as the thread default makes libsecret dispatch on it, so only iterating
  // this context advances the request; the destructor pops it on every return path.
  explicit ContextPusher(GMainContext* c) : context(c) { g_main_context_push_thread_default(c); }
  ~ContextPusher() { g_main_context_pop_thread_default(context); }
};

using Start = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;

// Starts a request on `context` and iterates it until the request finishes or the
// time is up; nullptr when the time ran out.
std::shared_ptr<Request> runBounded(GMainContext* context, std::chrono::milliseconds timeout,
                                    const Start& start) {
  ContextPusher pusher(context);
  auto request = std::make_shared<Request>();
  GCancellable* cancellable = g_cancellable_new();
  start(cancellable, onFinished, new std::shared_ptr<Request>(request));

  bool timedOut = false;
  // The flag is a local, and the source is destroyed before the function returns, so the callback
  // never writes to it after the flag is gone.
  GSource* timer = g_timeout_source_new(static_cast<guint>(timeout.count()));
  g_source_set_callback(
      timer,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timedOut, nullptr);
  g_source_attach(timer, context);
  while (!request->done && !timedOut) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);

  if (!request->done) {
    // Dismisses a pending prompt; the callback still owns its share of the request.
    g_cancellable_cancel(cancellable);
    // Drains what is ready without blocking, so that an answer to the cancellation can be
    // dispatched while the context is still pushed.
    while (g_main_context_iteration(context, FALSE)) {
    }
  }
  g_object_unref(cancellable);
  // A request that finishes during the drain counts as done. A cancelled one reports a G_IO_ERROR,
  // which errorOf maps to Unavailable.
  return request->done ? request : nullptr;
}

CredentialError errorOf(GError* error) {
  const std::string message = error->message;
  // Bus and I/O errors and a locked collection mean the store could not be reached and become
  // Unavailable; any other error is a refusal. The message is copied before the error is freed.
  const bool unreachable = error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR ||
                           (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED);
  g_error_free(error);
  return unreachable ? unavailableError(message) : refusedError(message);
}

CredentialError timedOut() { return unavailableError("the Secret Service did not answer in time"); }

}  // namespace

SecretServiceStore::SecretServiceStore(std::chrono::milliseconds timeout)
    : timeout_(timeout), context_(g_main_context_new()) {}

SecretServiceStore::~SecretServiceStore() { g_main_context_unref(context_); }

std::expected<void, CredentialError> SecretServiceStore::write(const CredentialEntry& entry,
                                                               std::span<const std::uint8_t> blob) {
  if (auto ok = checkLimits(entry); !ok) return ok;
  // Copied into libsecret's own memory, which it wipes on release.
  SecretValue* value =
      secret_value_new(reinterpret_cast<const gchar*>(blob.data()),
                       static_cast<gssize>(blob.size()), "application/octet-stream");
  const Attributes attributes = attributesOf(entry);
  const std::string label = "Sevaro " + entry.targetName;
  auto request =
      runBounded(context_, timeout_, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
        secret_password_storev_binary(&kSchema, attributes.get(), SECRET_COLLECTION_DEFAULT,
                                      label.c_str(), value, c, cb, d);
      });
  secret_value_unref(value);
  if (!request) return std::unexpected(timedOut());
  GError* error = nullptr;
  if (!secret_password_store_finish(request->result, &error))
    return std::unexpected(errorOf(error));
  return {};
}

std::expected<SecureBytes, CredentialError> SecretServiceStore::read(const CredentialEntry& entry) {
  if (auto ok = checkLimits(entry); !ok) return std::unexpected(ok.error());
  const Attributes attributes = attributesOf(entry);
  auto request =
      runBounded(context_, timeout_, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
        secret_password_lookupv(&kSchema, attributes.get(), c, cb, d);
      });
  if (!request) return std::unexpected(timedOut());
  GError* error = nullptr;
  SecretValue* value = secret_password_lookup_binary_finish(request->result, &error);
  // Lookup reports failure through error and a missing item as a null value with no error, so the
  // two are tested separately.
  if (error) return std::unexpected(errorOf(error));
  if (!value) {
    return std::unexpected(
        CredentialError{CredentialError::Kind::NoEntry, "no credential entry " + entry.targetName});
  }
  gsize size = 0;
  const gchar* secret = secret_value_get(value, &size);
  // The secret is copied into SecureBytes before the value is released, so the returned bytes do
  // not depend on libsecret's memory.
  SecureBytes bytes(std::span(reinterpret_cast<const std::uint8_t*>(secret), size));
  secret_value_unref(value);
  return bytes;
}

std::expected<void, CredentialError> SecretServiceStore::remove(const CredentialEntry& entry) {
  if (auto ok = checkLimits(entry); !ok) return ok;
  const Attributes attributes = attributesOf(entry);
  auto request =
      runBounded(context_, timeout_, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
        secret_password_clearv(&kSchema, attributes.get(), c, cb, d);
      });
  if (!request) return std::unexpected(timedOut());
  GError* error = nullptr;
  // A false result with no error means no item matched, which becomes NoEntry.
  const bool removed = secret_password_clear_finish(request->result, &error);
  if (error) return std::unexpected(errorOf(error));
  if (!removed) {
    return std::unexpected(
        CredentialError{CredentialError::Kind::NoEntry, "no credential entry " + entry.targetName});
  }
  return {};
}

}  // namespace sevaro::credential
