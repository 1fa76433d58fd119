/*
 * Pins the development service's certificate in WebKit only after checking it. It reads the
 * trusted PEM and connects to hostPort, using port 443 when none is given. A TLS handshake then
 * accepts the peer only when GLib verifies it against that certificate and the host. The peer's
 * certificate is then allowed for that host in the web context. Each failure prints its reason and
 * returns false.
 */
#include "platform/gtk/dev_trust.h"

#include <gio/gio.h>

#include <iostream>
#include <string>

#include "platform/gtk/gobject_ptr.h"

namespace sevaro::platform::gtk {

namespace {

// Bounds the probe socket's connect and I/O waits to two seconds.
constexpr guint kProbeTimeoutSeconds = 2;

struct Verification {
  GTlsCertificate* trusted;
  GSocketConnectable* identity;
};

// Handler for accept-certificate: returns TRUE only when g_tls_certificate_verify reports no
// flags, meaning the peer chains to the trusted certificate and matches the identity.
gboolean acceptIfTrusted(GTlsConnection*, GTlsCertificate* peer, GTlsCertificateFlags,
                         gpointer data) {
  auto* verification = static_cast<Verification*>(data);
  return g_tls_certificate_verify(peer, verification->identity, verification->trusted) == 0;
}

}  // namespace

bool trustServiceCertificate(WebKitWebContext* context, std::string_view trustedPem,
                             std::string_view hostPort) {
  const std::string pem(trustedPem);
  GError* error = nullptr;
  GObjectPtr<GTlsCertificate> trusted(g_tls_certificate_new_from_pem(pem.c_str(), -1, &error));
  // The address is parsed only when the PEM was read, so a null identity covers both failures, and
  // `error` holds whichever call set it.
  GObjectPtr<GSocketConnectable> identity(
      trusted ? g_network_address_parse(std::string(hostPort).c_str(), 443, &error) : nullptr);
  if (!identity) {
    std::cerr << "sevaro: development certificate not usable: " << error->message << '\n';
    g_error_free(error);
    return false;
  }
  GObjectPtr<GSocketClient> client(g_socket_client_new());
  g_socket_client_set_timeout(client.get(), kProbeTimeoutSeconds);
  GObjectPtr<GSocketConnection> connection(
      g_socket_client_connect(client.get(), identity.get(), nullptr, &error));
  GObjectPtr<GIOStream> tls(connection ? g_tls_client_connection_new(G_IO_STREAM(connection.get()),
                                                                     identity.get(), &error)
                                       : nullptr);
  // Lives on the stack. The handler only runs during the synchronous handshake below, which ends
  // before this function returns.
  Verification verification{trusted.get(), identity.get()};
  if (tls) {
    g_signal_connect(tls.get(), "accept-certificate", G_CALLBACK(acceptIfTrusted), &verification);
    if (!g_tls_connection_handshake(G_TLS_CONNECTION(tls.get()), nullptr, &error)) tls.reset();
  }
  if (!tls) {
    std::cerr << "sevaro: service at " << hostPort << " not trusted yet: " << error->message
              << '\n';
    g_error_free(error);
    return false;
  }
  // The host is taken from the parsed address without its port, since the pin is made per host.
  GTlsCertificate* peer = g_tls_connection_get_peer_certificate(G_TLS_CONNECTION(tls.get()));
  const std::string host(g_network_address_get_hostname(G_NETWORK_ADDRESS(identity.get())));
  webkit_web_context_allow_tls_certificate_for_host(context, peer, host.c_str());
  // Closes only the probe connection; the pin stays in the web context.
  g_io_stream_close(tls.get(), nullptr, nullptr);
  return true;
}

}  // namespace sevaro::platform::gtk
