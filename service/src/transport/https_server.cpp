#include "transport/https_server.hpp"

#include <openssl/ssl.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

#include "transport/work_pool.hpp"

namespace sevaro {
namespace {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Deadlines of each step of a connection.
constexpr seconds kHandshakeTime{5};
constexpr seconds kIdleKeepAliveTime{10};  // from an answer to the first byte of the next request
constexpr seconds kHeaderTime{5};          // from the first byte of a request to its blank line
constexpr seconds kBodyTime{10};           // from the blank line to the body's last byte
constexpr seconds kAnswerTime{10};
constexpr milliseconds kLingerTime{2000};  // input is discarded this long before closing

constexpr std::size_t kMaxHeaderLineBytes = std::size_t{8} * 1024;
constexpr std::size_t kMaxHeaderBytes = std::size_t{16} * 1024;
// Small, as every idle connection holds a buffer of this size.
constexpr std::size_t kReadChunkBytes = std::size_t{4} * 1024;
// Bytes read but not yet parsed: a whole header, or a piece of a body.
constexpr std::size_t kMaxBufferedBytes = kMaxHeaderBytes + kReadChunkBytes;
constexpr std::size_t kDiscardChunkBytes = std::size_t{16} * 1024;
// A client still sending more than this after its answer is cut off.
constexpr std::size_t kMaxDiscardedBytes = std::size_t{8} * 1024 * 1024;

// Desk requests are mostly processor work (SQLite in the process): a few
// threads per core, enough that a request waiting for the write lock does
// not hold up the reads, few enough that the I/O threads get the processor
// to send the answers.
constexpr unsigned kDeskThreadsPerCore = 2;
constexpr unsigned kMinDeskThreads = 4;
constexpr std::size_t kMaxQueuedDeskRequests = 1024;
// A password check takes a tenth of a second of one core: a short queue
// answers a flood with "busy" at once instead of letting every sign-in wait.
constexpr std::size_t kQueuedSignInsPerThread = 8;
// Nice value of the sign-in threads: they get about a tenth of a core that
// a desk thread wants at the same time.
constexpr int kSignInNiceness = 10;
constexpr milliseconds kAcceptRetryTime{100};

ApiError headerTooLarge() { return ApiError{431, 431, "请求头过大"}; }
ApiError bodyTooLarge() { return ApiError{413, 413, "请求体过大"}; }
ApiError malformedRequest() { return ApiError{400, 400, "请求无法处理"}; }

bool sameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool isDecimal(std::string_view text) {
  return !text.empty() && text.size() <= 18 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

unsigned ioThreads() { return std::max(std::thread::hardware_concurrency(), 1U); }

unsigned deskThreads() {
  return std::max(std::thread::hardware_concurrency() * kDeskThreadsPerCore, kMinDeskThreads);
}

unsigned signInThreads() { return std::max(std::thread::hardware_concurrency() / 2, 1U); }

// The path as sent, with control characters blanked so that a request cannot
// write terminal escapes into the log.
std::string printable(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

using RequestParser = http::request_parser<http::string_body>;

// The framing of a request whose header is in: nothing when it is clear.
std::optional<ApiError> framingError(const RequestParser::value_type& message) {
  if (message.target().size() > kMaxHeaderLineBytes) return headerTooLarge();
  std::size_t lengths = 0;
  bool chunked = false;
  for (const auto& field : message) {
    if (field.name_string().size() + field.value().size() > kMaxHeaderLineBytes) {
      return headerTooLarge();
    }
    if (field.name() == http::field::content_length) {
      if (++lengths > 1 || !isDecimal(field.value())) return malformedRequest();
    } else if (field.name() == http::field::transfer_encoding) {
      if (chunked || !sameText(field.value(), "chunked")) return malformedRequest();
      chunked = true;
    }
  }
  if (lengths > 0 && chunked) return malformedRequest();
  return std::nullopt;
}

Request requestOf(const RequestParser::value_type& message, std::string remoteAddress) {
  Request request;
  request.method = std::string(message.method_string());
  const std::string_view target = message.target();
  const auto query = target.find('?');
  request.path = percentDecoded(target.substr(0, query), false);
  if (query != std::string_view::npos) request.params = parseQuery(target.substr(query + 1));
  for (const auto& field : message) {
    request.headers.emplace(std::string(field.name_string()), std::string(field.value()));
  }
  request.remoteAddress = std::move(remoteAddress);
  return request;
}

}  // namespace

struct HttpsServer::State {
  State()
      : desk(deskThreads(), kMaxQueuedDeskRequests),
        signIns(signInThreads(), signInThreads() * kQueuedSignInsPerThread, kSignInNiceness) {}

  Router* router = nullptr;  // set once serving starts
  net::io_context io{static_cast<int>(ioThreads())};
  ssl::context tls{ssl::context::tls_server};
  tcp::acceptor acceptor{io};
  net::steady_timer acceptRetry{io};
  // Declared last: destroyed first, while the I/O context their work posts to still exists.
  WorkPool desk;
  WorkPool signIns;

  void accept();
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, HttpsServer::State& server)
      : server_(server), stream_(std::move(socket), server.tls) {}

  void start() {
    beast::error_code ec;
    const auto endpoint = beast::get_lowest_layer(stream_).socket().remote_endpoint(ec);
    if (!ec) remoteAddress_ = endpoint.address().to_string();
    lowest().expires_after(kHandshakeTime);
    stream_.async_handshake(ssl::stream_base::server,
                            [self = shared_from_this()](beast::error_code error) {
                              if (!error) self->nextRequest();
                            });
  }

 private:
  enum class Step { Idle, Header, Body };
  using Continuation = void (Session::*)();

  beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }

  void nextRequest() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(kMaxHeaderBytes));
    // The body's limit is set once the header is judged: a length past it
    // gets its own answer, with the CORS headers the header asks for.
    parser_->body_limit(boost::none);
    request_ = Request{};
    plan_ = Router::Plan{};
    leavesInputUnread_ = false;
    if (buffer_.size() > 0) {
      startStep(Step::Header, kHeaderTime);
    } else {
      startStep(Step::Idle, kIdleKeepAliveTime);
    }
    parseHeader();
  }

  void startStep(Step step, seconds limit) {
    step_ = step;
    lowest().expires_after(limit);
  }

  // Reads more input, then continues with `next`; ends the connection on a
  // deadline, an error or the end of input.
  void readMore(Continuation next) {
    const std::size_t room = kMaxBufferedBytes - buffer_.size();
    if (room == 0) {
      respond(server_.router->refusal(nullptr, headerTooLarge()));
      return;
    }
    stream_.async_read_some(
        buffer_.prepare(std::min(room, kReadChunkBytes)),
        [self = shared_from_this(), next](beast::error_code error, std::size_t bytes) {
          self->buffer_.commit(bytes);
          if (error) return;  // the connection ends as the session goes away
          if (self->step_ == Step::Idle && self->buffer_.size() > 0) {
            self->startStep(Step::Header, kHeaderTime);
          }
          ((*self).*next)();
        });
  }

  void parseHeader() {
    if (buffer_.size() > 0) {
      beast::error_code error;
      buffer_.consume(parser_->put(buffer_.data(), error));
      if (error == http::error::header_limit) {
        respond(server_.router->refusal(nullptr, headerTooLarge()));
        return;
      }
      if (error && error != http::error::need_more) {
        respond(server_.router->refusal(nullptr, malformedRequest()));
        return;
      }
      if (parser_->is_header_done()) {
        judgeHeader();
        return;
      }
    }
    readMore(&Session::parseHeader);
  }

  void judgeHeader() {
    const auto& message = parser_->get();
    request_ = requestOf(message, remoteAddress_);
    keepAlive_ = message.keep_alive();
    if (const auto error = framingError(message)) {
      respond(server_.router->refusal(&request_, *error));
      return;
    }
    const bool chunked = parser_->chunked();
    const std::uint64_t length = parser_->content_length().value_or(0);
    if (length > kMaxRequestBodyBytes) {
      respond(server_.router->refusal(&request_, bodyTooLarge()));
      return;
    }
    const bool announcesBody = chunked || length > 0;
    plan_ = server_.router->plan(request_);
    if (announcesBody && !plan_.readsBody) {
      // Its body is not read, so no byte after this header may be taken for a request.
      leavesInputUnread_ = true;
      run({});
      return;
    }
    if (!announcesBody) {
      run({});
      return;
    }
    if (!plan_.checksToken) {
      readBody();
      return;
    }
    // A body is read only for someone who may send it; the token is looked up off the I/O threads.
    const bool posted = server_.desk.tryPost([self = shared_from_this()] {
      const bool valid = self->server_.router->hasValidToken(self->request_);
      net::post(self->stream_.get_executor(), [self, valid] {
        if (valid) {
          self->readBody();
        } else {
          self->respond(self->server_.router->refusal(&self->request_, unauthorized()));
        }
      });
    });
    if (!posted) respond(server_.router->refusal(&request_, busy()));
  }

  void readBody() {
    parser_->body_limit(kMaxRequestBodyBytes);
    parser_->eager(true);
    startStep(Step::Body, kBodyTime);
    const auto expect = request_.header("Expect");
    if (!sameText(expect, "100-continue")) {
      parseBody();
      return;
    }
    continueAnswer_.emplace(http::status::continue_, 11);
    http::async_write(stream_, *continueAnswer_,
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                        if (!error) self->parseBody();
                      });
  }

  void parseBody() {
    while (buffer_.size() > 0 && !parser_->is_done()) {
      beast::error_code error;
      const std::size_t used = parser_->put(buffer_.data(), error);
      buffer_.consume(used);
      if (error == http::error::body_limit) {
        respond(server_.router->refusal(&request_, bodyTooLarge()));
        return;
      }
      if (error == http::error::need_more) break;
      if (error) {
        respond(server_.router->refusal(&request_, badRequest("请求体不完整")));
        return;
      }
      if (used == 0) break;
    }
    if (parser_->is_done()) {
      run(std::move(parser_->get().body()));
      return;
    }
    readMore(&Session::parseBody);
  }

  // Runs the request on a work thread and answers on this connection's strand.
  void run(std::string body) {
    // A request without a body's framing has no body: the status steps come as bare PUTs.
    WorkPool& pool = plan_.lane == Lane::SignIn ? server_.signIns : server_.desk;
    const bool posted = pool.tryPost([self = shared_from_this(), body = std::move(body)]() mutable {
      Response answer = self->server_.router->answer(self->plan_, self->request_, std::move(body));
      net::post(self->stream_.get_executor(), [self, answer = std::move(answer)]() mutable {
        self->respond(std::move(answer));
      });
    });
    if (!posted) respond(server_.router->refusal(&request_, busy()));
  }

  void respond(Response answer) {
    if (answer.delay.count() > 0) {
      const auto delay = answer.delay;
      answer.delay = {};
      holdBack_.emplace(stream_.get_executor());
      holdBack_->expires_after(delay);
      holdBack_->async_wait([self = shared_from_this(), answer = std::move(answer)](
                                beast::error_code error) mutable {
        self->holdBack_.reset();
        if (!error) self->respond(std::move(answer));
      });
      return;
    }
    closing_ = answer.closesConnection || leavesInputUnread_ || !keepAlive_ || !parser_ ||
               !parser_->is_header_done();
    // The path only: no query, no headers, so no token ever reaches the log.
    std::fprintf(stderr, "%s %s %d\n",
                 request_.method.empty() ? "-" : printable(request_.method).c_str(),
                 request_.path.empty() ? "-" : printable(request_.path).c_str(), answer.status);
    answer_.emplace();
    answer_->version(11);
    answer_->result(static_cast<unsigned>(answer.status));
    for (auto& [name, value] : answer.headers) answer_->insert(name, value);
    answer_->body() = std::move(answer.body);
    answer_->keep_alive(!closing_);
    answer_->prepare_payload();
    lowest().expires_after(kAnswerTime);
    http::async_write(stream_, *answer_,
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                        self->answer_.reset();
                        if (error) return;
                        if (self->closing_) {
                          self->lingerAndClose();
                        } else {
                          self->nextRequest();
                        }
                      });
  }

  // Ends the sending side, then reads and drops what the client still sends
  // for a moment: closing with unread input would reset the connection, and
  // a reset can destroy the answer before the client has read it.
  void lingerAndClose() {
    beast::error_code ignored;
    std::ignore = lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
    buffer_.clear();
    buffer_.shrink_to_fit();
    discard_.resize(kDiscardChunkBytes);
    lowest().expires_after(kLingerTime);
    discardInput();
  }

  void discardInput() {
    lowest().async_read_some(
        net::buffer(discard_), [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
          self->discarded_ += bytes;
          if (!error && self->discarded_ < kMaxDiscardedBytes) self->discardInput();
        });
  }

  HttpsServer::State& server_;
  beast::ssl_stream<beast::tcp_stream> stream_;
  std::string remoteAddress_;
  beast::flat_buffer buffer_;  // read, not yet parsed
  std::optional<RequestParser> parser_;
  Request request_;
  Router::Plan plan_;
  Step step_ = Step::Idle;
  bool keepAlive_ = true;
  bool leavesInputUnread_ = false;
  bool closing_ = false;
  std::optional<http::response<http::empty_body>> continueAnswer_;
  std::optional<http::response<http::string_body>> answer_;
  std::vector<char> discard_;
  std::optional<net::steady_timer> holdBack_;
  std::size_t discarded_ = 0;
};

}  // namespace

void HttpsServer::State::accept() {
  acceptor.async_accept(net::make_strand(io), [this](beast::error_code error, tcp::socket socket) {
    if (error == net::error::operation_aborted) return;
    if (error) {
      // Out of descriptors, most likely: wait for some to be freed.
      acceptRetry.expires_after(kAcceptRetryTime);
      acceptRetry.async_wait([this](beast::error_code waited) {
        if (!waited) accept();
      });
      return;
    }
    beast::error_code ignored;
    // Without this, Nagle's algorithm and delayed acknowledgements add some
    // 40 ms to answers written in more than one piece.
    std::ignore = socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<Session>(std::move(socket), *this)->start();
    accept();
  });
}

HttpsServer::HttpsServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

HttpsServer::~HttpsServer() = default;

std::expected<std::unique_ptr<HttpsServer>, ServerError> HttpsServer::open(
    const ServerSettings& settings) {
  auto state = std::make_unique<State>();
  beast::error_code error;
  std::ignore = state->tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                             ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                             ssl::context::no_tlsv1_1,
                         error);
  std::ignore = state->tls.use_certificate_chain_file(settings.certificate.string(), error);
  if (!error) std::ignore = state->tls.use_private_key_file(settings.privateKey.string(), ssl::context::pem, error);
  if (error || SSL_CTX_check_private_key(state->tls.native_handle()) != 1) {
    return std::unexpected(ServerError{ServerError::Kind::Certificate,
                                       "cannot use the certificate " +
                                           settings.certificate.string() + " with the key " +
                                           settings.privateKey.string()});
  }

  const auto address = net::ip::make_address(settings.address, error);
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(settings.port));
  if (!error) std::ignore = state->acceptor.open(endpoint.protocol(), error);
  // Address reuse allows a quick restart; no SO_REUSEPORT, which would let a
  // second service share the port silently.
  if (!error) std::ignore = state->acceptor.set_option(net::socket_base::reuse_address(true), error);
  if (!error) std::ignore = state->acceptor.bind(endpoint, error);
  if (!error) std::ignore = state->acceptor.listen(net::socket_base::max_listen_connections, error);
  if (error) {
    return std::unexpected(ServerError{ServerError::Kind::Listen,
                                       "cannot listen on " + settings.address + ":" +
                                           std::to_string(settings.port) +
                                           " (is the port already in use?)"});
  }
  return std::unique_ptr<HttpsServer>(new HttpsServer(std::move(state)));
}

int HttpsServer::port() const { return state_->acceptor.local_endpoint().port(); }

void HttpsServer::run(Router& router) {
  state_->router = &router;
  state_->accept();
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < ioThreads(); ++i) threads.emplace_back([this] { state_->io.run(); });
  state_->io.run();
  for (auto& thread : threads) thread.join();
}

void HttpsServer::stop() { state_->io.stop(); }

}  // namespace sevaro
