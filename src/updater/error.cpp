/*
 * Maps each error kind to the short code the page receives and builds rejection text from it.
 * rejectionText puts the code from failureCode in front of the message.
 */
#include "updater/error.h"

#include <string_view>

namespace sevaro::updater {
namespace {

std::string_view codeOf(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Configuration:
      return "configuration";
    case ErrorKind::NoUpdateKey:
      return "no-update-key";
    case ErrorKind::Transport:
      return "network";
    case ErrorKind::Stalled:
      return "stalled";
    case ErrorKind::HttpStatus:
      return "http";
    case ErrorKind::Manifest:
      return "manifest";
    case ErrorKind::NoRelease:
      return "no-release";
    case ErrorKind::MissingTarget:
      return "missing-target";
    case ErrorKind::TooLarge:
      return "too-large";
    case ErrorKind::Signature:
      return "signature";
    case ErrorKind::Package:
      return "package";
    case ErrorKind::Archive:
      return "archive";
    case ErrorKind::Install:
      return "install";
    case ErrorKind::NotWritable:
      return "not-writable";
    case ErrorKind::UnknownUpdate:
      return "unknown-update";
    case ErrorKind::Busy:
      return "busy";
    case ErrorKind::Cancelled:
      return "cancelled";
    case ErrorKind::NotStarted:
      return "not-started";
  }
  // Reached only for a value outside the listed kinds, such as one cast from an integer.
  return "unknown";
}

}  // namespace

std::string failureCode(const Error& error) {
  std::string code(codeOf(error.kind));
  // The status is appended only for HttpStatus with a status set, e.g. "http-404"; HttpStatus
  // without a status gives plain "http".
  if (error.kind == ErrorKind::HttpStatus && error.status) {
    code += '-' + std::to_string(*error.status);
  }
  return code;
}

// For example, kind Signature with message "bad key" gives "signature: bad key".
std::string rejectionText(const Error& error) { return failureCode(error) + ": " + error.message; }

}  // namespace sevaro::updater
