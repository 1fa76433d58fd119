/*
 * Matches each request against the routes in the order they were added, then answers it.
 * Preflights and unknown paths get CORS handling or a not-found envelope, and raw routes write
 * their own answer. Other routes go through run, which applies CORS headers and any pending
 * injection, then callHandler. callHandler opens a transaction on a pooled connection, turns the
 * bearer token into a staff id where the route needs one, and commits only when the handler
 * succeeds. asText wraps JSON handlers so that every route stores a text handler, and run puts
 * that text into the envelope.
 */
#include "transport/router.hpp"

#include <cstdio>
#include <thread>

#include "sign_in/sessions.hpp"

namespace sevaro {
namespace {

using nlohmann::json;

constexpr const char* kJsonContentType = "application/json; charset=utf-8";
constexpr const char* kTextContentType = "text/plain; charset=utf-8";

// Compact output that keeps non-ASCII text as UTF-8; invalid UTF-8 bytes are replaced, so dump
// does not throw on them.
std::string serialized(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void writeJson(Response& response, int status, const json& body) {
  response.status = status;
  response.setContent(serialized(body), kJsonContentType);
}

TextHandler asText(Handler handler) {
  return [handler = std::move(handler)](Call& call) -> Result<std::string> {
    auto result = handler(call);
    if (!result) return std::unexpected(std::move(result.error()));
    return serialized(*result);
  };
}

// A body wins over a code. A string body goes out as plain text and any other JSON as its dump.
// Without a body, a code becomes an envelope whose message member is named by the injection. Both
// cases default to status 200.
void writeInjected(Response& response, const Injection& injection) {
  if (injection.body) {
    response.status = injection.status.value_or(200);
    if (injection.body->is_string()) {
      response.setContent(injection.body->get<std::string>(), kTextContentType);
    } else {
      response.setContent(injection.body->dump(), kJsonContentType);
    }
    return;
  }
  if (injection.code) {
    writeJson(response, injection.status.value_or(200),
              {{"code", *injection.code},
               {injection.messageMember, injection.message},
               {"data", nullptr}});
    return;
  }
  // A status without a body or code: an empty answer, as a failing gateway would give.
  response.status = *injection.status;
  response.setContent("", kTextContentType);
}

}  // namespace

void writeError(Response& response, const ApiError& error) {
  writeJson(response, error.httpStatus,
            {{"code", error.code}, {"message", error.message}, {"data", error.data}});
}

Router::Router(db::ConnectionPool& pool, const CorsPolicy& cors, Injections* injections)
    : pool_(pool), cors_(cors), injections_(injections) {}

void Router::add(std::string method, const std::string& pattern, RouteOptions options,
                 bool readsBody, TextHandler handler) {
  // The pattern is compiled once, here; plan matches it against the whole path.
  routes_.push_back(Route{.method = std::move(method),
                          .pattern = std::regex(pattern),
                          .options = options,
                          .readsBody = readsBody,
                          .handler = std::move(handler),
                          .rawHandler = {}});
}

void Router::get(const std::string& pattern, RouteOptions options, Handler handler) {
  getText(pattern, options, asText(std::move(handler)));
}

void Router::getText(const std::string& pattern, RouteOptions options, TextHandler handler) {
  add("GET", pattern, options, false, std::move(handler));
}

void Router::post(const std::string& pattern, RouteOptions options, Handler handler) {
  add("POST", pattern, options, true, asText(std::move(handler)));
}

void Router::put(const std::string& pattern, RouteOptions options, Handler handler) {
  add("PUT", pattern, options, true, asText(std::move(handler)));
}

void Router::del(const std::string& pattern, RouteOptions options, Handler handler) {
  add("DELETE", pattern, options, true, asText(std::move(handler)));
}

void Router::getRaw(const std::string& pattern, RawHandler handler) {
  // The text handler stays empty and rawHandler is set right after. answer checks rawHandler
  // before it would reach run, so this route never takes a pooled connection.
  add("GET", pattern, kWithoutDatabase, false, {});
  routes_.back().rawHandler = std::move(handler);
}

Router::Plan Router::plan(Request& request) const {
  // OPTIONS gets an empty plan whatever the path, and answer treats that as a preflight.
  if (request.method == "OPTIONS") return {};
  for (const Route& route : routes_) {
    std::smatch match;
    // The first route in registration order whose method matches and whose regex matches the
    // entire path wins. A broader pattern added earlier therefore shadows later ones.
    if (route.method != request.method || !std::regex_match(request.path, match, route.pattern)) {
      continue;
    }
    // Element 0 is the whole path, and the elements after it are the pattern's capture groups.
    request.matches.assign(match.begin(), match.end());
    // Only body-taking routes for signed-in staff ask for the token check before the body is read.
    // A signed-in GET is checked later, inside callHandler.
    return Plan{.route = &route,
                .readsBody = route.readsBody,
                .checksToken = route.readsBody && route.options.signedIn,
                .lane = route.options.lane};
  }
  return {};
}

bool Router::hasValidToken(const Request& request) {
  const auto token = sessions::bearerToken(request.header("Authorization"));
  if (!token) return false;
  auto connection = pool_.acquire();
  db::Transaction transaction(*connection, db::TransactionMode::Read);
  return sessions::staffOf(*connection, *token).has_value();
}

Response Router::answer(const Plan& plan, const Request& request, std::string body) {
  Response response;
  // A preflight that an injection answers keeps the injected answer and only gets CORS headers.
  // Otherwise the CORS policy answers the preflight itself.
  if (!plan.route && request.method == "OPTIONS") {
    if (injectFault(request, response)) {
      cors_.decorate(request, response);
    } else {
      cors_.answerPreflight(request, response);
    }
    return response;
  }
  if (!plan.route) {
    cors_.decorate(request, response);
    if (!injectFault(request, response)) writeError(response, notFound());
    return response;
  }
  if (plan.route->rawHandler) {
    cors_.decorate(request, response);
    if (!injectFault(request, response)) plan.route->rawHandler(request, response);
    return response;
  }
  return run(*plan.route, request, std::move(body));
}

Response Router::refusal(const Request* request, const ApiError& error) const {
  Response response;
  // With no request there is nothing to decorate, so the refusal goes out without CORS headers.
  if (request) cors_.decorate(*request, response);
  writeError(response, error);
  response.closesConnection = true;
  return response;
}

bool Router::injectFault(const Request& request, Response& response) {
  if (!injections_) return false;
  const auto injection = injections_->take(request.method, request.path);
  if (!injection) return false;
  // A matching injection's delay is applied even when the injection does not answer. It can then
  // slow the real answer instead of replacing it.
  if (injection->delay.count() > 0) std::this_thread::sleep_for(injection->delay);
  if (!injection->answers()) return false;
  writeInjected(response, *injection);
  return true;
}

Result<std::string> Router::callHandler(Call& call, const Route& route) {
  // Routes without a database run with call.database left null and with no transaction.
  if (!route.options.database) return route.handler(call);
  auto connection = pool_.acquire();
  // Body-taking routes (POST, PUT, DELETE) get a write transaction, and GETs a read one.
  db::Transaction transaction(
      *connection, route.readsBody ? db::TransactionMode::Write : db::TransactionMode::Read);
  call.database = &*connection;
  if (route.options.signedIn) {
    auto token = sessions::bearerToken(call.request.header("Authorization"));
    // A missing token and an unknown one both end in 401 before the handler runs, so any route
    // marked signedIn refuses whatever its path ids or body.
    const auto staffId = token ? sessions::staffOf(*connection, *token) : std::nullopt;
    if (!staffId) return std::unexpected(unauthorized());
    call.staffId = *staffId;
    call.token = std::move(*token);
  }
  auto result = route.handler(call);
  if (result) transaction.commit();  // otherwise the transaction rolls back as it goes away
  return result;
}

Response Router::run(const Route& route, const Request& request, std::string body) {
  Response response;
  cors_.decorate(request, response);
  if (injectFault(request, response)) return response;
  Call call(request, std::move(body));
  // Starts as internalError, so an exception from callHandler still answers with that envelope
  // after being logged. The transaction inside callHandler has already rolled back while
  // unwinding.
  Result<std::string> result = std::unexpected(internalError());
  try {
    result = callHandler(call, route);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sevaro-service: %s %s failed: %s\n", request.method.c_str(),
                 request.path.c_str(), error.what());
  }
  // The delay set by the handler applies to error answers as well.
  response.delay = call.answerDelay;
  if (!result) {
    writeError(response, result.error());
    return response;
  }
  response.status = 200;
  if (route.options.enveloped) {
    // The handler's text is spliced in as data without being parsed again, so it must already be
    // one JSON value.
    response.setContent(R"({"code":0,"message":"success","data":)" + *result + "}",
                        kJsonContentType);
  } else {
    response.setContent(*result, kJsonContentType);
  }
  return response;
}

}  // namespace sevaro
