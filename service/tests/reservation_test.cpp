/*
 * Exercises the reservation endpoints of the desk service through the signed-in API client of
 * DeskTest: creating bookings for one or several tables, refusing taken, invalid or foreign ones,
 * updating members, stepping through statuses, and queuing SMS notices. ReservationTest adds
 * helpers that read the riverside board for a day, the test outbox and a single record by id, plus
 * book(), which creates a lunch booking and returns its id. Most refusal tests compare the size of
 * the daily list before and after, to show nothing was written. Parameterised suites cover the
 * refused creates and every status step from each of four starting statuses.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "service_fixture.hpp"

namespace sevaro::testing {
namespace {

const std::string kCreatePath = "/api/v1/desktop/reservations";

// Appends the step after a slash only when one is given, so reservationPath(7, "cancel") gives
// /api/v1/desktop/reservations/7/cancel and reservationPath(7) ends at the id.
std::string reservationPath(std::int64_t id, const std::string& step = "") {
  return "/api/v1/desktop/reservations/" + std::to_string(id) + (step.empty() ? "" : "/" + step);
}

class ReservationTest : public DeskTest {
 public:
  // Reads the riverside board for the date dayKey gives for the day offset from today, so 0 is
  // today and 1 tomorrow.
  json daily(int day = 0) {
    return api
        ->get("/api/v1/desktop/reservations/daily?restaurantId=" + std::to_string(riverside) +
              "&date=" + dayKey(day))
        .data()["list"];
  }
  // Reads the messages the service queued, through the /__test/sms route and a separate client
  // from client().
  json outbox() { return client().get("/__test/sms").body["list"]; }
  // Creates a lunch reservation today on the named riverside table; its id.
  std::int64_t book(const std::string& table) {
    // A failed booking throws instead of asserting, so it also stops callers that are not the test
    // body; with one table, the first id is the only one.
    const Reply reply = api->post(kCreatePath, reservationBody(tableId(riverside, table)));
    if (reply.code() != 0) throw std::runtime_error("booking failed: " + reply.text);
    return reply.data()["ids"][0].get<std::int64_t>();
  }
  // Searches today's board only, so a booking on another day or restaurant yields null just like
  // an unknown id.
  json record(std::int64_t id) {
    for (const auto& item : daily()) {
      if (item["id"] == id) return item;
    }
    return nullptr;
  }
};

// Compares every member the board shows for a fresh booking with the values reservationBody sends;
// status 1 is the booked state, as the transition cases use it.
TEST_F(ReservationTest, BookingOneTableShowsOnTheBoard) {
  const json body = reservationBody(tableId(riverside, "A08"));
  const Reply reply = api->post(kCreatePath, body);
  ASSERT_EQ(reply.code(), 0) << reply.text;
  ASSERT_EQ(reply.data()["ids"].size(), 1u);

  const json shown = tableInSnapshot(riverside, dayKey(0), lunch, "A08")["reservations"];
  EXPECT_EQ(shown["id"], reply.data()["ids"][0]);
  EXPECT_EQ(shown["status"], 1);
  EXPECT_EQ(shown["customerName"], "测试客人");
  EXPECT_EQ(shown["customerPhone"], "13912345678");
  EXPECT_EQ(shown["reservationTime"], "12:15");
  EXPECT_EQ(shown["partySize"], 4);
  EXPECT_EQ(shown["notes"], "靠窗");
  EXPECT_EQ(shown["createdBy"]["realName"], "林晓");
  // The outbox is read after the create, so any notice it had queued would show here.
  EXPECT_TRUE(outbox().empty()) << "no SMS without sendSms";
}

TEST_F(ReservationTest, BookingSeveralTablesMakesOneRowEachInOneGroup) {
  // Ids may come as numbers or numeric strings; a repeated id counts once.
  const auto a09 = tableId(riverside, "A09");
  const auto a10 = tableId(riverside, "A10");
  // Three entries name two tables, since A09 appears once as a string and once as a number; so
  // exactly two ids must come back.
  json body = reservationBody(json::array({std::to_string(a09), a10, a09}));
  // Restaurant and meal period are also sent as numeric strings, to show those are accepted too.
  body["restaurantId"] = std::to_string(riverside);
  body["mealPeriodId"] = std::to_string(lunch);
  const Reply reply = api->post(kCreatePath, body);
  ASSERT_EQ(reply.code(), 0) << reply.text;
  ASSERT_EQ(reply.data()["ids"].size(), 2u);
  // The test expects the ids in the order the tables were first listed, A09 then A10.
  const json first = record(reply.data()["ids"][0]);
  const json second = record(reply.data()["ids"][1]);
  EXPECT_EQ(first["diningTable"]["name"], "A09");
  EXPECT_EQ(second["diningTable"]["name"], "A10");
  // One group id ties together the rows of one request and is also returned at the top level of
  // data.
  EXPECT_EQ(first["bookingGroupId"], second["bookingGroupId"]);
  EXPECT_EQ(first["bookingGroupId"], reply.data()["bookingGroupId"]);
}

// A01 is already taken for today's lunch, so a request for the free A11 together with A01 must
// fail as a whole.
TEST_F(ReservationTest, TakenTableIsRefusedWith409AndNothingIsBooked) {
  const std::size_t before = daily().size();
  const Reply reply = api->post(
      kCreatePath,
      reservationBody(json::array({tableId(riverside, "A11"), tableId(riverside, "A01")})));
  EXPECT_EQ(reply.status, 409) << reply.text;
  EXPECT_EQ(reply.code(), 409);
  EXPECT_NE(reply.body["message"].get<std::string>().find("A01"), std::string::npos) << reply.text;
  // tableIds names only the taken table, not A11.
  EXPECT_EQ(reply.data()["tableIds"], json::array({tableId(riverside, "A01")}));
  EXPECT_EQ(daily().size(), before);
  // A11 staying empty on the board shows that the free table was not written on its own.
  EXPECT_TRUE(tableInSnapshot(riverside, dayKey(0), lunch, "A11")["reservations"].is_null());
}

TEST_F(ReservationTest, TableTakenBetweenCheckAndWriteGets409AndNothingIsBooked) {
  // The trigger plays a writer outside the service that books the table
  // after the service found it free and before the service's own row goes in.
  sqlite3* database = nullptr;
  // Opens the service's database file in the fixture directory to install the trigger directly;
  // the busy timeout lets this wait while the running service holds a lock.
  ASSERT_EQ(sqlite3_open((dir() / "service.db").c_str(), &database), SQLITE_OK);
  sqlite3_busy_timeout(database, 5000);
  // The trigger fires only for the customer name used below, so other inserts pass untouched. It
  // first inserts a row for the same table, date and period under another name, so the table is
  // taken by the time the service's own row goes in.
  EXPECT_EQ(sqlite3_exec(database, R"sql(
    CREATE TRIGGER another_writer BEFORE INSERT ON reservations
    WHEN NEW.customer_name = '抢先的客人'
    BEGIN
      INSERT INTO reservations (booking_group_id, restaurant_id, table_id, meal_period_id,
        reservation_date, reservation_time, customer_name, customer_phone, party_size, status,
        created_at, updated_at)
      VALUES (NEW.booking_group_id, NEW.restaurant_id, NEW.table_id, NEW.meal_period_id,
        NEW.reservation_date, NEW.reservation_time, '另一位客人', NEW.customer_phone,
        NEW.party_size, 1, NEW.created_at, NEW.updated_at);
    END)sql",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(database);

  const std::size_t before = daily().size();
  json body = reservationBody(tableId(riverside, "A08"));
  body["customerName"] = "抢先的客人";
  const Reply reply = api->post(kCreatePath, body);
  // A 409 shows that the conflict is caught at write time and not only by the earlier check. The
  // unchanged list size means the trigger's own row was undone together with the refused insert.
  EXPECT_EQ(reply.status, 409) << reply.text;
  EXPECT_EQ(reply.code(), 409);
  EXPECT_NE(reply.body["message"].get<std::string>().find("A08"), std::string::npos) << reply.text;
  EXPECT_EQ(daily().size(), before);
}

TEST_F(ReservationTest, SameTableIsFreeInAnotherMealPeriodOrDate) {
  // A01 is booked for lunch and dinner today and for lunch tomorrow; tomorrow's dinner is free.
  json body = reservationBody(tableId(riverside, "A01"));
  body["mealPeriodId"] = dinner;
  body["reservationDate"] = dayKey(1);
  // The first post takes tomorrow's dinner, so the identical second post meets the table it has
  // just booked.
  EXPECT_EQ(api->post(kCreatePath, body).code(), 0);
  EXPECT_EQ(api->post(kCreatePath, body).status, 409);
}

// Books, cancels and rebooks, then checks in, completes and books again: a cancelled row and a
// completed row both free the table for a new booking.
TEST_F(ReservationTest, CancelledOrCompletedReservationReleasesItsTable) {
  const auto a12 = tableId(riverside, "A12");
  const std::int64_t first = book("A12");
  // The table is refused while the first booking is still active.
  EXPECT_EQ(api->post(kCreatePath, reservationBody(a12)).status, 409);
  ASSERT_EQ(api->send("PUT", reservationPath(first, "cancel"), "").code(), 0);
  const Reply second = api->post(kCreatePath, reservationBody(a12));
  ASSERT_EQ(second.code(), 0) << second.text;
  const auto secondId = second.data()["ids"][0].get<std::int64_t>();

  ASSERT_EQ(api->send("PUT", reservationPath(secondId, "check-in"), "").code(), 0);
  ASSERT_EQ(api->send("PUT", reservationPath(secondId, "complete"), "").code(), 0);
  // After completion, the board still shows the completed reservation until a newer booking
  // replaces it.
  EXPECT_EQ(tableInSnapshot(riverside, dayKey(0), lunch, "A12")["reservations"]["id"], secondId);
  const Reply third = api->post(kCreatePath, reservationBody(a12));
  ASSERT_EQ(third.code(), 0) << third.text;
  // The new booking shows instead of the completed one.
  EXPECT_EQ(tableInSnapshot(riverside, dayKey(0), lunch, "A12")["reservations"]["id"],
            third.data()["ids"][0]);
}

// One refused create. edit alters the valid body and may use the fixture for ids of other
// restaurants; httpStatus and code are the expected HTTP status and the code member of the reply.
struct CreateRefusal {
  const char* name;
  std::function<void(json& body, DeskTest& desk)> edit;
  int httpStatus;
  int code;
};

class CreateRefusalTest : public ReservationTest,
                          public ::testing::WithParamInterface<CreateRefusal> {};

// sendSms is switched on, so the empty outbox also shows that no notice went out for a refused
// booking; every refusal must carry a non-empty message.
TEST_P(CreateRefusalTest, IsRefusedAndWritesNothing) {
  json body = reservationBody(tableId(riverside, "A13"));
  body["sendSms"] = true;
  GetParam().edit(body, *this);
  const std::size_t before = daily().size();
  const Reply reply = api->post(kCreatePath, body);
  EXPECT_EQ(reply.status, GetParam().httpStatus) << reply.text;
  EXPECT_EQ(reply.code(), GetParam().code) << reply.text;
  EXPECT_FALSE(reply.body.value("message", "").empty());
  EXPECT_EQ(daily().size(), before);
  EXPECT_TRUE(outbox().empty());
}

// Content errors come as HTTP 200 with code 2001, foreign or unknown ids as 403, and missing or
// wrongly typed members as 400. A table or meal period of another restaurant the user works for is
// a content error, while one of a restaurant outside the user's reach is a 403. dayKey(-2) and
// dayKey(731) fall just outside the window from yesterday to 730 days ahead, which is accepted in
// the date test below; 2025-02-29 is not a real day.
INSTANTIATE_TEST_SUITE_P(
    Create, CreateRefusalTest,
    ::testing::Values(
        CreateRefusal{"PhoneTooShort",
                      [](json& b, DeskTest&) { b["customerPhone"] = "1391234567"; }, 200, 2001},
        CreateRefusal{"PhoneNotMobile",
                      [](json& b, DeskTest&) { b["customerPhone"] = "23912345678"; }, 200, 2001},
        CreateRefusal{"PhoneWithLetters",
                      [](json& b, DeskTest&) { b["customerPhone"] = "1391234567a"; }, 200, 2001},
        CreateRefusal{"NameBlank", [](json& b, DeskTest&) { b["customerName"] = "  "; }, 200, 2001},
        CreateRefusal{"NameIdeographicSpace",
                      [](json& b, DeskTest&) { b["customerName"] = "\u3000\u3000"; }, 200, 2001},
        CreateRefusal{"NameZeroWidthSpace",
                      [](json& b, DeskTest&) { b["customerName"] = "\u200B"; }, 200, 2001},
        CreateRefusal{"NameNul",
                      [](json& b, DeskTest&) { b["customerName"] = std::string(1, '\0'); }, 200,
                      2001},
        CreateRefusal{
            "NameWithNulInside",
            [](json& b, DeskTest&) { b["customerName"] = std::string("张") + '\0' + "三"; }, 200,
            2001},
        CreateRefusal{"NameWithEscape",
                      [](json& b, DeskTest&) { b["customerName"] = "张\x1b[31m三"; }, 200, 2001},
        CreateRefusal{"NotesWithBell", [](json& b, DeskTest&) { b["notes"] = "靠窗\a"; }, 200,
                      2001},
        CreateRefusal{"PartySizeZero", [](json& b, DeskTest&) { b["partySize"] = 0; }, 200, 2001},
        CreateRefusal{"PartySizeFiftyOne", [](json& b, DeskTest&) { b["partySize"] = 51; }, 200,
                      2001},
        CreateRefusal{"DateNotADay",
                      [](json& b, DeskTest&) { b["reservationDate"] = "2025-02-29"; }, 200, 2001},
        CreateRefusal{"DateOtherForm",
                      [](json& b, DeskTest&) { b["reservationDate"] = "2025/03/08"; }, 200, 2001},
        CreateRefusal{"DateYearZero",
                      [](json& b, DeskTest&) { b["reservationDate"] = "0000-01-01"; }, 200, 2001},
        CreateRefusal{"DateFarAhead",
                      [](json& b, DeskTest&) { b["reservationDate"] = "9999-12-31"; }, 200, 2001},
        CreateRefusal{"DateDayBeforeYesterday",
                      [](json& b, DeskTest&) { b["reservationDate"] = dayKey(-2); }, 200, 2001},
        CreateRefusal{"DatePastTwoYears",
                      [](json& b, DeskTest&) { b["reservationDate"] = dayKey(731); }, 200, 2001},
        CreateRefusal{"TimePastMidnight",
                      [](json& b, DeskTest&) { b["reservationTime"] = "24:00"; }, 200, 2001},
        CreateRefusal{"TimeWithoutPadding",
                      [](json& b, DeskTest&) { b["reservationTime"] = "9:30"; }, 200, 2001},
        CreateRefusal{"NotesTooLong",
                      [](json& b, DeskTest&) { b["notes"] = std::string(201, 'n'); }, 200, 2001},
        CreateRefusal{"MealPeriodOfAnotherRestaurant",
                      [](json& b, DeskTest& d) { b["mealPeriodId"] = d.lakesideAllDay; }, 200,
                      2001},
        CreateRefusal{"TableOfAnotherOwnRestaurant",
                      [](json& b, DeskTest& d) { b["tableId"] = d.tableId(d.lakeside, "H01"); },
                      200, 2001},
        CreateRefusal{"TableOfAForeignRestaurant",
                      [](json& b, DeskTest& d) { b["tableId"] = d.tableId(d.teahouse, "S02"); },
                      403, 403},
        CreateRefusal{"UnknownTable", [](json& b, DeskTest&) { b["tableId"] = 999999; }, 403, 403},
        CreateRefusal{"ForeignRestaurant",
                      [](json& b, DeskTest& d) { b["restaurantId"] = d.teahouse; }, 403, 403},
        CreateRefusal{"PhoneMissing", [](json& b, DeskTest&) { b.erase("customerPhone"); }, 400,
                      400},
        CreateRefusal{"TableMissing", [](json& b, DeskTest&) { b.erase("tableId"); }, 400, 400},
        CreateRefusal{"TableListEmpty", [](json& b, DeskTest&) { b["tableId"] = json::array(); },
                      400, 400},
        CreateRefusal{"TableByName", [](json& b, DeskTest&) { b["tableId"] = "A13"; }, 400, 400},
        CreateRefusal{"TableIdNegative", [](json& b, DeskTest&) { b["tableId"] = -3; }, 400, 400},
        CreateRefusal{"PartySizeFraction", [](json& b, DeskTest&) { b["partySize"] = 2.5; }, 400,
                      400},
        CreateRefusal{"PartySizeText", [](json& b, DeskTest&) { b["partySize"] = "4"; }, 400, 400},
        CreateRefusal{"SendSmsText", [](json& b, DeskTest&) { b["sendSms"] = "yes"; }, 400, 400},
        CreateRefusal{"NotesNumber", [](json& b, DeskTest&) { b["notes"] = 7; }, 400, 400},
        CreateRefusal{"BodyArray", [](json& b, DeskTest&) { b = json::array(); }, 400, 400}),
    [](const auto& info) { return std::string(info.param.name); });

// Blanks at either end are cut, including ideographic, no-break and zero-width spaces, byte order
// marks and tabs, but the newline inside the notes stays.
TEST_F(ReservationTest, TextsAreTrimmedOfUnicodeBlanksAndRemarksKeepTheirLines) {
  json body = reservationBody(tableId(riverside, "A08"));
  body["customerName"] = "\u3000\u200B 张三\u00A0\uFEFF\t";
  body["notes"] = "\u3000第一行\n第二行\u200B";
  const Reply reply = api->post(kCreatePath, body);
  ASSERT_EQ(reply.code(), 0) << reply.text;
  const json stored = record(reply.data()["ids"][0]);
  EXPECT_EQ(stored["customerName"], "张三");
  EXPECT_EQ(stored["notes"], "第一行\n第二行");
}

// Every entry of kInvisibleNames is refused with 2001. Direction overrides and isolates such as
// U+202E and U+2066 are removed from inside a name that has visible characters.
TEST_F(ReservationTest, NameNeedsAVisibleCharacterAndLosesDirectionControls) {
  for (const char* name : kInvisibleNames) {
    SCOPED_TRACE(name);
    json body = reservationBody(tableId(riverside, "A08"));
    body["customerName"] = name;
    EXPECT_EQ(api->post(kCreatePath, body).code(), 2001);
  }
  json body = reservationBody(tableId(riverside, "A08"));
  body["customerName"] = "\u202e张\u2066三\u2069";
  const Reply reply = api->post(kCreatePath, body);
  ASSERT_EQ(reply.code(), 0) << reply.text;
  EXPECT_EQ(record(reply.data()["ids"][0])["customerName"], "张三");
}

// These are the edges of the accepted window, yesterday and 730 days ahead; the refusal cases each
// try one day beyond.
TEST_F(ReservationTest, DatesFromYesterdayToTwoYearsAheadAreBooked) {
  for (const int day : {-1, 730}) {
    SCOPED_TRACE(day);
    // A08 can serve both bookings because their dates differ.
    json body = reservationBody(tableId(riverside, "A08"));
    body["reservationDate"] = dayKey(day);
    const Reply reply = api->post(kCreatePath, body);
    EXPECT_EQ(reply.code(), 0) << reply.text;
  }
}

// Empty text, a cut-off object, a trailing comma and a JSON null each get 400, both as HTTP status
// and as code.
TEST_F(ReservationTest, MalformedBodyGets400) {
  for (const char* body : {"", "{", "{\"restaurantId\": 1,}", "null"}) {
    SCOPED_TRACE(body);
    const Reply reply = api->send("POST", kCreatePath, body);
    EXPECT_EQ(reply.status, 400) << reply.text;
    EXPECT_EQ(reply.code(), 400);
  }
}

// One booking for two tables gives one notice. It names both tables joined by the ideographic
// comma, along with the restaurant, guest, date, meal period and time.
TEST_F(ReservationTest, SmsNoticeGoesToTheOutbox) {
  json body = reservationBody(json::array({tableId(riverside, "A14"), tableId(riverside, "A15")}));
  body["sendSms"] = true;
  ASSERT_EQ(api->post(kCreatePath, body).code(), 0);
  const json messages = outbox();
  ASSERT_EQ(messages.size(), 1u) << "one notice per booking, not per table";
  EXPECT_EQ(messages[0]["phone"], "13912345678");
  const std::string text = messages[0]["message"];
  for (const std::string& part :
       {std::string(kRiverside), std::string("测试客人"), dayKey(0), std::string("午餐"),
        std::string("12:15"), std::string("A14、A15")}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " missing in " << text;
  }
  EXPECT_FALSE(messages[0]["createdAt"].get<std::string>().empty());
}

// The first update sends only a name padded with blanks, plus sendSms false, and every other
// member must keep its value. The second changes four members with sendSms true, so exactly one
// change notice goes to the new phone.
TEST_F(ReservationTest, UpdateChangesOnlyTheMembersSent) {
  const std::int64_t id = book("A16");
  const json before = record(id);

  Reply reply = api->put(reservationPath(id), {{"customerName", " 新客人 "}, {"sendSms", false}});
  ASSERT_EQ(reply.code(), 0) << reply.text;
  EXPECT_EQ(reply.data()["customerName"], "新客人");
  for (const char* member : {"customerPhone", "reservationTime", "partySize", "notes", "status"}) {
    EXPECT_EQ(reply.data()[member], before[member]) << member;
  }

  reply = api->put(reservationPath(id), {{"partySize", 6},
                                         {"reservationTime", "13:05"},
                                         {"customerPhone", "13700000000"},
                                         {"notes", ""},
                                         {"sendSms", true}});
  ASSERT_EQ(reply.code(), 0) << reply.text;
  const json after = record(id);
  EXPECT_EQ(after["partySize"], 6);
  EXPECT_EQ(after["reservationTime"], "13:05");
  EXPECT_EQ(after["customerPhone"], "13700000000");
  EXPECT_EQ(after["notes"], "") << "an empty remark clears it";
  EXPECT_EQ(after["customerName"], "新客人");

  const json messages = outbox();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["phone"], "13700000000");
  EXPECT_NE(messages[0]["message"].get<std::string>().find("已变更"), std::string::npos);
}

// Every case must be refused, and afterwards the record must equal its first state. A content
// error together with a type error yields 400, so type errors take precedence. Unknown ids get the
// same 403 as foreign ones.
TEST_F(ReservationTest, UpdateRefusalsChangeNothing) {
  const std::int64_t id = book("A16");
  const std::int64_t cancelled = book("W14");
  ASSERT_EQ(api->send("PUT", reservationPath(cancelled, "cancel"), "").code(), 0);
  // Staff of the teahouse read its board to find a reservation that the main user may not touch.
  ApiClient teahouseStaff = signedIn(kOneRestaurantPhone);
  const auto foreign =
      teahouseStaff
          .get("/api/v1/desktop/reservations/daily?restaurantId=" + std::to_string(teahouse) +
               "&date=" + dayKey(0))
          .data()["list"][0]["id"]
          .get<std::int64_t>();
  const json before = record(id);

  const struct {
    const char* name;
    std::string path;
    std::string body;
    int httpStatus;
    int code;
  } cases[] = {
      {"party size zero", reservationPath(id), R"({"partySize": 0})", 200, 2001},
      {"bad phone", reservationPath(id), R"({"customerPhone": "123"})", 200, 2001},
      {"bad time", reservationPath(id), R"({"reservationTime": "1300"})", 200, 2001},
      {"blank name", reservationPath(id), R"({"customerName": " "})", 200, 2001},
      {"party size text", reservationPath(id), R"({"partySize": "6"})", 400, 400},
      {"notes number", reservationPath(id), R"({"notes": 5})", 400, 400},
      {"malformed", reservationPath(id), R"({"notes": )", 400, 400},
      {"several problems", reservationPath(id), R"({"partySize": 0, "notes": 5})", 400, 400},
      {"cancelled", reservationPath(cancelled), R"({"notes": "x"})", 409, 409},
      {"foreign", reservationPath(foreign), R"({"notes": "x"})", 403, 403},
      {"unknown", reservationPath(999999), R"({"notes": "x"})", 403, 403},
      {"id not a number", "/api/v1/desktop/reservations/abc", R"({"notes": "x"})", 400, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Reply reply = api->send("PUT", c.path, c.body);
    EXPECT_EQ(reply.status, c.httpStatus) << reply.text;
    EXPECT_EQ(reply.code(), c.code) << reply.text;
  }
  EXPECT_EQ(record(id), before);
}

enum class Action { Cancel, CheckIn, Complete };

// from and to use the status numbers 1 booked, 2 seated, 3 completed and 4 cancelled, matching the
// case names and the steps the setup switch takes.
struct Transition {
  const char* name;
  int from;  // status the reservation is brought to first
  Action action;
  int to;  // 0: refused with 409
};

class TransitionTest : public ReservationTest, public ::testing::WithParamInterface<Transition> {};

TEST_P(TransitionTest, OnlySensibleStepsAreAccepted) {
  const std::int64_t id = book("A16");
  const auto step = [&](const char* name) {
    return api->send("PUT", reservationPath(id, name), "");
  };
  // Reaches the starting status through the service's own steps: check-in for 2, check-in then
  // complete for 3, and cancel for 4.
  switch (GetParam().from) {
    case 2:
      ASSERT_EQ(step("check-in").code(), 0);
      break;
    case 3:
      ASSERT_EQ(step("check-in").code(), 0);
      ASSERT_EQ(step("complete").code(), 0);
      break;
    case 4:
      ASSERT_EQ(step("cancel").code(), 0);
      break;
    default:  // 1: booked as it is
      break;
  }
  const char* name = GetParam().action == Action::Cancel    ? "cancel"
                     : GetParam().action == Action::CheckIn ? "check-in"
                                                            : "complete";
  const Reply reply = step(name);
  if (GetParam().to == 0) {
    EXPECT_EQ(reply.status, 409) << reply.text;
    EXPECT_EQ(reply.code(), 409);
    EXPECT_NE(reply.body["message"].get<std::string>().find("不能"), std::string::npos)
        << reply.text;
    return;
  }
  ASSERT_EQ(reply.code(), 0) << reply.text;
  EXPECT_EQ(reply.data()["status"], GetParam().to);
}

// Only booked to cancelled or seated, and seated to cancelled or completed, are accepted.
// Completed and cancelled reservations accept no step, and no step can be repeated.
INSTANTIATE_TEST_SUITE_P(Steps, TransitionTest,
                         ::testing::Values(Transition{"BookedCancel", 1, Action::Cancel, 4},
                                           Transition{"BookedCheckIn", 1, Action::CheckIn, 2},
                                           Transition{"BookedComplete", 1, Action::Complete, 0},
                                           Transition{"SeatedCancel", 2, Action::Cancel, 4},
                                           Transition{"SeatedCheckIn", 2, Action::CheckIn, 0},
                                           Transition{"SeatedComplete", 2, Action::Complete, 3},
                                           Transition{"CompletedCancel", 3, Action::Cancel, 0},
                                           Transition{"CompletedCheckIn", 3, Action::CheckIn, 0},
                                           Transition{"CompletedComplete", 3, Action::Complete, 0},
                                           Transition{"CancelledCancel", 4, Action::Cancel, 0},
                                           Transition{"CancelledCheckIn", 4, Action::CheckIn, 0},
                                           Transition{"CancelledComplete", 4, Action::Complete, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// For each step, a foreign id and an unknown id get 403 and a non-numeric id gets 400. The
// teahouse staff then read the foreign reservation again to show that none of the steps changed
// its status.
TEST_F(ReservationTest, StepsOnForeignUnknownOrMalformedIdsAreRefused) {
  ApiClient teahouseStaff = signedIn(kOneRestaurantPhone);
  const auto foreign =
      teahouseStaff
          .get("/api/v1/desktop/reservations/daily?restaurantId=" + std::to_string(teahouse) +
               "&date=" + dayKey(0))
          .data()["list"][0];
  for (const char* stepName : {"cancel", "check-in", "complete"}) {
    SCOPED_TRACE(stepName);
    EXPECT_EQ(
        api->send("PUT", reservationPath(foreign["id"].get<std::int64_t>(), stepName), "").status,
        403);
    EXPECT_EQ(api->send("PUT", reservationPath(999999, stepName), "").status, 403);
    EXPECT_EQ(
        api->send("PUT", std::string("/api/v1/desktop/reservations/x1/") + stepName, "").status,
        400);
  }
  // The foreign reservation kept its state.
  const json again =
      teahouseStaff
          .get("/api/v1/desktop/reservations/daily?restaurantId=" + std::to_string(teahouse) +
               "&date=" + dayKey(0))
          .data()["list"][0];
  EXPECT_EQ(again["status"], foreign["status"]);
}

}  // namespace
}  // namespace sevaro::testing
