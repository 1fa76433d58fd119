/*
 * Builds the service from its Options and serves until SIGINT or SIGTERM. The order of steps
 * matters. The seed is loaded and the stop signals are blocked before any thread exists. The HTTPS
 * listener opens before the database, so a bad certificate ends the run before the database file
 * is opened. Next the database is migrated and maybe seeded, and a connection pool is made. Then
 * the shared CORS policy, captcha issuer and sign-in guard are created, the routes are registered
 * on one Router, and the server runs on the calling thread while a second thread waits for the
 * stop signal.
 */
#include "app/service_app.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <thread>

#include "routes/routes.hpp"
#include "sign_in/captcha_issuer.hpp"
#include "sign_in/sign_in_limits.hpp"
#include "storage/database.hpp"
#include "storage/schema.hpp"
#include "storage/seed.hpp"
#include "transport/cors.hpp"
#include "transport/https_server.hpp"
#include "transport/injections.hpp"
#include "transport/router.hpp"

namespace sevaro {
namespace {

constexpr const char* kListenAddress = "127.0.0.1";
// Number of database connections the ConnectionPool is created with.
constexpr std::size_t kDatabaseConnections = 8;

void report(const std::string& message) {
  std::fprintf(stderr, "sevaro-service: %s\n", message.c_str());
}

// Opens and migrates the database and applies the seed to an empty one.
bool prepareDatabase(const Options& options, seed::Seeder* seeder) {
  try {
    auto connection = db::Connection::open(options.database);
    // Migration runs on every start. The seed is applied only when schema::isEmpty says so, so
    // restarting on a database that already holds data leaves it alone.
    schema::migrate(connection);
    if (seeder && schema::isEmpty(connection)) {
      // The seed is written in one write transaction, and commit is reached only after apply
      // succeeds.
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

// Each connection takes a descriptor: allow as many as the system lets us.
void raiseDescriptorLimit() {
  rlimit limit{};
  // Raises only the soft limit, up to the hard one. If getrlimit or setrlimit fails, the old limit
  // simply stays.
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace

int runService(const Options& options) {
  std::unique_ptr<seed::Seeder> seeder;
  if (options.seed) {
    // A seed file that cannot be loaded counts as bad options and ends the run before anything
    // listens.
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

  // Raised before the server opens, so every later descriptor falls under the higher limit.
  raiseDescriptorLimit();
  auto server = HttpsServer::open({.address = kListenAddress,
                                   .port = options.port,
                                   .certificate = options.certificate,
                                   .privateKey = options.privateKey});
  if (!server) {
    report(server.error().message);
    // Certificate or key errors exit with the bad-options status; any other open failure exits
    // with the general failure status.
    return server.error().kind == ServerError::Kind::Certificate ? kExitBadOptions : kExitFailure;
  }
  if (!prepareDatabase(options, seeder.get())) return kExitFailure;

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
  Injections injections;
  // Injections reach the Router only with --test-controls; otherwise it gets nullptr.
  Router router(*pool, cors, options.testControls ? &injections : nullptr);
  routes::addAuth(router, {.pool = *pool, .captchas = captchas, .limits = signInLimits});
  routes::addRestaurants(router);
  routes::addReservations(router);
  routes::addTables(router);
  if (options.testControls) {
    routes::addTestControls(router, seeder.get(), injections, signInLimits);
  }
  if (options.updatesDir) routes::addUpdateFiles(router, *options.updatesDir);

  // The port is read back from the opened server, so with --port 0 the chosen port is printed.
  // stdout is flushed at once so that a process reading this line through a pipe sees it.
  std::printf("sevaro-service listening on https://%s:%d\n", kListenAddress, (*server)->port());
  std::fflush(stdout);

  // sigwait can take SIGINT or SIGTERM here only because they are blocked in every thread. The
  // lambda holds server by reference, so the thread is joined before server is reset.
  std::thread stopper([&server, signals] {
    int received = 0;
    sigwait(&signals, &received);
    (*server)->stop();
  });
  (*server)->run(router);
  stopper.join();
  // Its work threads may still be answering: they end before the router does.
  server->reset();
  return kExitOk;
}

}  // namespace sevaro
