#pragma once

#include <optional>
#include <string>

namespace sevaro::updater {

// What went wrong, for callers that act on the kind; `message` is the full
// reason, for the log.
enum class ErrorKind {
  Configuration,  // no endpoint, a non-HTTPS address, an unusable public key
  NoUpdateKey,    // a build made without an update public key
  Transport,      // connection, TLS or protocol failure
  Stalled,        // nothing arrived for the stall time
  HttpStatus,     // an answer outside 200-299 (`status` says which)
  Manifest,       // a manifest that is not valid
  NoRelease,      // no endpoint gave a manifest
  MissingTarget,  // the manifest has no package for this target
  TooLarge,       // a download over its size limit
  Signature,      // the package's signature does not verify
  Package,        // a package that is no installer this build can use
  Archive,        // a ZIP archive that cannot be read
  Install,        // writing or starting the new version failed
  NotWritable,    // the program's folder cannot be written by this user
  UnknownUpdate,  // no update is held under the handle
  Busy,           // an installation is already running
  Cancelled,      // the user cancelled, or the service was shut down
  NotStarted,     // the new version is in place but could not be started
};

struct Error {
  ErrorKind kind;
  std::string message;
  std::optional<int> status{};  // HttpStatus only
};

// The kind as the page receives it, e.g. "signature" or "http-404".
std::string failureCode(const Error& error);

// A rejection for the page: "<code>: <message>", so that the page can name the
// kind in its own words and still show the reason in its console.
std::string rejectionText(const Error& error);

}  // namespace sevaro::updater
