// A request as the routes see it and the answer they build, free of the HTTP
// stack that reads and writes them: only the server module knows that one.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sevaro {

// Header names compare without regard to case (RFC 9110, 5.1).
struct CaseInsensitiveLess {
  bool operator()(std::string_view a, std::string_view b) const;
};

using HeaderFields = std::multimap<std::string, std::string, CaseInsensitiveLess>;

struct Request {
  std::string method;
  std::string path;                                 // percent-decoded, without the query
  std::multimap<std::string, std::string> params;   // the query, decoded
  HeaderFields headers;
  std::string remoteAddress;
  std::vector<std::string> matches;  // the whole path, then each group of the route's pattern

  bool hasHeader(std::string_view name) const;
  // The first value of the header, "" when absent.
  std::string header(std::string_view name) const;
  bool hasParam(std::string_view name) const;
  // The first value of the query parameter, "" when absent.
  std::string param(std::string_view name) const;
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The connection ends with this answer: the rest of its request stays unread.
  bool closesConnection = false;
  // The answer is held back this long (without holding a thread).
  std::chrono::milliseconds delay{0};

  bool hasHeader(std::string_view name) const;
  // Adds the header unless it is already there: a header appears once.
  void setHeader(std::string_view name, std::string value);
  void setContent(std::string content, std::string_view contentType);
};

// "%41+b" -> "A b" in queries (`plusIsSpace`), "A+b" in paths.
std::string percentDecoded(std::string_view text, bool plusIsSpace);

// The parameters of a query string ("a=1&b=x%20y").
std::multimap<std::string, std::string> parseQuery(std::string_view query);

}  // namespace sevaro
