// Runs every API request the same way: CORS headers, injected faults, one
// database transaction, the bearer token check, the handler, and the answer
// in the envelope {code, message, data}. A handler error rolls the
// transaction back, so a request never leaves half of its writes behind.
// The server asks the router, once a request's header is in, whether its
// body is wanted and whether a token must be found valid before it is read.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "storage/database.hpp"
#include "transport/api_error.hpp"
#include "transport/cors.hpp"
#include "transport/http_message.hpp"
#include "transport/injections.hpp"

namespace sevaro {

inline constexpr std::size_t kMaxRequestBodyBytes = std::size_t{64} * 1024;

struct Call {
  Call(const Request& incoming, std::string content)
      : request(incoming), body(std::move(content)) {}
  const Request& request;
  std::string body;                    // the request body, read in full
  db::Connection* database = nullptr;  // null for routes that need none
  std::int64_t staffId = 0;            // set on routes for signed-in staff
  std::string token;                   // the bearer token on routes for signed-in staff
  std::chrono::milliseconds answerDelay{0};  // the answer waits this long, whatever it is
};

using Handler = std::function<Result<nlohmann::json>(Call&)>;
// For large answers whose data the handler writes as JSON text itself.
using TextHandler = std::function<Result<std::string>(Call&)>;
// A GET that writes its own answer (files); injections and CORS still apply.
using RawHandler = std::function<void(const Request&, Response&)>;

// Which work threads run a request: sign-ins have their own few, of lower
// priority, so that their password checks never hold up the desk.
enum class Lane { Desk, SignIn };

struct RouteOptions {
  bool signedIn = false;  // needs a valid bearer token (401 otherwise)
  bool database = true;   // runs inside a transaction on a pooled connection
  bool enveloped = true;  // false: the handler's data is the whole body
  Lane lane = Lane::Desk;
};

inline constexpr RouteOptions kSignedIn{.signedIn = true};
inline constexpr RouteOptions kPublic{};
inline constexpr RouteOptions kWithoutDatabase{.database = false};

class Router {
  struct Route;

 public:
  // What a request needs, decided from its header alone.
  struct Plan {
    const Route* route = nullptr;  // none: a preflight or an unknown path
    bool readsBody = false;        // the route takes a body; any other body stays unread
    bool checksToken = false;      // a body is read only after the token was found valid
    Lane lane = Lane::Desk;
  };

  // `injections` may be null (no test controls).
  Router(db::ConnectionPool& pool, const CorsPolicy& cors, Injections* injections);

  void get(const std::string& pattern, RouteOptions options, Handler handler);
  void post(const std::string& pattern, RouteOptions options, Handler handler);
  void put(const std::string& pattern, RouteOptions options, Handler handler);
  void del(const std::string& pattern, RouteOptions options, Handler handler);
  void getText(const std::string& pattern, RouteOptions options, TextHandler handler);
  void getRaw(const std::string& pattern, RawHandler handler);

  // Finds the route and fills request.matches. Cheap: no database.
  Plan plan(Request& request) const;
  // Whether the request carries a token of a live session (reads the database).
  bool hasValidToken(const Request& request);
  // The whole answer to a planned request (reads and writes the database).
  Response answer(const Plan& plan, const Request& request, std::string body);
  // An answer given without running the request; the connection ends with it.
  // `request` is null when not even its header could be read.
  Response refusal(const Request* request, const ApiError& error) const;

 private:
  struct Route {
    std::string method;
    std::regex pattern;
    RouteOptions options;
    bool readsBody = false;
    TextHandler handler;
    RawHandler rawHandler;  // set instead of handler for raw routes
  };

  void add(std::string method, const std::string& pattern, RouteOptions options, bool readsBody,
           TextHandler handler);
  Response run(const Route& route, const Request& request, std::string body);
  Result<std::string> callHandler(Call& call, const Route& route);
  // True when an injection answered the request.
  bool injectFault(const Request& request, Response& response);

  db::ConnectionPool& pool_;
  const CorsPolicy& cors_;
  Injections* injections_;
  std::vector<Route> routes_;
};

// Writes an envelope for an error.
void writeError(Response& response, const ApiError& error);

}  // namespace sevaro
