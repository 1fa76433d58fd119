// The service's endpoints, grouped by area, each added to a Router.
#pragma once

#include <filesystem>

#include "captcha_store.hpp"
#include "injections.hpp"
#include "router.hpp"
#include "seed.hpp"

namespace sevaro::routes {

// /api/v1/desktop/auth/...: captcha, sign-in, profile, sign-out, name.
void addAuth(Router& router, captcha::Store& captchas);

// /api/v1/desktop/restaurants/..., /reservations..., /dining-tables/...
void addDesk(Router& router);

// /__test/...: reset to the seed, fault injection, the SMS outbox.
// `seeder` may be null (no seed: reset leaves an empty database).
void addTestControls(Router& router, seed::Seeder* seeder, Injections& injections);

// /sevaro-updates/<file> from the updates folder.
void addUpdateFiles(Router& router, const std::filesystem::path& folder);

}  // namespace sevaro::routes
