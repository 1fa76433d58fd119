// The Secret Service back end against the real thing: the session's keyring
// (scripts/test/host starts one, unlocked), a missing bus, and a service that
// never answers. CTest runs every test in a process of its own.

#include "platform/linux/secret_service/secret_service_store.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "credential/credential_entry.h"
#include "credential/token_store.h"
#include "platform/linux/glib/glib_ptr.h"

namespace sevaro::platform::linux_os::secret_service {
namespace {

using credential::CredentialError;
using credential::SecureBytes;
using credential::TokenStore;
using glib::GErrorPtr;
using glib::GObjectPtr;
using glib::GVariantPtr;
using glib::Owned;

credential::CredentialEntry testEntry(const char* account) {
  return *credential::makeCredentialEntry("com.kelvantor.sevarodesk.test", account, "test");
}

std::vector<std::uint8_t> blobOf(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> toVector(const SecureBytes& bytes) {
  return {bytes.data(), bytes.data() + bytes.size()};
}

TEST(SecretServiceStore, WritesReadsAndRemovesAnEntry) {
  SecretServiceStore store;
  const auto entry = testEntry("round-trip");
  (void)store.remove(entry);

  auto missing = store.read(entry);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, CredentialError::Kind::NoEntry);

  const std::vector<std::uint8_t> blob{'t', 0, 0xA7, 0x5E, 0, 0};
  ASSERT_TRUE(store.write(entry, blob));
  ASSERT_TRUE(store.write(entry, blob));  // replaces, never duplicates
  auto read = store.read(entry);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(toVector(*read), blob);

  ASSERT_TRUE(store.remove(entry));
  auto removedAgain = store.remove(entry);
  ASSERT_FALSE(removedAgain);
  EXPECT_EQ(removedAgain.error().kind, CredentialError::Kind::NoEntry);
}

TEST(SecretServiceStore, EmptyBlobIsStoredAsEmpty) {
  SecretServiceStore store;
  const auto entry = testEntry("empty");
  ASSERT_TRUE(store.write(entry, {}));
  auto read = store.read(entry);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->size(), 0u);
  ASSERT_TRUE(store.remove(entry));
}

TEST(SecretServiceStore, TokenIsTheUtf16BlobUnderServiceAccountAndTarget) {
  {
    SecretServiceStore store;
    TokenStore tokens(store, {"com.kelvantor.sevarodesk", "Sevaro token store"});
    ASSERT_TRUE(tokens.save("ab座"));
  }
  // Another store, as after a restart, and an independent reader.
  SecretServiceStore store;
  TokenStore tokens(store, {"com.kelvantor.sevarodesk", "Sevaro token store"});
  auto loaded = tokens.load();
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_EQ(*loaded, "ab座");

  const SecretSchema anySchema = {"any",
                                  SECRET_SCHEMA_DONT_MATCH_NAME,
                                  {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                   {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                   {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                   {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                  0,
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  nullptr};
  GError* error = nullptr;
  SecretValue* value = secret_password_lookup_binary_sync(
      &anySchema, nullptr, &error, "service", "com.kelvantor.sevarodesk", "account", "auth_token",
      "target", "auth_token.com.kelvantor.sevarodesk", nullptr);
  ASSERT_NE(value, nullptr) << (error ? error->message : "no item");
  gsize size = 0;
  const gchar* bytes = secret_value_get(value, &size);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + size),
            (std::vector<std::uint8_t>{'a', 0, 'b', 0, 0xA7, 0x5E}));
  secret_value_unref(value);

  ASSERT_TRUE(tokens.clear());
  auto cleared = tokens.load();
  ASSERT_TRUE(cleared);
  EXPECT_EQ(*cleared, std::nullopt);
}

TEST(SecretServiceStore, ARunningKeyringAnswersTheProbe) {
  SecretServiceStore store;
  EXPECT_TRUE(store.probe());
}

TEST(SecretServiceStore, WithoutSessionBusStorageIsUnavailable) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sevaro-test-bus", 1);
  SecretServiceStore store;
  const auto entry = testEntry("no-bus");
  auto probed = store.probe();
  ASSERT_FALSE(probed);
  EXPECT_EQ(probed.error().kind, CredentialError::Kind::Unavailable);
  auto written = store.write(entry, blobOf("x"));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, CredentialError::Kind::Unavailable);
  EXPECT_TRUE(written.error().message.starts_with("credential storage unavailable"));
  auto read = store.read(entry);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, CredentialError::Kind::Unavailable);
}

// Owns the Secret Service's name on a private bus and never answers, like a
// keyring that waits for an unlock prompt nobody answers.
class SilentSecretService {
 public:
  SilentSecretService() : bus_(g_test_dbus_new(G_TEST_DBUS_NONE)) {
    g_test_dbus_up(bus_);
    GError* error = nullptr;
    connection_ = g_dbus_connection_new_for_address_sync(
        g_test_dbus_get_bus_address(bus_),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    EXPECT_NE(connection_, nullptr) << (error ? error->message : "");
    info_ = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.DBus.Properties'>"
        "<method name='GetAll'><arg type='s' direction='in'/><arg type='a{sv}' "
        "direction='out'/></method>"
        "</interface><interface name='org.freedesktop.Secret.Service'>"
        "<method name='OpenSession'><arg type='s' direction='in'/><arg type='v' direction='in'/>"
        "<arg type='v' direction='out'/><arg type='o' direction='out'/></method>"
        "</interface></node>",
        nullptr);
    static const GDBusInterfaceVTable vtable{
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
           GDBusMethodInvocation* invocation, gpointer held) {
          // Kept, never answered.
          static_cast<std::vector<GDBusMethodInvocation*>*>(held)->push_back(
              G_DBUS_METHOD_INVOCATION(g_object_ref(invocation)));
        },
        nullptr,
        nullptr,
        {}};
    for (int i = 0; info_->interfaces[i]; ++i) {
      g_dbus_connection_register_object(connection_, "/org/freedesktop/secrets",
                                        info_->interfaces[i], &vtable, &held_, nullptr, nullptr);
    }
    GVariant* owned = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 0u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    EXPECT_NE(owned, nullptr) << (error ? error->message : "");
    if (owned) g_variant_unref(owned);
  }
  ~SilentSecretService() {
    for (auto* invocation : held_) g_object_unref(invocation);
    g_dbus_node_info_unref(info_);
    g_object_unref(connection_);
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }

 private:
  GTestDBus* bus_;
  GDBusConnection* connection_ = nullptr;
  GDBusNodeInfo* info_ = nullptr;
  std::vector<GDBusMethodInvocation*> held_;
};

TEST(SecretServiceStore, ServiceThatNeverAnswersIsUnavailableAfterTheTimeout) {
  SilentSecretService service;
  // Without the bound this would wait for ever; CTest's time-out catches a hang.
  SecretServiceStore store(std::chrono::milliseconds(300));
  auto read = store.read(testEntry("silent"));
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, CredentialError::Kind::Unavailable);
  EXPECT_TRUE(read.error().message.starts_with("credential storage unavailable"));

  auto written = store.write(testEntry("silent"), blobOf("x"));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, CredentialError::Kind::Unavailable);

  // The process itself is alive: it answers a ping, so the probe passes.
  EXPECT_TRUE(store.probe());
}

// A real keyring daemon on a private bus, stopped (SIGSTOP) once it owns its name:
// it keeps the name and never answers.
class StoppedKeyring {
 public:
  static constexpr gulong kPollMicroseconds = 50000;

  StoppedKeyring() : bus_(g_test_dbus_new(G_TEST_DBUS_NONE)) {
    g_test_dbus_up(bus_.get());
    // Its own folders, so that it never meets the session's keyring.
    gchar** environment = g_environ_setenv(g_get_environ(), "DBUS_SESSION_BUS_ADDRESS",
                                           g_test_dbus_get_bus_address(bus_.get()), TRUE);
    environment = g_environ_setenv(environment, "XDG_RUNTIME_DIR", folder_.get(), TRUE);
    environment = g_environ_setenv(environment, "XDG_DATA_HOME", folder_.get(), TRUE);
    const Owned<gchar*, g_strfreev> ownedEnvironment(environment);
    const char* argv[] = {"gnome-keyring-daemon", "--foreground", "--components=secrets", nullptr};
    GError* raw = nullptr;
    started_ =
        g_spawn_async(nullptr, const_cast<char**>(argv), environment,
                      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                               G_SPAWN_STDERR_TO_DEV_NULL),
                      nullptr, nullptr, &pid_, &raw);
    const GErrorPtr error(raw);
    EXPECT_TRUE(started_) << (error ? error->message : "");
    if (!started_) return;
    owned_ = waitForOwner();
    EXPECT_TRUE(owned_) << "the keyring did not take its bus name";
    if (!owned_) return;
    kill(pid_, SIGSTOP);
    owned_ = waitUntilStopped();
    EXPECT_TRUE(owned_) << "the keyring did not stop";
  }
  ~StoppedKeyring() {
    if (started_) {
      kill(pid_, SIGKILL);
      kill(pid_, SIGCONT);
      waitpid(pid_, nullptr, 0);
    }
    g_test_dbus_down(bus_.get());
    std::error_code ignored;
    std::filesystem::remove_all(folder_.get(), ignored);
  }
  StoppedKeyring(const StoppedKeyring&) = delete;
  StoppedKeyring& operator=(const StoppedKeyring&) = delete;

  bool ready() const { return owned_; }

 private:
  // Waits until the spawned daemon itself owns the name (not some other keyring
  // the bus could reach).
  bool waitForOwner() {
    const GObjectPtr<GDBusConnection> connection(
        g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!connection) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const GVariantPtr answer(g_dbus_connection_call_sync(
          connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.secrets"),
          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
      guint32 owner = 0;
      if (answer) g_variant_get(answer.get(), "(u)", &owner);
      if (owner != 0) {
        EXPECT_EQ(owner, static_cast<guint32>(pid_)) << "another process owns the keyring's name";
        return owner == static_cast<guint32>(pid_);
      }
      g_usleep(kPollMicroseconds);
    }
    return false;
  }

  // A stop is delivered when the process next runs; a loaded machine may take a while.
  bool waitUntilStopped() const {
    const std::string statFile = "/proc/" + std::to_string(pid_) + "/stat";
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::ifstream stat(statFile);
      std::string line;
      std::getline(stat, line);
      // "pid (comm) state ...": the state follows the last parenthesis.
      const auto close = line.rfind(')');
      if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T') {
        return true;
      }
      g_usleep(kPollMicroseconds / 10);
    }
    return false;
  }

  GObjectPtr<GTestDBus> bus_;
  glib::GCharPtr folder_{g_dir_make_tmp("sevaro-keyring-XXXXXX", nullptr)};
  GPid pid_ = 0;
  bool started_ = false;
  bool owned_ = false;
};

TEST(SecretServiceStore, AStoppedKeyringFailsTheProbeWithinItsBound) {
  StoppedKeyring keyring;
  ASSERT_TRUE(keyring.ready());
  SecretServiceStore store(std::chrono::milliseconds(300), std::chrono::milliseconds(200));
  auto probed = store.probe();
  ASSERT_FALSE(probed);
  EXPECT_EQ(probed.error().kind, CredentialError::Kind::Unavailable);
  EXPECT_EQ(probed.error().message,
            "credential storage unavailable: the Secret Service did not answer in time");

  auto read = store.read(testEntry("stopped"));
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, CredentialError::Kind::Unavailable);
}

}  // namespace
}  // namespace sevaro::platform::linux_os::secret_service
