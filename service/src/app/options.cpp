/*
 * Turns the service's argument list, without the program name, into an Options value. parseOptions
 * works in two passes. The first splits each argument into a name and a value, taken after "=" or
 * from the next argument. It checks the name against kKnownOptions and groups the values per name.
 * The second pass demands the four required options and validates each value with the small
 * parsers above, which keeps the rules for ports, limits, files, origins and captcha codes in one
 * place. The first problem found ends parsing and is returned as the message.
 */
#include "app/options.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

#include "sign_in/captcha_font.hpp"

namespace sevaro {
namespace {

// Upper bound on the fixed captcha code's length, counted after parseFixedCaptcha has upper-cased
// the text.
constexpr std::size_t kMaxFixedCaptchaLength = 8;
// Upper bound for each of the three sign-in limits; parseLimit refuses any value above it and also
// refuses zero.
constexpr std::size_t kMaxLimit = 1'000'000'000;

// Value may be given once, Repeated collects every occurrence in order, and Flag takes no value:
// only its presence counts.
enum class Kind { Value, Repeated, Flag };

// The only names parseOptions accepts, with their kinds; any other argument, including a bare
// value where a name is expected, is reported as an unknown option.
const std::map<std::string, Kind, std::less<>> kKnownOptions = {
    {"--port", Kind::Value},
    {"--db", Kind::Value},
    {"--cert", Kind::Value},
    {"--key", Kind::Value},
    {"--seed", Kind::Value},
    {"--allow-origin", Kind::Repeated},
    {"--updates-dir", Kind::Value},
    {"--fixed-captcha", Kind::Value},
    {"--test-controls", Kind::Flag},
    {"--sign-in-failures-per-phone", Kind::Value},
    {"--sign-in-failures-per-client", Kind::Value},
    {"--captchas-per-minute", Kind::Value},
};

std::expected<int, std::string> parsePort(const std::string& text) {
  int port = -1;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), port);
  // from_chars must consume the whole text: "80x" stops at 'x' and is refused, and "" or "+80"
  // fail to parse. "-1" parses but is below 0, and "65536" is above 65535.
  if (status != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
    return std::unexpected("--port must be a number from 0 to 65535, got \"" + text + "\"");
  }
  return port;
}

std::expected<std::size_t, std::string> parseLimit(const std::string& option,
                                                   const std::string& text) {
  std::size_t limit = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), limit);
  // Parsed as an unsigned size, so "-5" fails in from_chars itself; "0" is refused, and so is
  // "1000000001", which is one more than kMaxLimit.
  if (status != std::errc() || end != text.data() + text.size() || limit < 1 || limit > kMaxLimit) {
    return std::unexpected(option + " must be a number from 1 to " + std::to_string(kMaxLimit) +
                           ", got \"" + text + "\"");
  }
  return limit;
}

std::expected<std::filesystem::path, std::string> readableFile(const std::string& option,
                                                               const std::string& text) {
  std::error_code error;
  // The error_code overload returns false instead of throwing when the path cannot be inspected.
  // Directories and other non-regular files are refused too, and the file's contents are not read
  // here.
  if (!std::filesystem::is_regular_file(text, error)) {
    return std::unexpected(option + ": no such file: " + text);
  }
  return std::filesystem::path(text);
}

// Accepts text with something before "://", something after it and no '/' after it. Nothing else
// is checked, so any scheme and any host text pass.
bool isOrigin(const std::string& text) {
  const auto scheme = text.find("://");
  if (scheme == std::string::npos || scheme == 0) return false;
  const auto rest = std::string_view(text).substr(scheme + 3);
  return !rest.empty() && rest.find('/') == std::string_view::npos;
}

std::expected<std::string, std::string> parseFixedCaptcha(const std::string& text) {
  std::string code;
  for (char c : text) {
    // The cast to unsigned char keeps toupper defined for bytes above 127. Lower-case input is
    // accepted and stored upper-cased, and a character for which captcha::glyphFor gives nothing
    // is refused.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!captcha::glyphFor(upper)) {
      return std::unexpected("--fixed-captcha may hold only digits and Latin letters, got \"" +
                             text + "\"");
    }
    code += upper;
  }
  // Characters are checked first, so a code that is both too long and badly formed reports the bad
  // character. Empty text skips the loop and is refused here.
  if (code.empty() || code.size() > kMaxFixedCaptchaLength) {
    return std::unexpected("--fixed-captcha must be 1 to 8 characters long");
  }
  return code;
}

}  // namespace

// Every argument is scanned, so "-h" anywhere asks for help, even where it would be the value of
// another option.
bool wantsHelp(std::span<const std::string> arguments) {
  return std::ranges::any_of(arguments,
                             [](const std::string& a) { return a == "--help" || a == "-h"; });
}

std::string usageText() {
  return "usage: sevaro-service --port N --db FILE --cert PEM --key PEM [--seed FILE]\n"
         "                      [--allow-origin ORIGIN ...] [--updates-dir DIR]\n"
         "                      [--fixed-captcha CODE] [--test-controls]\n"
         "                      [--sign-in-failures-per-phone N] [--sign-in-failures-per-client "
         "N]\n"
         "                      [--captchas-per-minute N]\n"
         "Serves the reservation API over HTTPS on 127.0.0.1:N (N = 0 picks a free port).\n";
}

std::expected<Options, std::string> parseOptions(std::span<const std::string> arguments) {
  std::map<std::string, std::vector<std::string>, std::less<>> values;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> inlineValue;
    // Only arguments starting with "--" are split, and only at the first '=': "--port=8443" gives
    // name "--port" and value "8443", and "--db=a=b" gives value "a=b".
    if (const auto equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
      inlineValue = name.substr(equals + 1);
      name.resize(equals);
    }
    const auto known = kKnownOptions.find(name);
    if (known == kKnownOptions.end()) return std::unexpected("unknown option: " + arguments[i]);
    // A flag stores an empty entry only so that values.contains sees it later. Repeating a flag is
    // accepted, because the once-only rule below covers Kind::Value alone.
    if (known->second == Kind::Flag) {
      if (inlineValue) return std::unexpected(name + " takes no value");
      values[name].emplace_back();
      continue;
    }
    if (!inlineValue) {
      // The next argument is taken as the value whatever it looks like, so "--db --port" sets the
      // database to "--port". A value option at the end of the list fails.
      if (i + 1 >= arguments.size()) return std::unexpected(name + " needs a value");
      inlineValue = arguments[++i];
    }
    auto& list = values[name];
    // A Value option given twice fails even if both values are equal; Repeated options just
    // accumulate.
    if (known->second == Kind::Value && !list.empty()) {
      return std::unexpected(name + " may be given only once");
    }
    list.push_back(*inlineValue);
  }

  // Required options are checked only after the whole list is read, so an unknown option or a
  // missing value is reported before a missing required option.
  for (const char* required : {"--port", "--db", "--cert", "--key"}) {
    if (!values.contains(required)) return std::unexpected(std::string("missing ") + required);
  }
  // Used only for names already known to be in values, through the required list or a contains
  // check; at would throw for any other name.
  const auto single = [&](const char* name) { return values.at(name).front(); };

  Options options;
  auto port = parsePort(single("--port"));
  if (!port) return std::unexpected(port.error());
  options.port = *port;

  options.database = single("--db");
  // An empty value such as "--db=" gets through the first pass, so it is refused here. The
  // database file itself need not exist yet.
  if (options.database.empty()) return std::unexpected("--db needs a file name");

  auto certificate = readableFile("--cert", single("--cert"));
  if (!certificate) return std::unexpected(certificate.error());
  options.certificate = *certificate;
  auto key = readableFile("--key", single("--key"));
  if (!key) return std::unexpected(key.error());
  options.privateKey = *key;

  if (values.contains("--seed")) {
    auto seed = readableFile("--seed", single("--seed"));
    if (!seed) return std::unexpected(seed.error());
    options.seed = *seed;
  }
  if (values.contains("--updates-dir")) {
    std::error_code error;
    const std::filesystem::path dir = single("--updates-dir");
    if (!std::filesystem::is_directory(dir, error)) {
      return std::unexpected("--updates-dir: no such directory: " + dir.string());
    }
    options.updatesDir = dir;
  }
  if (values.contains("--allow-origin")) {
    for (const auto& origin : values.at("--allow-origin")) {
      // Each origin is checked in turn; the first bad one fails the whole parse, so no origin list
      // is returned partly filled.
      if (!isOrigin(origin)) {
        return std::unexpected("--allow-origin needs scheme://host[:port] without a path, got \"" +
                               origin + "\"");
      }
      options.allowedOrigins.push_back(origin);
    }
  }
  if (values.contains("--fixed-captcha")) {
    auto code = parseFixedCaptcha(single("--fixed-captcha"));
    if (!code) return std::unexpected(code.error());
    options.fixedCaptcha = *code;
  }
  options.testControls = values.contains("--test-controls");

  // Each pointer targets a field of options.signInLimits, so one loop parses all three. An option
  // that is absent leaves that field at the default from sign_in::Limits.
  const std::pair<const char*, std::size_t*> limits[] = {
      {"--sign-in-failures-per-phone", &options.signInLimits.failuresPerPhone},
      {"--sign-in-failures-per-client", &options.signInLimits.failuresPerClient},
      {"--captchas-per-minute", &options.signInLimits.captchasPerMinute},
  };
  for (const auto& [name, limit] : limits) {
    if (!values.contains(name)) continue;
    auto parsed = parseLimit(name, single(name));
    if (!parsed) return std::unexpected(parsed.error());
    *limit = *parsed;
  }
  return options;
}

}  // namespace sevaro
