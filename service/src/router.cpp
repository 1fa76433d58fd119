/*
 * Connects the service's handlers to an httplib server and gives answers one JSON shape. Each
 * routed request goes through run: CORS headers first, then an optional injected fault, then
 * callHandler. callHandler takes a pooled connection, opens a read transaction for GET and a write
 * transaction for POST, PUT and DELETE, checks the bearer token when the route needs sign-in, and
 * commits only on success. Handler results are JSON values serialized once to text, then wrapped
 * in the success envelope when the route asks for it. finish adds catch-all routes and httplib's
 * error and exception handlers, and must be called after every route has been added.
 */
#include "router.hpp"

#include <cstdio>
#include <thread>

#include "sessions.hpp"

namespace sevaro {
namespace {

using nlohmann::json;

constexpr const char* kJsonContentType = "application/json; charset=utf-8";
// Marks injected answers so that the error handler leaves even an empty body alone.
constexpr const char* kInjectedHeader = "X-Sevaro-Injected";

// The replace handler writes invalid UTF-8 inside strings as U+FFFD instead of throwing, so badly
// stored text cannot make an answer fail.
std::string serialized(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void writeJson(httplib::Response& response, int status, const json& body) {
  response.status = status;
  response.set_content(serialized(body), kJsonContentType);
}

// Errors pass through untouched. Only a success is serialized, once, so run can splice the text
// into the envelope without parsing it again.
TextHandler asText(Handler handler) {
  return [handler = std::move(handler)](Call& call) -> Result<std::string> {
    auto result = handler(call);
    if (!result) return std::unexpected(std::move(result.error()));
    return serialized(*result);
  };
}

// Three shapes, in order of precedence. First, a fixed body: a JSON string goes out as plain text
// and anything else as JSON. Second, an error envelope with the given code under a configurable
// message key. Third, a bare status.
void writeInjected(httplib::Response& response, const Injection& injection) {
  response.set_header(kInjectedHeader, "true");
  if (injection.body) {
    response.status = injection.status.value_or(200);
    if (injection.body->is_string()) {
      response.set_content(injection.body->get<std::string>(), "text/plain; charset=utf-8");
    } else {
      response.set_content(injection.body->dump(), kJsonContentType);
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
  // The empty body is why the marker header is set first: without it, the error handler would
  // replace the empty body with an error envelope.
  response.set_content("", "text/plain; charset=utf-8");
}

}  // namespace

// Uses the same code, message and data members as the success envelope that run writes.
void writeError(httplib::Response& response, const ApiError& error) {
  writeJson(response, error.httpStatus,
            {{"code", error.code}, {"message", error.message}, {"data", error.data}});
}

Router::Router(httplib::Server& server, db::ConnectionPool& pool, const CorsPolicy& cors,
               Injections* injections)
    : server_(server), pool_(pool), cors_(cors), injections_(injections) {}

void Router::get(const std::string& pattern, RouteOptions options, Handler handler) {
  getText(pattern, options, asText(std::move(handler)));
}

// GET routes use read transactions; post, put and del below use write transactions.
void Router::getText(const std::string& pattern, RouteOptions options, TextHandler handler) {
  server_.Get(pattern,
              [this, options, handler = std::move(handler)](const auto& request, auto& response) {
                run(request, response, options, handler, db::TransactionMode::Read);
              });
}

void Router::post(const std::string& pattern, RouteOptions options, Handler handler) {
  server_.Post(pattern, [this, options, handler = asText(std::move(handler))](const auto& request,
                                                                              auto& response) {
    run(request, response, options, handler, db::TransactionMode::Write);
  });
}

void Router::put(const std::string& pattern, RouteOptions options, Handler handler) {
  server_.Put(pattern, [this, options, handler = asText(std::move(handler))](const auto& request,
                                                                             auto& response) {
    run(request, response, options, handler, db::TransactionMode::Write);
  });
}

void Router::del(const std::string& pattern, RouteOptions options, Handler handler) {
  server_.Delete(pattern, [this, options, handler = asText(std::move(handler))](const auto& request,
                                                                                auto& response) {
    run(request, response, options, handler, db::TransactionMode::Write);
  });
}

// Raw handlers write the response themselves. They get no database, no sign-in check, no envelope
// and no error mapping, only CORS headers and fault injection.
void Router::getRaw(const std::string& pattern, RawHandler handler) {
  server_.Get(pattern, [this, handler = std::move(handler)](const auto& request, auto& response) {
    cors_.decorate(request, response);
    if (injectFault(request, response)) return;
    handler(request, response);
  });
}

bool Router::injectFault(const httplib::Request& request, httplib::Response& response) {
  if (!injections_) return false;
  const auto injection = injections_->take(request.method, request.path);
  if (!injection) return false;
  // The delay applies even when the injection does not answer, so a delay on its own slows down
  // the real handler.
  if (injection->delay.count() > 0) std::this_thread::sleep_for(injection->delay);
  if (!injection->answers()) return false;
  writeInjected(response, *injection);
  return true;
}

Result<std::string> Router::callHandler(Call& call, RouteOptions options,
                                        const TextHandler& handler, db::TransactionMode mode) {
  // Routes without a database get no connection, no transaction and no sign-in check.
  if (!options.database) return handler(call);
  auto connection = pool_.acquire();
  db::Transaction transaction(*connection, mode);
  // The connection and the transaction live until this function returns, so the session lookup and
  // the handler's reads and writes share one transaction.
  call.database = &*connection;
  if (options.signedIn) {
    auto token = sessions::bearerToken(call.request.get_header_value("Authorization"));
    const auto staffId = token ? sessions::staffOf(*connection, *token) : std::nullopt;
    // A missing or unknown token answers unauthorized before the handler runs, and the open
    // transaction is dropped without a commit.
    if (!staffId) return std::unexpected(unauthorized());
    call.staffId = *staffId;
    call.token = std::move(*token);
  }
  auto result = handler(call);
  if (result) transaction.commit();  // otherwise the transaction rolls back as it goes away
  return result;
}

void Router::run(const httplib::Request& request, httplib::Response& response, RouteOptions options,
                 const TextHandler& handler, db::TransactionMode mode) {
  cors_.decorate(request, response);
  if (injectFault(request, response)) return;
  Call call(request);
  // Starts as an internal error, so a thrown exception, which is only logged, still produces an
  // error answer.
  Result<std::string> result = std::unexpected(internalError());
  try {
    result = callHandler(call, options, handler, mode);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sevaro-service: %s %s failed: %s\n", request.method.c_str(),
                 request.path.c_str(), error.what());
  }
  if (!result) {
    writeError(response, result.error());
    return;
  }
  response.status = 200;
  if (options.enveloped) {
    // The handler's text is spliced in as the data value, so it must be a single JSON value for
    // the whole answer to parse.
    response.set_content(R"({"code":0,"message":"success","data":)" + *result + "}",
                         kJsonContentType);
  } else {
    response.set_content(std::move(*result), kJsonContentType);
  }
}

void Router::finish() {
  // A request without Content-Length or Transfer-Encoding has no body (RFC 9112,
  // 6.3), but httplib refuses such a PUT or POST with 400. Clients send the
  // status steps as bare PUTs, so state the empty length before httplib reads
  // the body. The request object is httplib's own, not a constant.
  server_.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
    if (!request.has_header("Content-Length") && !request.has_header("Transfer-Encoding")) {
      const_cast<httplib::Request&>(request).set_header("Content-Length", "0");
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // When an injected fault answers the preflight, the response only gets CORS headers added;
  // otherwise the CORS policy answers the preflight.
  server_.Options(".*", [this](const auto& request, auto& response) {
    if (injectFault(request, response)) {
      cors_.decorate(request, response);
      return;
    }
    cors_.answerPreflight(request, response);
  });
  // Any path that no earlier route matched gets a not-found error, and still goes through CORS and
  // fault injection.
  const auto unknownPath = [this](const httplib::Request& request, httplib::Response& response) {
    cors_.decorate(request, response);
    if (injectFault(request, response)) return;
    writeError(response, notFound());
  };
  // httplib tries handlers in the order they were added, so these patterns only catch paths that
  // no earlier route took; this is why finish must run last.
  server_.Get(".*", unknownPath);
  server_.Post(".*", unknownPath);
  server_.Put(".*", unknownPath);
  server_.Delete(".*", unknownPath);
  server_.Patch(".*", unknownPath);

  // Errors httplib answers itself (unreadable request, body too large...).
  server_.set_error_handler(httplib::Server::HandlerWithResponse([this](
                                                                     const httplib::Request&
                                                                         request,
                                                                     httplib::Response& response) {
    cors_.decorate(request, response);
    // A response that already has a body, or is an injected answer, is left as it is; only
    // httplib's own bare failures are rewritten.
    if (!response.body.empty() || response.has_header(kInjectedHeader)) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    const int status = response.status;
    // The HTTP status also becomes the error code. 413 gets a body-too-large message and every
    // other status a generic one.
    writeError(response, ApiError{status, status, status == 413 ? "请求体过大" : "请求无法处理"});
    return httplib::Server::HandlerResponse::Handled;
  }));
  server_.set_exception_handler(
      [this](const httplib::Request& request, httplib::Response& response, std::exception_ptr) {
        cors_.decorate(request, response);
        // The exception itself is dropped; the client sees only the internal-error envelope.
        writeError(response, internalError());
      });
}

}  // namespace sevaro
