/*
 * Checks that a restart of the service keeps stored data, live sessions and sign-outs. It books a
 * table, renames the user and signs a second client out. It then records the day's board and the
 * live token, restarts, and compares each against fresh requests.
 */
#include <gtest/gtest.h>

#include "service_fixture.hpp"

namespace sevaro::testing {
namespace {

class PersistenceTest : public DeskTest {};

TEST_F(PersistenceTest, DataAndSessionsSurviveARestart) {
  const std::string daily =
      "/api/v1/desktop/reservations/daily?restaurantId=" + std::to_string(riverside) +
      "&date=" + dayKey(0);
  const Reply created =
      api->post("/api/v1/desktop/reservations", reservationBody(tableId(riverside, "A09")));
  ASSERT_EQ(created.code(), 0) << created.text;
  ASSERT_EQ(api->put("/api/v1/desktop/auth/me/real-name", {{"realName", "林晓晓"}}).code(), 0);
  std::string revokedToken;
  {
    ApiClient signedOut = signedIn(kTwoRestaurantsPhone);
    ASSERT_EQ(signedOut.send("POST", "/api/v1/desktop/auth/logout", "").code(), 0);
    // Kept after the client is gone, so the revoked token can be tried once the service is back.
    revokedToken = signedOut.token();
  }
  const json before = api->get(daily).data()["list"];
  const std::string token = api->token();
  api.reset();  // no connection may stay open across the restart

  restart();

  ApiClient again(port());
  again.setToken(token);
  const Reply me = again.get("/api/v1/desktop/auth/me");
  ASSERT_EQ(me.code(), 0) << "the session outlives the restart: " << me.text;
  EXPECT_EQ(me.data()["user"]["realName"], "林晓晓");
  // Equal lists mean the booking survived and no seed rows were added a second time.
  EXPECT_EQ(again.get(daily).data()["list"], before)
      << "the seed is applied to an empty database only";

  ApiClient revoked(port());
  revoked.setToken(revokedToken);
  EXPECT_EQ(revoked.get("/api/v1/desktop/auth/me").status, 401)
      << "a sign-out outlives the restart";
}

}  // namespace
}  // namespace sevaro::testing
