/*
 * Registers endpoints that let a test run reset state and steer the service. Reset clears every
 * table, reapplies the seed when there is one, then empties the fault injections and sign-in
 * limits. Inject and its delete edit the injections without a database, and sms lists the outbox
 * with enveloped turned off.
 */
#include "domain/sms_outbox.hpp"
#include "routes/routes.hpp"
#include "storage/schema.hpp"
#include "transport/json_input.hpp"

namespace sevaro::routes {

using nlohmann::json;

void addTestControls(Router& router, seed::Seeder* seeder, Injections& injections,
                     sign_in::Guard& limits) {
  router.post("/__test/reset", kPublic, [seeder, &injections, &limits](Call& call) -> Result<json> {
    schema::clearAll(*call.database);
    if (seeder) {
      // A seed failure returns a 500 before the injections and limits are cleared, leaving them as
      // they were.
      if (auto applied = seeder->apply(*call.database); !applied) {
        return std::unexpected(ApiError{500, 500, applied.error()});
      }
    }
    injections.clear();
    limits.clear();
    return nullptr;
  });
  router.post("/__test/inject", kWithoutDatabase, [&injections](Call& call) -> Result<json> {
    auto body = input::parseObject(call.body);
    if (!body) return std::unexpected(body.error());
    auto injection = parseInjection(*body);
    if (!injection) return std::unexpected(injection.error());
    injections.add(std::move(*injection));
    return nullptr;
  });
  router.del("/__test/inject", kWithoutDatabase, [&injections](Call&) -> Result<json> {
    injections.clear();
    return nullptr;
  });
  router.get("/__test/sms", RouteOptions{.enveloped = false}, [](Call& call) -> Result<json> {
    return json{{"list", sms_outbox::list(*call.database)}};
  });
}

}  // namespace sevaro::routes
