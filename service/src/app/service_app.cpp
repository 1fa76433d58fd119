#include "app/service_app.hpp"

#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <thread>

#include "routes/routes.hpp"
#include "sign_in/captcha_issuer.hpp"
#include "sign_in/password_checker.hpp"
#include "sign_in/sign_in_limits.hpp"
#include "storage/database.hpp"
#include "storage/schema.hpp"
#include "storage/seed.hpp"
#include "transport/connection_watch.hpp"
#include "transport/cors.hpp"
#include "transport/injections.hpp"
#include "transport/router.hpp"

namespace sevaro {
namespace {

constexpr const char* kListenAddress = "127.0.0.1";
constexpr std::size_t kDatabaseConnections = 8;
// Kept-alive connections hold a worker each, so there are more workers than connections.
constexpr std::size_t kWorkerThreads = 24;
// Short, because httplib lets an idle kept-alive connection delay stopping by this long.
constexpr time_t kKeepAliveTimeoutSeconds = 3;
constexpr std::size_t kKeepAliveMaxRequests = 1000;
constexpr time_t kReadTimeoutSeconds = 10;
// Each request must arrive whole within this time; see ConnectionWatch.
constexpr std::chrono::seconds kRequestArrivalLimit{5};

// The path as sent, with control characters blanked so that a request cannot
// write terminal escapes into the log.
std::string printable(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

void report(const std::string& message) {
  std::fprintf(stderr, "sevaro-service: %s\n", message.c_str());
}

// Opens and migrates the database and applies the seed to an empty one.
bool prepareDatabase(const Options& options, seed::Seeder* seeder) {
  try {
    auto connection = db::Connection::open(options.database);
    schema::migrate(connection);
    if (seeder && schema::isEmpty(connection)) {
      db::Transaction transaction(connection, db::TransactionMode::Write);
      if (auto applied = seeder->apply(connection); !applied) {
        report(applied.error());
        return false;
      }
      transaction.commit();
      report("seed applied to the empty database " + options.database.string());
    }
    return true;
  } catch (const db::Error& error) {
    report(error.what());
    return false;
  }
}

// SIGINT and SIGTERM stop the server; they are taken by one thread with sigwait.
sigset_t stopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

}  // namespace

int runService(const Options& options) {
  std::unique_ptr<seed::Seeder> seeder;
  if (options.seed) {
    auto loaded = seed::load(*options.seed);
    if (!loaded) {
      report(loaded.error());
      return kExitBadOptions;
    }
    seeder = std::make_unique<seed::Seeder>(std::move(*loaded));
  }
  // Block the stop signals before any thread starts, so that every thread inherits the mask.
  const sigset_t signals = stopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  // Outlives the server, whose connections it watches.
  ConnectionWatch connectionWatch(kRequestArrivalLimit);
  httplib::SSLServer server(options.certificate.c_str(), options.privateKey.c_str());
  if (!server.is_valid()) {
    report("cannot use the certificate " + options.certificate.string() + " with the key " +
           options.privateKey.string());
    return kExitBadOptions;
  }
  if (!connectionWatch.watch(server.ssl_context())) {
    report("cannot watch the TLS connections");
    return kExitFailure;
  }
  if (!prepareDatabase(options, seeder.get())) return kExitFailure;

  // httplib owns the queue it gets from this factory.
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  server.set_keep_alive_timeout(kKeepAliveTimeoutSeconds);
  server.set_keep_alive_max_count(kKeepAliveMaxRequests);
  // Headers and body go out in separate writes; without this, Nagle's
  // algorithm and delayed acknowledgements add some 40 ms to every answer.
  server.set_tcp_nodelay(true);
  // httplib's default also sets SO_REUSEPORT, which would let a second service
  // share the port silently; address reuse alone allows a quick restart.
  server.set_socket_options([](socket_t socket) {
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server.set_read_timeout(kReadTimeoutSeconds, 0);
  server.set_payload_max_length(kMaxRequestBodyBytes);
  // httplib calls the logger once the answer is out.
  server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
    ConnectionWatch::answerSent(request.ssl);
    // The path only: no query, no headers, so no token ever reaches the log.
    std::fprintf(stderr, "%s %s %d\n", printable(request.method).c_str(),
                 printable(request.path).c_str(), response.status);
  });

  std::unique_ptr<db::ConnectionPool> pool;
  try {
    pool = std::make_unique<db::ConnectionPool>(options.database, kDatabaseConnections);
  } catch (const db::Error& error) {
    report(error.what());
    return kExitFailure;
  }
  const CorsPolicy cors(options.allowedOrigins);
  captcha::Issuer captchas(options.fixedCaptcha);
  sign_in::Guard signInLimits(options.signInLimits);
  sign_in::PasswordChecker passwords(sign_in::defaultCheckThreads());
  Injections injections;
  Router router(server, *pool, cors, options.testControls ? &injections : nullptr);
  routes::addAuth(
      router,
      {.pool = *pool, .captchas = captchas, .limits = signInLimits, .passwords = passwords});
  routes::addRestaurants(router);
  routes::addReservations(router);
  routes::addTables(router);
  if (options.testControls) {
    routes::addTestControls(router, seeder.get(), injections, signInLimits);
  }
  if (options.updatesDir) routes::addUpdateFiles(router, *options.updatesDir);
  router.finish();

  const int port = options.port == 0
                       ? server.bind_to_any_port(kListenAddress)
                       : (server.bind_to_port(kListenAddress, options.port) ? options.port : -1);
  if (port <= 0) {
    report("cannot listen on " + std::string(kListenAddress) + ":" + std::to_string(options.port) +
           " (is the port already in use?)");
    return kExitFailure;
  }
  std::printf("sevaro-service listening on https://%s:%d\n", kListenAddress, port);
  std::fflush(stdout);

  std::thread stopper([&server, signals] {
    int received = 0;
    sigwait(&signals, &received);
    server.stop();
  });
  const bool listened = server.listen_after_bind();
  // Wakes the stopper when the server ended on its own.
  kill(getpid(), SIGTERM);
  stopper.join();
  return listened ? kExitOk : kExitFailure;
}

}  // namespace sevaro
