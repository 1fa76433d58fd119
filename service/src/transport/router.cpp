#include "transport/router.hpp"

#include <cstdio>
#include <thread>

#include "sign_in/sessions.hpp"
#include "transport/connection_watch.hpp"

namespace sevaro {
namespace {

using nlohmann::json;

constexpr const char* kJsonContentType = "application/json; charset=utf-8";
// Marks injected answers so that the error handler leaves even an empty body alone.
constexpr const char* kInjectedHeader = "X-Sevaro-Injected";

std::string serialized(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void writeJson(httplib::Response& response, int status, const json& body) {
  response.status = status;
  response.set_content(serialized(body), kJsonContentType);
}

TextHandler asText(Handler handler) {
  return [handler = std::move(handler)](Call& call) -> Result<std::string> {
    auto result = handler(call);
    if (!result) return std::unexpected(std::move(result.error()));
    return serialized(*result);
  };
}

// A body is coming when the request announces one by its framing.
bool announcesBody(const httplib::Request& request) {
  return request.has_header("Transfer-Encoding") ||
         request.get_header_value<std::uint64_t>("Content-Length") > 0;
}

ApiError bodyTooLarge() { return ApiError{413, 413, "请求体过大"}; }

// For a request whose body is left unread: its bytes must never be taken
// for the next request, so the connection ends with this answer.
void endConnection(const httplib::Request& request) {
  // httplib answers "Connection: close" when the request asked for it; the
  // request object is httplib's own, not a constant.
  const_cast<httplib::Request&>(request).set_header("Connection", "close");
  ConnectionWatch::endAfterAnswer(request.ssl);
}

// The whole body, or 413 as soon as it grows past the limit (whatever its
// framing: length, chunks or compression), or 400 when it breaks off.
Result<std::string> readBody(const httplib::ContentReader& reader) {
  std::string body;
  bool tooLarge = false;
  const bool complete = reader([&](const char* data, std::size_t length) {
    if (length > kMaxRequestBodyBytes - body.size()) {
      tooLarge = true;
      return false;
    }
    body.append(data, length);
    return true;
  });
  if (tooLarge) return std::unexpected(bodyTooLarge());
  if (!complete) return std::unexpected(badRequest("请求体不完整"));
  return body;
}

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
  response.set_content("", "text/plain; charset=utf-8");
}

}  // namespace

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

void Router::getText(const std::string& pattern, RouteOptions options, TextHandler handler) {
  server_.Get(pattern,
              [this, options, handler = std::move(handler)](const auto& request, auto& response) {
                run(request, response, options, handler, db::TransactionMode::Read, {});
              });
}

void Router::post(const std::string& pattern, RouteOptions options, Handler handler) {
  server_.Post(pattern, withBody(options, asText(std::move(handler))));
}

void Router::put(const std::string& pattern, RouteOptions options, Handler handler) {
  server_.Put(pattern, withBody(options, asText(std::move(handler))));
}

void Router::del(const std::string& pattern, RouteOptions options, Handler handler) {
  server_.Delete(pattern, withBody(options, asText(std::move(handler))));
}

httplib::Server::HandlerWithContentReader Router::withBody(RouteOptions options,
                                                           TextHandler handler) {
  return [this, options, handler = std::move(handler)](const httplib::Request& request,
                                                       httplib::Response& response,
                                                       const httplib::ContentReader& reader) {
    runWithBody(request, response, reader, options, handler);
  };
}

void Router::runWithBody(const httplib::Request& request, httplib::Response& response,
                         const httplib::ContentReader& reader, RouteOptions options,
                         const TextHandler& handler) {
  cors_.decorate(request, response);
  // A body is read only for someone who may send it.
  if (options.signedIn && announcesBody(request) && !hasValidToken(request)) {
    endConnection(request);
    writeError(response, unauthorized());
    return;
  }
  auto body = readBody(reader);
  if (!body) {
    endConnection(request);
    writeError(response, body.error());
    return;
  }
  run(request, response, options, handler, db::TransactionMode::Write, std::move(*body));
}

bool Router::hasValidToken(const httplib::Request& request) {
  const auto token = sessions::bearerToken(request.get_header_value("Authorization"));
  if (!token) return false;
  auto connection = pool_.acquire();
  db::Transaction transaction(*connection, db::TransactionMode::Read);
  return sessions::staffOf(*connection, *token).has_value();
}

void Router::getRaw(const std::string& pattern, RawHandler handler) {
  server_.Get(pattern, [this, handler = std::move(handler)](const auto& request, auto& response) {
    ConnectionWatch::requestRead(request.ssl);
    cors_.decorate(request, response);
    if (injectFault(request, response)) return;
    handler(request, response);
  });
}

bool Router::injectFault(const httplib::Request& request, httplib::Response& response) {
  if (!injections_) return false;
  const auto injection = injections_->take(request.method, request.path);
  if (!injection) return false;
  if (injection->delay.count() > 0) std::this_thread::sleep_for(injection->delay);
  if (!injection->answers()) return false;
  writeInjected(response, *injection);
  return true;
}

Result<std::string> Router::callHandler(Call& call, RouteOptions options,
                                        const TextHandler& handler, db::TransactionMode mode) {
  if (!options.database) return handler(call);
  auto connection = pool_.acquire();
  db::Transaction transaction(*connection, mode);
  call.database = &*connection;
  if (options.signedIn) {
    auto token = sessions::bearerToken(call.request.get_header_value("Authorization"));
    const auto staffId = token ? sessions::staffOf(*connection, *token) : std::nullopt;
    if (!staffId) return std::unexpected(unauthorized());
    call.staffId = *staffId;
    call.token = std::move(*token);
  }
  auto result = handler(call);
  if (result) transaction.commit();  // otherwise the transaction rolls back as it goes away
  return result;
}

void Router::run(const httplib::Request& request, httplib::Response& response, RouteOptions options,
                 const TextHandler& handler, db::TransactionMode mode, std::string body) {
  ConnectionWatch::requestRead(request.ssl);
  cors_.decorate(request, response);
  if (injectFault(request, response)) return;
  Call call(request, std::move(body));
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
    response.set_content(R"({"code":0,"message":"success","data":)" + *result + "}",
                         kJsonContentType);
  } else {
    response.set_content(*result, kJsonContentType);
  }
}

void Router::finish() {
  // Runs once the header is in, before httplib reads any body.
  server_.set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) {
        // A request without Content-Length or Transfer-Encoding has no body (RFC
        // 9112, 6.3), but httplib refuses such a PUT or POST with 400. Clients
        // send the status steps as bare PUTs, so state the empty length. The
        // request object is httplib's own, not a constant.
        if (!request.has_header("Content-Length") && !request.has_header("Transfer-Encoding")) {
          const_cast<httplib::Request&>(request).set_header("Content-Length", "0");
        }
        if (request.get_header_value<std::uint64_t>("Content-Length") > kMaxRequestBodyBytes) {
          endConnection(request);
          cors_.decorate(request, response);
          writeError(response, bodyTooLarge());
          return httplib::Server::HandlerResponse::Handled;
        }
        // httplib reads bodies of these methods only; any other body stays unread.
        const bool bodyRead = request.method == "POST" || request.method == "PUT" ||
                              request.method == "DELETE" || request.method == "PATCH";
        if (!bodyRead && announcesBody(request)) endConnection(request);
        return httplib::Server::HandlerResponse::Unhandled;
      });
  server_.Options(".*", [this](const auto& request, auto& response) {
    ConnectionWatch::requestRead(request.ssl);
    if (injectFault(request, response)) {
      cors_.decorate(request, response);
      return;
    }
    cors_.answerPreflight(request, response);
  });
  server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    ConnectionWatch::requestRead(request.ssl);
    cors_.decorate(request, response);
    if (injectFault(request, response)) return;
    writeError(response, notFound());
  });
  // Unknown paths of methods with a body: the body is not worth reading.
  const auto unknownWithBody = [this](const httplib::Request& request, httplib::Response& response,
                                      const httplib::ContentReader&) {
    ConnectionWatch::requestRead(request.ssl);
    if (announcesBody(request)) endConnection(request);
    cors_.decorate(request, response);
    if (injectFault(request, response)) return;
    writeError(response, notFound());
  };
  server_.Post(".*", unknownWithBody);
  server_.Put(".*", unknownWithBody);
  server_.Delete(".*", unknownWithBody);
  server_.Patch(".*", unknownWithBody);

  // Errors httplib answers itself (unreadable request...).
  server_.set_error_handler(httplib::Server::HandlerWithResponse([this](
                                                                     const httplib::Request&
                                                                         request,
                                                                     httplib::Response& response) {
    cors_.decorate(request, response);
    if (!response.body.empty() || response.has_header(kInjectedHeader)) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    const int status = response.status;
    writeError(response, status == 413 ? bodyTooLarge() : ApiError{status, status, "请求无法处理"});
    return httplib::Server::HandlerResponse::Handled;
  }));
  server_.set_exception_handler(
      [this](const httplib::Request& request, httplib::Response& response,
             const std::exception_ptr&) {
        cors_.decorate(request, response);
        writeError(response, internalError());
      });
}

}  // namespace sevaro
