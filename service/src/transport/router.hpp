// Runs every API request the same way: CORS headers, the body (at most
// kMaxRequestBodyBytes however it is framed, and read only once a route that
// needs a token has seen a valid one), injected faults, one database
// transaction, the bearer token check, the handler, and the answer in the
// envelope {code, message, data}. A handler error rolls the transaction
// back, so a request never leaves half of its writes behind.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "storage/database.hpp"
#include "transport/api_error.hpp"
#include "transport/cors.hpp"
#include "transport/injections.hpp"

namespace sevaro {

inline constexpr std::size_t kMaxRequestBodyBytes = std::size_t{64} * 1024;

struct Call {
  Call(const httplib::Request& incoming, std::string content)
      : request(incoming), body(std::move(content)) {}
  const httplib::Request& request;
  std::string body;                    // the request body, read in full
  db::Connection* database = nullptr;  // null for routes that need none
  std::int64_t staffId = 0;            // set on routes for signed-in staff
  std::string token;                   // the bearer token on routes for signed-in staff
};

using Handler = std::function<Result<nlohmann::json>(Call&)>;
// For large answers whose data the handler writes as JSON text itself.
using TextHandler = std::function<Result<std::string>(Call&)>;

struct RouteOptions {
  bool signedIn = false;  // needs a valid bearer token (401 otherwise)
  bool database = true;   // runs inside a transaction on a pooled connection
  bool enveloped = true;  // false: the handler's data is the whole body
};

inline constexpr RouteOptions kSignedIn{.signedIn = true};
inline constexpr RouteOptions kPublic{};
inline constexpr RouteOptions kWithoutDatabase{.database = false};

class Router {
 public:
  // `injections` may be null (no test controls).
  Router(httplib::Server& server, db::ConnectionPool& pool, const CorsPolicy& cors,
         Injections* injections);

  void get(const std::string& pattern, RouteOptions options, Handler handler);
  void post(const std::string& pattern, RouteOptions options, Handler handler);
  void put(const std::string& pattern, RouteOptions options, Handler handler);
  void del(const std::string& pattern, RouteOptions options, Handler handler);
  void getText(const std::string& pattern, RouteOptions options, TextHandler handler);

  // A GET that writes its own answer (files); injections and CORS still apply.
  using RawHandler = std::function<void(const httplib::Request&, httplib::Response&)>;
  void getRaw(const std::string& pattern, RawHandler handler);

  // Adds preflights, the 404 answer for unknown paths, the body limits and
  // the answers for errors that happen outside the handlers. Call once,
  // after every route.
  void finish();

 private:
  // The httplib handler of a route whose method carries a body: the body is
  // read here, within its limit, before the request runs.
  httplib::Server::HandlerWithContentReader withBody(RouteOptions options, TextHandler handler);
  void runWithBody(const httplib::Request& request, httplib::Response& response,
                   const httplib::ContentReader& reader, RouteOptions options,
                   const TextHandler& handler);
  void run(const httplib::Request& request, httplib::Response& response, RouteOptions options,
           const TextHandler& handler, db::TransactionMode mode, std::string body);
  bool hasValidToken(const httplib::Request& request);
  Result<std::string> callHandler(Call& call, RouteOptions options, const TextHandler& handler,
                                  db::TransactionMode mode);
  // True when an injection answered the request.
  bool injectFault(const httplib::Request& request, httplib::Response& response);

  httplib::Server& server_;
  db::ConnectionPool& pool_;
  const CorsPolicy& cors_;
  Injections* injections_;
};

// Writes an envelope for an error.
void writeError(httplib::Response& response, const ApiError& error);

}  // namespace sevaro
