/*
 * Pins the given PEM certificate for the host part of hostPort in the WebKit context without
 * contacting the service. The port, 443 when none is given, is parsed but not used for the pin. If
 * the PEM cannot be read or the address cannot be parsed, the reason is printed and the function
 * returns false.
 */
#include "platform/linux/gtk/dev_trust.h"

#include <gio/gio.h>

#include <iostream>
#include <string>

#include "platform/linux/glib/glib_ptr.h"

namespace sevaro::platform::linux_os::gtk {

bool trustServiceCertificate(WebKitWebContext* context, std::string_view certificatePem,
                             std::string_view hostPort) {
  const std::string pem(certificatePem);
  GError* error = nullptr;
  glib::GObjectPtr<GTlsCertificate> certificate(
      g_tls_certificate_new_from_pem(pem.c_str(), -1, &error));
  glib::GObjectPtr<GSocketConnectable> address(
      certificate ? g_network_address_parse(std::string(hostPort).c_str(), 443, &error) : nullptr);
  if (!address) {
    std::cerr << "sevaro: development certificate not usable: " << error->message << '\n';
    g_error_free(error);
    return false;
  }
  const char* host = g_network_address_get_hostname(G_NETWORK_ADDRESS(address.get()));
  webkit_web_context_allow_tls_certificate_for_host(context, certificate.get(), host);
  return true;
}

}  // namespace sevaro::platform::linux_os::gtk
