/*
 * Turns an update endpoint's JSON body into a Manifest and later picks the package for a running
 * copy. parseManifest checks the size, the JSON syntax and that the body is an object. It then
 * reads the version (falling back to `name`), the optional notes and pub_date, and either keeps
 * `platforms` as unparsed JSON or reads the flat url and signature at once. Platform entries are
 * only checked when findPackage looks one up, so a malformed entry for another platform does not
 * fail the parse. Parse errors are plain strings, while findPackage wraps its failures in an Error
 * with a kind.
 */
#include "updater/manifest.h"

namespace sevaro::updater {
namespace {

using nlohmann::json;

// The digits text[at, at + count) as a number, or -1.
int digits(std::string_view text, std::size_t at, std::size_t count) {
  // The bound check comes first so the loop never reads past the text; a field cut short yields
  // -1. For example, digits("2024-", 0, 4) is 2024 and digits("20a4", 0, 4) is -1. Callers ask for
  // at most four digits, so value stays small.
  if (at + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

int daysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2024 and 2000 are leap years, 1900 and 2023 are not. Callers pass month 1..12,
  // since it indexes kDays.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// An optional member that must be a string when present.
std::expected<std::optional<std::string>, std::string> optionalString(const json& object,
                                                                      const char* name) {
  const auto member = object.find(name);
  if (member == object.end()) return std::nullopt;
  if (!member->is_string()) {
    return std::unexpected(std::string("the manifest's `") + name + "` is not a string");
  }
  return member->get<std::string>();
}

std::expected<PackageLocation, std::string> packageFrom(const json& object,
                                                        std::string_view where) {
  const auto url = object.find("url");
  const auto signature = object.find("signature");
  if (url == object.end() || !url->is_string()) {
    return std::unexpected(std::string(where) + " has no `url` string");
  }
  if (signature == object.end() || !signature->is_string()) {
    return std::unexpected(std::string(where) + " has no `signature` string");
  }
  return PackageLocation{url->get<std::string>(), signature->get<std::string>()};
}

}  // namespace

bool isRfc3339DateTime(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)
  const int year = digits(text, 0, 4);
  const int month = digits(text, 5, 2);
  const int day = digits(text, 8, 2);
  const int hour = digits(text, 11, 2);
  const int minute = digits(text, 14, 2);
  const int second = digits(text, 17, 2);
  // Each digits() call fails on text that is too short, and all of them come before the character
  // tests in this chain. Short-circuiting therefore guarantees at least 19 characters before
  // text[4] and the others are read. daysInMonth is last, so month is already 1..12. Second 60
  // allows a leap second. For example, "2023-02-29T00:00:00Z" fails because 2023 has 28 February
  // days.
  if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 60 || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != 't') || text[13] != ':' || text[16] != ':' ||
      day > daysInMonth(year, month)) {
    return false;
  }
  // Index 19 is just past the seconds. A dot must be followed by at least one digit, so "…:00.Z"
  // is refused.
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    const std::size_t start = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == start) return false;
  }
  // A Z or z offset must be the very last character.
  if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) return at + 1 == text.size();
  if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return false;
  // For "+05:30", the hour digits are at at+1 and the minutes at at+4; digits() returns -1 when
  // these run past the end. Testing at+6 == size first makes text[at+3] in range and refuses
  // trailing characters.
  const int offsetHour = digits(text, at + 1, 2);
  const int offsetMinute = digits(text, at + 4, 2);
  return at + 6 == text.size() && text[at + 3] == ':' && offsetHour >= 0 && offsetHour <= 23 &&
         offsetMinute >= 0 && offsetMinute <= 59;
}

std::expected<Manifest, std::string> parseManifest(std::string_view body) {
  // The size limit is applied before parsing, so an oversized body is never parsed.
  if (body.size() > kMaxManifestBytes) {
    return std::unexpected("the manifest is larger than " + std::to_string(kMaxManifestBytes) +
                           " bytes");
  }
  // With exceptions off, invalid JSON comes back as a discarded value instead of throwing.
  json raw = json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (raw.is_discarded()) return std::unexpected("the manifest is not valid JSON");
  if (!raw.is_object()) return std::unexpected("the manifest is not a JSON object");

  Manifest manifest;
  // `name` is consulted only when `version` is absent. A `version` that is present but not a
  // string fails without looking at `name`.
  auto version = optionalString(raw, "version");
  if (!version) return std::unexpected(version.error());
  if (!*version) {
    version = optionalString(raw, "name");
    if (!version) return std::unexpected(version.error());
  }
  if (!*version) return std::unexpected("the manifest has no `version`");
  auto parsed = parseVersion(**version);
  if (!parsed) return std::unexpected("the manifest's version " + parsed.error());
  manifest.version = std::move(*parsed);

  auto notes = optionalString(raw, "notes");
  if (!notes) return std::unexpected(notes.error());
  manifest.notes = std::move(*notes);

  auto pubDate = optionalString(raw, "pub_date");
  if (!pubDate) return std::unexpected(pubDate.error());
  // An absent pub_date is accepted; a present one must pass isRfc3339DateTime.
  if (*pubDate && !isRfc3339DateTime(**pubDate)) {
    return std::unexpected("the manifest's `pub_date` is not an RFC 3339 date and time");
  }
  manifest.pubDate = std::move(*pubDate);

  // When `platforms` exists, any top-level url and signature are ignored and flat stays empty.
  // Otherwise flat must be present, so parseManifest always sets exactly one of the two.
  if (const auto platforms = raw.find("platforms"); platforms != raw.end()) {
    if (!platforms->is_object()) {
      return std::unexpected("the manifest's `platforms` is not an object");
    }
    manifest.platforms = *platforms;
  } else {
    auto flat = packageFrom(raw, "the manifest (without `platforms`)");
    if (!flat) return std::unexpected(flat.error());
    manifest.flat = std::move(*flat);
  }
  // raw is moved only after every read from it; platforms was copied out earlier.
  manifest.raw = std::move(raw);
  return manifest;
}

std::expected<PackageLocation, Error> findPackage(const Manifest& manifest,
                                                  std::span<const std::string> targetNames) {
  // For a manifest from parseManifest, flat is set whenever platforms is absent.
  if (!manifest.platforms) return *manifest.flat;
  // The first listed name that the manifest has wins, and absent names are skipped. A present but
  // malformed entry stops the search with an error instead of falling through to the next name.
  for (const auto& name : targetNames) {
    const auto entry = manifest.platforms->find(name);
    if (entry == manifest.platforms->end()) continue;
    if (!entry->is_object()) {
      return std::unexpected(
          Error{ErrorKind::Manifest, "the manifest's platform \"" + name + "\" is not an object"});
    }
    auto package = packageFrom(*entry, "the manifest's platform \"" + name + "\"");
    if (!package) return std::unexpected(Error{ErrorKind::Manifest, package.error()});
    return *package;
  }
  // The names are joined with ", ". For example, {"linux-x86_64", "linux-x86_64-bin"} gives "tried
  // linux-x86_64, linux-x86_64-bin".
  std::string tried;
  for (const auto& name : targetNames) tried += (tried.empty() ? "" : ", ") + name;
  return std::unexpected(
      Error{ErrorKind::MissingTarget,
            "the release has no package for this platform (tried " + tried + ")"});
}

}  // namespace sevaro::updater
