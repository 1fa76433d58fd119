/*
 * Reads the desk views of the demo data through the fixture's signed-in client and checks their
 * shape and content: area categories in order, the table snapshot, tree and per-area list for one
 * meal period, the day's reservation list, and per-day counts. query and names build the
 * restaurant and date query and pull names from a JSON list. Later tests check refusals: 403 for
 * restaurants the user cannot reach, business code 2001 for an area or meal period from a
 * different restaurant the user can read, 400 for malformed queries, and 404 envelopes for unknown
 * routes.
 */
#include <gtest/gtest.h>

#include "service_fixture.hpp"

namespace sevaro::testing {
namespace {

// Must lead the path suffix, since callers append more parameters with &; query(7, d) gives
// ?restaurantId=7&date= followed by d.
std::string query(std::int64_t restaurantId, const std::string& date) {
  return "?restaurantId=" + std::to_string(restaurantId) + "&date=" + date;
}

// Keeps list order, so comparing the result with a vector also checks order; each name must be a
// JSON string for the conversion to succeed.
std::vector<std::string> names(const json& list) {
  std::vector<std::string> result;
  for (const auto& item : list) result.push_back(item["name"]);
  return result;
}

class DeskReadTest : public DeskTest {};

// The last name is the area that the snapshot test finds with no tables; it must still be listed.
TEST_F(DeskReadTest, CategoriesInDisplayOrderIncludingTheEmptyArea) {
  const Reply reply = api->get("/api/v1/desktop/dining-tables/categories?restaurantId=" +
                               std::to_string(riverside));
  ASSERT_EQ(reply.code(), 0) << reply.text;
  EXPECT_EQ(names(reply.data()), (std::vector<std::string>{"大厅", "包间", "窗边", "露台"}));
}

TEST_F(DeskReadTest, SnapshotHasEveryAreaWithItsTables) {
  const Reply reply =
      api->get("/api/v1/desktop/dining-tables/categories-with-tables" +
               query(riverside, dayKey(0)) + "&mealPeriodId=" + std::to_string(lunch));
  ASSERT_EQ(reply.code(), 0) << reply.text;
  const json& areas = reply.data();
  EXPECT_EQ(names(areas), (std::vector<std::string>{"大厅", "包间", "窗边", "露台"}));
  // Summed over all areas; 40 is also the total the statistics test expects.
  std::size_t tables = 0;
  for (const auto& area : areas) {
    ASSERT_TRUE(area["tables"].is_array());
    tables += area["tables"].size();
    for (const auto& table : area["tables"]) {
      EXPECT_EQ(table["category"]["id"], area["id"]);
      EXPECT_GT(table["capacity"].get<int>(), 0);
      // Every table, free or not, must have the reservations member; the next test expects it to
      // be null for free tables.
      EXPECT_TRUE(table.contains("reservations"));
    }
  }
  EXPECT_EQ(tables, 40u);
  EXPECT_TRUE(byName(areas, "露台")["tables"].empty());
}

// Which reservation each demo table shows for lunch today.
struct ShownReservation {
  const char* table;
  int status;            // 0: none shown
  const char* customer;  // of the shown reservation
};

// Checks which single reservation a table shows: a booked (1) or seated (2) one wins, else the
// newest completed one (3), and a table with only cancelled bookings shows none. Each row's
// trailing comment gives the demo bookings behind it.
TEST_F(DeskReadTest, TableShowsNewestBookedOrSeatedElseNewestCompleted) {
  const ShownReservation expected[] = {
      {"A01", 1, "王先生"},                  // booked
      {"A02", 2, "李女士"},                  // seated
      {"A03", 3, "赵先生"},                  // completed only
      {"A04", 0, ""},                        // cancelled only: free
      {"A05", 1, "郑女士"},                  // booked wins over an earlier completed one
      {"V01", 1, "周总"},                    // one booking of two tables
      {"V02", 1, "周总"},   {"A08", 0, ""},  // never booked
  };
  for (const auto& row : expected) {
    SCOPED_TRACE(row.table);
    const json table = tableInSnapshot(riverside, dayKey(0), lunch, row.table);
    // A free table must carry reservations as null, not leave it out.
    if (row.status == 0) {
      EXPECT_TRUE(table["reservations"].is_null()) << table.dump();
      continue;
    }
    const json& reservation = table["reservations"];
    ASSERT_TRUE(reservation.is_object()) << table.dump();
    EXPECT_EQ(reservation["status"], row.status);
    EXPECT_EQ(reservation["customerName"], row.customer);
    // Every shown reservation in the demo data was created by the same staff account.
    EXPECT_EQ(reservation["createdBy"]["realName"], "林晓");
    for (const char* member : {"id", "partySize", "customerPhone", "reservationTime", "notes"}) {
      EXPECT_TRUE(reservation.contains(member)) << member;
    }
  }
}

// A01 shows a different customer at dinner and on the next day, and nothing two days on, so
// bookings are kept apart by meal period and by date.
TEST_F(DeskReadTest, MealPeriodsAndDatesAreSeparate) {
  EXPECT_EQ(tableInSnapshot(riverside, dayKey(0), dinner, "A01")["reservations"]["customerName"],
            "褚先生");
  EXPECT_EQ(tableInSnapshot(riverside, dayKey(1), lunch, "A01")["reservations"]["customerName"],
            "杨先生");
  EXPECT_TRUE(tableInSnapshot(riverside, dayKey(2), lunch, "A01")["reservations"].is_null());
}

// A03, completed only, and A04, cancelled only, are not reserved, following the same rule as the
// snapshot: only booked and seated reservations hold a table.
TEST_F(DeskReadTest, TreeMarksBookedAndSeatedTablesReserved) {
  const Reply reply = api->get("/api/v1/desktop/dining-tables/tree" + query(riverside, dayKey(0)) +
                               "&mealPeriodId=" + std::to_string(lunch));
  ASSERT_EQ(reply.code(), 0) << reply.text;
  const json& hall = byName(reply.data(), "大厅")["children"];
  const std::pair<const char*, bool> expected[] = {{"A01", true},  {"A02", true}, {"A03", false},
                                                   {"A04", false}, {"A05", true}, {"A08", false}};
  for (const auto& [table, reserved] : expected) {
    SCOPED_TRACE(table);
    EXPECT_EQ(byName(hall, table)["isReserved"], reserved);
  }
}

TEST_F(DeskReadTest, ListGivesTheTablesOfOneArea) {
  const Reply categories = api->get("/api/v1/desktop/dining-tables/categories?restaurantId=" +
                                    std::to_string(riverside));
  // The list endpoint filters by area id, so the id is looked up by name first.
  const auto rooms = byName(categories.data(), "包间")["id"].get<std::int64_t>();
  const Reply reply =
      api->get("/api/v1/desktop/dining-tables/list" + query(riverside, dayKey(0)) +
               "&mealPeriodId=" + std::to_string(lunch) + "&categoryId=" + std::to_string(rooms));
  ASSERT_EQ(reply.code(), 0) << reply.text;
  // The demo data puts ten tables in this area, V01 among them.
  ASSERT_EQ(reply.data().size(), 10u);
  for (const auto& table : reply.data()) EXPECT_EQ(table["category"]["name"], "包间");
  EXPECT_EQ(byName(reply.data(), "V01")["reservations"]["customerName"], "周总");
}

TEST_F(DeskReadTest, DailyListHasTheDaysLiveReservationsByTime) {
  const Reply reply = api->get("/api/v1/desktop/reservations/daily" + query(riverside, dayKey(0)));
  ASSERT_EQ(reply.code(), 0) << reply.text;
  const json& list = reply.data()["list"];
  // Thirteen live reservations on day 0, the same figure the statistics test reports as reserved.
  ASSERT_EQ(list.size(), 13u);
  std::string previous;
  for (const auto& item : list) {
    EXPECT_NE(item["status"], 4) << "cancelled reservations are not listed";
    // Times compare as strings, which orders them only while they share one fixed-width form;
    // previous starts empty, so the first item always passes.
    EXPECT_GE(item["reservationTime"].get<std::string>(), previous);
    previous = item["reservationTime"];
    EXPECT_TRUE(item["diningTable"]["category"].contains("name"));
  }
  for (const auto& item : list) {
    if (item["customerName"] == "褚先生") {
      EXPECT_EQ(item["mealPeriodName"], "晚市");  // the period's custom name
    }
    if (item["customerName"] == "王先生") {
      EXPECT_EQ(item["diningTable"]["name"], "A01");
    }
  }
}

// Counts cover the whole day, not one meal period: day 0 reports 13 reserved, matching the daily
// list's 13 entries across lunch and dinner, and day 2 has no bookings, so all 40 tables are idle.
TEST_F(DeskReadTest, StatisticsCountTheDayOverAllMealPeriods) {
  const struct {
    int day;
    int reserved, checkedIn, idle, total;
  } cases[] = {{0, 13, 6, 31, 40}, {1, 4, 0, 36, 40}, {2, 0, 0, 40, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(dayKey(c.day));
    const Reply reply =
        api->get("/api/v1/desktop/dining-tables/statistics" + query(riverside, dayKey(c.day)));
    ASSERT_EQ(reply.code(), 0) << reply.text;
    EXPECT_EQ(reply.data(), (json{{"reservedCount", c.reserved},
                                  {"checkedInCount", c.checkedIn},
                                  {"idleTableCount", c.idle},
                                  {"totalTableCount", c.total}}));
  }
}

TEST_F(DeskReadTest, OtherRestaurantsAreForbidden) {
  const std::string day = dayKey(0);
  // A restaurant held by another account and an id that matches none get the same 403 and message,
  // so the replies cannot tell them apart.
  for (const std::int64_t restaurant : {teahouse, std::int64_t{999999}}) {
    const std::string q = query(restaurant, day);
    for (const std::string& path : {
             "/api/v1/desktop/dining-tables/categories?restaurantId=" + std::to_string(restaurant),
             "/api/v1/desktop/dining-tables/categories-with-tables" + q,
             "/api/v1/desktop/dining-tables/list" + q,
             "/api/v1/desktop/dining-tables/tree" + q,
             "/api/v1/desktop/dining-tables/statistics" + q,
             "/api/v1/desktop/reservations/daily" + q,
         }) {
      SCOPED_TRACE(path);
      const Reply reply = api->get(path);
      EXPECT_EQ(reply.status, 403);
      EXPECT_EQ(reply.code(), 403);
      EXPECT_EQ(reply.body["message"], "没有访问权限");
    }
  }
}

// The teahouse area id is read through a client signed in as that restaurant's staff. That area
// gets 403, while an area of lakeside, which this user can read but which is not the queried
// restaurant, gets business code 2001 in the body.
TEST_F(DeskReadTest, AreaOfAForeignRestaurantIsForbiddenAndOfAnotherOwnRestaurantInvalid) {
  ApiClient teahouseStaff = signedIn(kOneRestaurantPhone);
  const auto foreignArea =
      teahouseStaff
          .get("/api/v1/desktop/dining-tables/categories?restaurantId=" + std::to_string(teahouse))
          .data()[0]["id"]
          .get<std::int64_t>();
  const auto lakesideArea =
      api->get("/api/v1/desktop/dining-tables/categories?restaurantId=" + std::to_string(lakeside))
          .data()[0]["id"]
          .get<std::int64_t>();
  const std::string base = "/api/v1/desktop/dining-tables/list" + query(riverside, dayKey(0));
  EXPECT_EQ(api->get(base + "&categoryId=" + std::to_string(foreignArea)).status, 403);
  EXPECT_EQ(api->get(base + "&categoryId=" + std::to_string(lakesideArea)).code(), 2001);
}

// Each case breaks one parameter; a date naming no real day, a date with other separators and a
// restaurant id of zero are refused just like missing or non-numeric values.
TEST_F(DeskReadTest, MalformedQueriesGet400) {
  const std::string restaurant = std::to_string(riverside);
  const std::string meal = std::to_string(lunch);
  const std::pair<const char*, std::string> cases[] = {
      {"no restaurant", "/api/v1/desktop/dining-tables/statistics?date=" + dayKey(0)},
      {"restaurant not a number",
       "/api/v1/desktop/dining-tables/statistics?restaurantId=abc&date=" + dayKey(0)},
      {"restaurant zero", "/api/v1/desktop/dining-tables/categories?restaurantId=0"},
      {"no date", "/api/v1/desktop/reservations/daily?restaurantId=" + restaurant},
      {"date not a day",
       "/api/v1/desktop/reservations/daily?restaurantId=" + restaurant + "&date=2025-02-30"},
      {"date in another form",
       "/api/v1/desktop/dining-tables/tree?restaurantId=" + restaurant + "&date=2025/03/08"},
      {"meal period not a number", "/api/v1/desktop/dining-tables/tree?restaurantId=" + restaurant +
                                       "&date=" + dayKey(0) + "&mealPeriodId=lunch"},
      {"area not a number", "/api/v1/desktop/dining-tables/list?restaurantId=" + restaurant +
                                "&date=" + dayKey(0) + "&mealPeriodId=" + meal + "&categoryId=x"},
  };
  for (const auto& [name, path] : cases) {
    SCOPED_TRACE(name);
    const Reply reply = api->get(path);
    EXPECT_EQ(reply.status, 400) << reply.text;
    // For these errors the body's code repeats the HTTP status.
    EXPECT_EQ(reply.code(), 400);
  }
}

// Pairing riverside with a meal period of lakeside gives business code 2001 and a fixed message.
TEST_F(DeskReadTest, MealPeriodOfAnotherRestaurantIsInvalid) {
  const Reply reply =
      api->get("/api/v1/desktop/dining-tables/categories-with-tables" +
               query(riverside, dayKey(0)) + "&mealPeriodId=" + std::to_string(lakesideAllDay));
  EXPECT_EQ(reply.code(), 2001) << reply.text;
  EXPECT_EQ(reply.body["message"], "餐段不属于该门店");
}

// An unsupported method on an existing path, DELETE on a reservation, also gets 404, as does the
// root path.
TEST_F(DeskReadTest, UnknownPathsAndMethodsGet404Envelopes) {
  for (const auto& [method, path] :
       {std::pair{"GET", "/api/v1/desktop/nothing"},
        std::pair{"DELETE", "/api/v1/desktop/reservations/1"}, std::pair{"GET", "/"}}) {
    SCOPED_TRACE(std::string(method) + " " + path);
    const Reply reply = api->send(method, path, "");
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.code(), 404);
  }
}

}  // namespace
}  // namespace sevaro::testing
