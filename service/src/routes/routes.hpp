// The service's endpoints, grouped by what they serve, each added to a Router.
#pragma once

#include <filesystem>

#include "sign_in/captcha_issuer.hpp"
#include "sign_in/sign_in_limits.hpp"
#include "storage/database.hpp"
#include "storage/seed.hpp"
#include "transport/injections.hpp"
#include "transport/router.hpp"

namespace sevaro::routes {

// What the sign-in calls share; all of it outlives the server.
struct AuthServices {
  db::ConnectionPool& pool;
  captcha::Issuer& captchas;
  sign_in::Guard& limits;
};

// /api/v1/desktop/auth/...: captcha, sign-in, profile, sign-out, name.
void addAuth(Router& router, const AuthServices& services);

// /api/v1/desktop/restaurants/{id}/default
void addRestaurants(Router& router);

// /api/v1/desktop/reservations...: create, edit, status steps, the day list.
void addReservations(Router& router);

// /api/v1/desktop/dining-tables/...: categories, the tables of a day and meal period, statistics.
void addTables(Router& router);

// /__test/...: reset to the seed (and the sign-in limits), fault injection,
// the SMS outbox. `seeder` may be null (no seed: reset leaves an empty database).
void addTestControls(Router& router, seed::Seeder* seeder, Injections& injections,
                     sign_in::Guard& limits);

// /sevaro-updates/<file> from the updates folder.
void addUpdateFiles(Router& router, const std::filesystem::path& folder);

}  // namespace sevaro::routes
