// Measures the latency of the desk's snapshot call (all areas with their
// tables for one date and meal period) for a restaurant of 200 tables, with 1 and
// 8 concurrent keep-alive clients on loopback. Prints p50 and p99.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_service.hpp"
#include "latency_figures.hpp"
#include "service_process.hpp"

namespace {

using nlohmann::json;

// 10 areas of 20 tables make the 200-table restaurant; each even table index holds a reservation,
// so 100 tables do.
constexpr int kAreas = 10;
constexpr int kTablesPerArea = 20;
constexpr int kWarmUpRequestsPerClient = 50;
// Split evenly: 4000 requests for one client, 500 each for eight.
constexpr int kRequestsPerRun = 4000;
constexpr const char* kPhone = "13900000000";
constexpr const char* kSnapshotPath = "/api/v1/desktop/dining-tables/categories-with-tables";

// Two random_device draws make the password differ from run to run; it goes into the seed and into
// the sign-in.
std::string randomPassword() {
  std::random_device device;
  return "bench-" + std::to_string(device()) + std::to_string(device());
}

// One restaurant of kAreas x kTablesPerArea tables; every other table holds a
// reservation today, in the three statuses that show on the board.
json benchSeed(const std::string& password) {
  json areas = json::array();
  json reservations = json::array();
  for (int area = 0; area < kAreas; ++area) {
    json tables = json::array();
    for (int t = 0; t < kTablesPerArea; ++t) {
      // A letter for the area and a number from 1: area 0 gives A1 to A20, and area 9 gives J1 to
      // J20.
      const std::string name =
          std::string(1, static_cast<char>('A' + area)) + std::to_string(t + 1);
      // Capacities cycle 2, 4, 6, 8 as t rises.
      tables.push_back({{"name", name}, {"capacity", 2 + (t % 4) * 2}});
      if (t % 2 == 0) {
        // All at lunch on day 0, with status 1 + (t / 2) % 3: t = 0 gives 1, t = 2 gives 2, t = 4
        // gives 3, and t = 6 gives 1 again.
        reservations.push_back({{"tables", {name}},
                                {"mealPeriod", "lunch"},
                                {"day", 0},
                                {"time", "12:00"},
                                {"customerName", "客人" + name},
                                {"customerPhone", "13800138000"},
                                {"partySize", 2},
                                {"notes", "bench"},
                                {"status", 1 + (t / 2) % 3},
                                {"createdBy", kPhone}});
      }
    }
    areas.push_back({{"name", "区域" + std::to_string(area + 1)}, {"tables", tables}});
  }
  // The account's "password" is the key "bench" of passwordSettings, which holds the random
  // password the benchmark signs in with; the account is also the restaurant's default staff
  // member, and lunch is its one meal period.
  return {{"passwordSettings", {{"bench", password}}},
          {"accounts", {{{"phone", kPhone}, {"realName", "压测"}, {"password", "bench"}}}},
          {"restaurants",
           {{{"name", "压测门店"},
             {"staff", {{{"phone", kPhone}, {"roleName", "店长"}, {"default", true}}}},
             {"mealPeriods",
              {{{"key", "lunch"}, {"name", "午餐"}, {"sortOrder", 1}, {"default", true}}}},
             {"areas", areas},
             {"reservations", reservations}}}}};
}

struct RunResult {
  std::vector<double> latenciesMs;
  int failures = 0;
  double seconds = 0;
};

// Each thread warms up, then times its share into its own vector and failure slot, so no locking
// is needed; the vectors are merged and sorted after the join.
RunResult measure(int port, const std::string& token, const std::string& target, int clients) {
  // Integer division: 4000 / 8 = 500 per client, so both runs total exactly 4000 timed requests.
  const int perClient = kRequestsPerRun / clients;
  std::vector<std::vector<double>> perThread(clients);
  std::vector<int> failures(clients, 0);
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(clients));
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      // A bare client: parsing every answer here would take the CPU the
      // service needs (the machine has two cores for both sides).
      httplib::SSLClient client("127.0.0.1", port);
      client.set_ca_cert_path(sevaro::testing::kCaCert);
      client.enable_server_certificate_verification(true);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      const httplib::Headers headers = {{"Authorization", "Bearer " + token}};
      // Warm-up requests are neither timed nor checked.
      for (int i = 0; i < kWarmUpRequestsPerClient; ++i) client.Get(target, headers);
      for (int i = 0; i < perClient; ++i) {
        const auto before = std::chrono::steady_clock::now();
        const auto reply = client.Get(target, headers);
        const auto after = std::chrono::steady_clock::now();
        // A prefix check instead of parsing: a body must start with {"code":0, to count as good,
        // and failed requests are still timed.
        if (!reply || reply->status != 200 || !reply->body.starts_with(R"({"code":0,)")) {
          ++failures[c];
        }
        perThread[c].push_back(std::chrono::duration<double, std::milli>(after - before).count());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  RunResult result;
  // seconds spans from thread start to join, warm-up requests included.
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  for (int c = 0; c < clients; ++c) {
    result.latenciesMs.insert(result.latenciesMs.end(), perThread[c].begin(), perThread[c].end());
    result.failures += failures[c];
  }
  std::sort(result.latenciesMs.begin(), result.latenciesMs.end());
  return result;
}

}  // namespace

static int runBench() {
  const std::string password = randomPassword();
  const auto service = sevaro::bench::BenchService::start({.seed = benchSeed(password)});
  if (!service) return 1;
  const auto signedIn = service->signIn(kPhone, password);
  if (!signedIn) return 1;
  // Uses the first restaurant and its first meal period, the only ones the seed creates.
  const auto& restaurant = signedIn->profile["restaurants"][0];
  const std::string target =
      std::string(kSnapshotPath) + "?restaurantId=" + std::to_string(restaurant["id"].get<long>()) +
      "&date=" + sevaro::testing::dayKey(0) +
      "&mealPeriodId=" + std::to_string(restaurant["mealPeriods"][0]["meal_period_id"].get<long>());

  std::printf("snapshot call GET %s\n", kSnapshotPath);
  std::printf("restaurant of %d tables in %d areas, %d of them holding a reservation\n",
              kAreas * kTablesPerArea, kAreas, kAreas * kTablesPerArea / 2);
  std::printf("%-8s %-9s %-8s %-8s %-8s %-8s\n", "clients", "requests", "p50 ms", "p99 ms",
              "max ms", "req/s");
  int failures = 0;
  double p99AtEight = 0;
  // The 1-client run goes first, then the 8-client run, on the same service and token.
  for (const int clients : {1, 8}) {
    const RunResult run = measure(service->port(), signedIn->client.token(), target, clients);
    failures += run.failures;
    const double p99 = sevaro::bench::percentile(run.latenciesMs, 0.99);
    if (clients == 8) p99AtEight = p99;
    // latenciesMs.back() is the maximum, because measure sorted the vector.
    std::printf("%-8d %-9zu %-8.2f %-8.2f %-8.2f %-8.0f\n", clients, run.latenciesMs.size(),
                sevaro::bench::percentile(run.latenciesMs, 0.50), p99, run.latenciesMs.back(),
                static_cast<double>(run.latenciesMs.size()) / run.seconds);
  }
  // Only the 8-client p99 is held to the goal, and it is only printed; the status is 1 only when
  // requests failed.
  std::printf("goal p99 < 10 ms at 8 clients: %s (%.2f ms)\n", p99AtEight < 10 ? "met" : "NOT met",
              p99AtEight);
  if (failures > 0) {
    std::fprintf(stderr, "%d requests failed\n", failures);
    return 1;
  }
  return 0;
}

int main() { return sevaro::bench::runReportingFailure(runBench); }
