#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "service_fixture.hpp"

namespace sevaro::testing {
namespace {

// Sign-in limits high enough that every attempt below checks its password.
const std::vector<std::string> kUnlimitedSignIns = {"--sign-in-failures-per-phone",  "1000000",
                                                    "--sign-in-failures-per-client", "1000000",
                                                    "--captchas-per-minute",         "1000000"};

class ContentionTest : public DeskTest {
 protected:
  void SetUp() override {
    options().extraArguments = kUnlimitedSignIns;
    DeskTest::SetUp();
  }
};

TEST_F(ContentionTest, BookingsSucceedWhileOtherClientsFailSignIns) {
  constexpr int kSigningInClients = 8;
  constexpr int kBookings = 20;
  // A slow build may check no password during the first bookings: it books on
  // until a sign-in has run beside them, within this bound.
  constexpr int kMaxBookings = 400;
  // Spreads the bookings over many password checks.
  constexpr std::chrono::milliseconds kPause{50};
  std::atomic<bool> stop = false;
  std::atomic<int> attempts = 0;
  std::vector<std::thread> signingIn;
  signingIn.reserve(kSigningInClients);
  for (int c = 0; c < kSigningInClients; ++c) {
    signingIn.emplace_back([&] {
      ApiClient other = client();
      while (!stop) {
        const Reply captcha = other.get("/api/v1/desktop/auth/captcha");
        if (captcha.code() != 0) continue;
        other.post("/api/v1/desktop/auth/login", {{"phone", kOneRestaurantPhone},
                                                  {"password", "not-the-password"},
                                                  {"captchaId", captcha.data()["captchaId"]},
                                                  {"captchaCode", kTestCaptcha}});
        ++attempts;
      }
    });
  }
  while (attempts < kSigningInClients) std::this_thread::sleep_for(kPause);
  const int attemptsBefore = attempts;
  // A fresh connection: the service has closed the idle one meanwhile.
  ApiClient booker = client();
  booker.setToken(api->token());
  const std::vector<std::string> tables = {"A08", "A09", "A10", "A11"};
  for (int i = 0; i < kMaxBookings && (i < kBookings || attempts == attemptsBefore); ++i) {
    SCOPED_TRACE(i);
    json body =
        reservationBody(tableId(riverside, tables[static_cast<std::size_t>(i) % tables.size()]));
    body["reservationDate"] = dayKey(2 + i / static_cast<int>(tables.size()));
    const Reply reply = booker.post("/api/v1/desktop/reservations", body);
    EXPECT_EQ(reply.status, 200) << reply.text;
    EXPECT_EQ(reply.code(), 0) << reply.text;
    std::this_thread::sleep_for(kPause);
  }
  const int attemptsDuring = attempts - attemptsBefore;
  stop = true;
  for (auto& thread : signingIn) thread.join();
  EXPECT_GT(attemptsDuring, 0) << "no sign-in ran beside the bookings";
}

}  // namespace
}  // namespace sevaro::testing
