#pragma once

#include <string>

namespace sevaro::updater {

// What went wrong, for callers that act on the kind; `message` is the plain
// text handed on to the page.
enum class ErrorKind {
  Configuration,  // no endpoint, a non-HTTPS address, an unusable public key
  Transport,      // connection, TLS or protocol failure
  HttpStatus,     // an answer outside 200-299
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
  Cancelled,      // the service was shut down during the work
};

struct Error {
  ErrorKind kind;
  std::string message;
};

}  // namespace sevaro::updater
