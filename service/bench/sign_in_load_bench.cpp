// Booking latency while other clients keep failing sign-ins: one signed-in
// client books tables one after another, first alone, then while 30 and then
// 60 clients send wrong passwords in a loop. The sign-in limits are raised for this run
// so that every attempt really checks a password. Prints p50, p99 and the
// failed bookings, and how long a failed sign-in takes for a known and for an
// unknown phone.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "api_client.hpp"
#include "bench_service.hpp"
#include "latency_figures.hpp"
#include "service_process.hpp"

namespace {

using nlohmann::json;
using sevaro::testing::ApiClient;
using sevaro::testing::Reply;

// Each count is one load run, in this order, after the bookings made alone.
constexpr int kSigningInClientCounts[] = {30, 60};
constexpr int kBookingsAlone = 50;
constexpr int kBookingsUnderLoad = 200;
// Bookings come at this pace, so that they meet many password checks.
constexpr std::chrono::milliseconds kBookingInterval{25};
constexpr int kTimedSignIns = 20;
constexpr const char* kBookerPhone = "13800000001";
constexpr const char* kKnownPhone = "13800000002";
// Enough for every attempt of this run to be checked rather than refused.
const std::vector<std::string> kRelaxedLimits = {"--sign-in-failures-per-phone",  "1000000",
                                                 "--sign-in-failures-per-client", "1000000",
                                                 "--captchas-per-minute",         "1000000"};

// Where bookings go: the first restaurant of the booker's profile, its default meal period and its
// tables for today.
struct Desk {
  std::int64_t restaurantId = 0;
  std::int64_t mealPeriodId = 0;
  std::vector<std::int64_t> tableIds;
};

// If several meal periods are marked default, the last one wins; with none, mealPeriodId stays 0.
Desk deskOf(ApiClient& booker, const json& profile) {
  Desk desk;
  const json& restaurant = profile["restaurants"][0];
  desk.restaurantId = restaurant["id"].get<std::int64_t>();
  for (const auto& period : restaurant["mealPeriods"]) {
    if (period["is_default"].get<bool>()) desk.mealPeriodId = period["meal_period_id"];
  }
  // The table list is fetched for day 0 only, and book() reuses the same tables on every later
  // day.
  const Reply tables = booker.get(
      "/api/v1/desktop/dining-tables/list?restaurantId=" + std::to_string(desk.restaurantId) +
      "&date=" + sevaro::testing::dayKey(0));
  for (const auto& table : tables.data()) desk.tableIds.push_back(table["id"]);
  return desk;
}

// Books `count` reservations one after another, each on a table and day no
// other one uses (days from `firstDay` on); the latencies, and the failures counted.
std::vector<double> book(ApiClient& booker, const Desk& desk, int firstDay, int count,
                         int& failures) {
  std::vector<double> latencies;
  const auto tables = static_cast<int>(desk.tableIds.size());
  for (int i = 0; i < count; ++i) {
    // Bookings cycle through the tables and move to the next day once each table has one: with 8
    // tables, i = 19 goes to table 19 % 8 = 3 on day firstDay + 19 / 8 = firstDay + 2.
    const json body = {{"restaurantId", desk.restaurantId},
                       {"tableId", desk.tableIds[static_cast<std::size_t>(i % tables)]},
                       {"customerName", "压测客人"},
                       {"customerPhone", "13912345678"},
                       {"reservationDate", sevaro::testing::dayKey(firstDay + i / tables)},
                       {"reservationTime", "12:00"},
                       {"mealPeriodId", desk.mealPeriodId},
                       {"partySize", 2}};
    // Only the POST itself is timed; the pause below falls outside the measurement.
    const auto before = std::chrono::steady_clock::now();
    const Reply reply = booker.post("/api/v1/desktop/reservations", body);
    latencies.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before)
            .count());
    // A booking fails when the HTTP status is not 200 or the body's code is not 0; its latency is
    // recorded either way.
    if (reply.status != 200 || reply.code() != 0) {
      ++failures;
      std::fprintf(stderr, "booking failed: HTTP %d %s\n", reply.status, reply.text.c_str());
    }
    std::this_thread::sleep_for(kBookingInterval);
  }
  return latencies;
}

// Fetches a captcha, then posts a login with a wrong password and the fixed test captcha; returns
// the answer's JSON body, or null when the captcha call did not give code 0.
json wrongSignIn(ApiClient& client, const std::string& phone) {
  const Reply captcha = client.get("/api/v1/desktop/auth/captcha");
  if (captcha.code() != 0) return nullptr;
  return client
      .post("/api/v1/desktop/auth/login", {{"phone", phone},
                                           {"password", "not-the-password"},
                                           {"captchaId", captcha.data()["captchaId"]},
                                           {"captchaCode", sevaro::testing::kTestCaptcha}})
      .body;
}

// Milliseconds of the sign-in call alone (the captcha is fetched before).
std::vector<double> timeWrongSignIns(int port, bool knownPhone) {
  ApiClient client(port);
  std::vector<double> latencies;
  for (int i = 0; i < kTimedSignIns; ++i) {
    // Unknown phones differ on every try: "1390000" plus 1000 + i gives 13900001000 to
    // 13900001019.
    const std::string phone = knownPhone ? kKnownPhone : "1390000" + std::to_string(1000 + i);
    const Reply captcha = client.get("/api/v1/desktop/auth/captcha");
    // The captcha is fetched before the clock starts, so only the login call is measured; its
    // answer is not checked.
    const auto before = std::chrono::steady_clock::now();
    client.post("/api/v1/desktop/auth/login", {{"phone", phone},
                                               {"password", "not-the-password"},
                                               {"captchaId", captcha.data()["captchaId"]},
                                               {"captchaCode", sevaro::testing::kTestCaptcha}});
    latencies.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before)
            .count());
  }
  return latencies;
}

}  // namespace

static int runBench() {
  const auto service = sevaro::bench::BenchService::start({.extraArguments = kRelaxedLimits});
  if (!service) return 1;
  auto signedIn = service->signIn(kBookerPhone);
  if (!signedIn) return 1;
  ApiClient& booker = signedIn->client;
  const Desk desk = deskOf(booker, signedIn->profile);

  std::printf("booking (POST /api/v1/desktop/reservations), one client, one table each\n");
  sevaro::bench::printLatencyHeader();
  int failures = 0;
  int aloneFailures = 0;
  // The bookings made alone use days from 2 on; day starts at 10 for the first load run and
  // advances by 10 per run.
  sevaro::bench::printLatencies("alone", book(booker, desk, 2, kBookingsAlone, aloneFailures),
                                aloneFailures);
  failures += aloneFailures;

  int day = 10;
  for (const int signingInClients : kSigningInClientCounts) {
  std::atomic<bool> stop = false;
  std::atomic<int> attempts = 0;
  std::atomic<int> busy = 0;
  std::vector<std::thread> signingIn;
  signingIn.reserve(signingInClients);
  for (int c = 0; c < signingInClients; ++c) {
    // Each signing-in thread has its own client and counts every attempt; an answer whose code is
    // 503 also counts as busy.
    signingIn.emplace_back([&] {
      ApiClient client(service->port());
      while (!stop) {
        const json answer = wrongSignIn(client, kKnownPhone);
        if (answer.is_object() && answer.value("code", 0) == 503) ++busy;
        ++attempts;
      }
    });
  }
  // Sign-ins run for half a second before the first booking is timed, so the load is already under
  // way.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let the sign-ins get going
  // attempts keeps growing while the threads run; only the attempts between the start and end of
  // the bookings are reported.
  const int attemptsBefore = attempts;
  const auto started = std::chrono::steady_clock::now();
  int loadFailures = 0;
  const auto underLoad = book(booker, desk, day, kBookingsUnderLoad, loadFailures);
  day += 10;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const int attemptsDuring = attempts - attemptsBefore;
  // Sign-ins stop only after the bookings have been timed, and all threads are joined before the
  // next run starts its own.
  stop = true;
  for (auto& thread : signingIn) thread.join();
  char label[64];
  std::snprintf(label, sizeof label, "while %d clients fail sign-ins", signingInClients);
  sevaro::bench::printLatencies(label, underLoad, loadFailures);
  failures += loadFailures;
  std::printf("failed sign-ins meanwhile: %d in %.1f s (%.1f/s), answered busy: %d\n",
              attemptsDuring, seconds, attemptsDuring / seconds, busy.load());
  // printLatencies sorted its own copy, so underLoad is still in booking order and is sorted here
  // for percentile. With 200 bookings, p99 is index 0.99 × 199 = 197, the third-highest latency.
  std::vector<double> sortedUnderLoad = underLoad;
  std::sort(sortedUnderLoad.begin(), sortedUnderLoad.end());
  const double p99 = sevaro::bench::percentile(sortedUnderLoad, 0.99);
  std::printf("goal p99 < 10 ms and no failed booking: %s (%.2f ms, %d failed)\n",
              p99 < 10 && loadFailures == 0 ? "met" : "NOT met", p99, loadFailures);
  }

  std::printf("\nwrong password, sign-in call alone (captcha fetched before)\n");
  sevaro::bench::printLatencyHeader();
  // These run after every sign-in thread is joined, each with a fresh client, on an otherwise
  // quiet service.
  sevaro::bench::printLatencies("known phone", timeWrongSignIns(service->port(), true), 0);
  sevaro::bench::printLatencies("unknown phone", timeWrongSignIns(service->port(), false), 0);
  // Status 1 when any booking failed, alone or under load; a missed p99 goal on its own does not
  // change it.
  return failures > 0 ? 1 : 0;
}

int main() { return sevaro::bench::runReportingFailure(runBench); }
