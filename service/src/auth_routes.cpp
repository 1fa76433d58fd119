/*
 * Registers the sign-in routes: captcha issue, login, profile, logout and real-name change. login
 * validates the whole body first, then checks the captcha, then checks the phone and password, and
 * only after all three have passed creates a session token. The other handlers act on the staffId,
 * token and database that come with the Call. The captcha route is registered with
 * kWithoutDatabase, since issuing a captcha uses only the captcha store.
 */
#include "api_error.hpp"
#include "crypto.hpp"
#include "json_input.hpp"
#include "routes.hpp"
#include "sessions.hpp"
#include "staff.hpp"
#include "validation.hpp"

namespace sevaro::routes {
namespace {

using nlohmann::json;

Result<json> login(Call& call, captcha::Store& captchas) {
  auto body = input::parseObject(call.body);
  if (!body) return std::unexpected(body.error());
  auto phone = input::requiredString(*body, "phone");
  if (!phone) return std::unexpected(phone.error());
  auto password = input::requiredString(*body, "password");
  if (!password) return std::unexpected(password.error());
  auto captchaId = input::requiredString(*body, "captchaId");
  if (!captchaId) return std::unexpected(captchaId.error());
  auto captchaCode = input::requiredString(*body, "captchaCode");
  if (!captchaCode) return std::unexpected(captchaCode.error());
  // The client describes itself; both members are optional texts.
  for (const char* field : {"systemVersion", "softwareVersion"}) {
    if (auto described = input::optionalString(*body, field); !described) {
      return std::unexpected(described.error());
    }
  }

  // The captcha is settled before the account is looked up, so a wrong or stale captcha ends the
  // call without reaching the staff table. Expired and Unknown share one answer.
  switch (captchas.consume(*captchaId, validation::trimmed(*captchaCode))) {
    case captcha::Verdict::Accepted:
      break;
    case captcha::Verdict::Wrong:
      return std::unexpected(businessError(kCodeCaptchaWrong, "验证码错误，请重新输入"));
    case captcha::Verdict::Expired:
    case captcha::Verdict::Unknown:
      return std::unexpected(businessError(kCodeCaptchaExpired, "验证码已失效，请刷新后重试"));
  }

  db::Connection& database = *call.database;
  const auto account = staff::findByPhone(database, validation::trimmed(*phone));
  // An unknown phone and a wrong password give the same error, so the answer does not show which
  // phones have accounts.
  if (!account || !crypto::verifyPassword(account->passwordHash, *password)) {
    return std::unexpected(businessError(kCodeBadCredentials, "手机号或密码错误"));
  }
  // The token is added to the same object as the profile, so the answer holds the profile's
  // members plus "token".
  json result = staff::profile(database, account->id);
  result["token"] = sessions::create(database, account->id);
  return result;
}

Result<json> updateRealName(Call& call) {
  auto body = input::parseObject(call.body);
  if (!body) return std::unexpected(body.error());
  auto name = input::requiredString(*body, "realName");
  if (!name) return std::unexpected(name.error());
  // The name is trimmed before both checks, so a name of only spaces is refused as empty. The
  // length is counted in characters rather than bytes.
  const std::string realName = validation::trimmed(*name);
  if (realName.empty()) return std::unexpected(invalidValue("姓名不能为空", "realName"));
  if (validation::characterCount(realName) > validation::kMaxRealNameChars) {
    return std::unexpected(invalidValue("姓名不能超过 20 个字", "realName"));
  }
  staff::setRealName(*call.database, call.staffId, realName);
  return json{{"user", staff::user(*call.database, call.staffId)}};
}

}  // namespace

void addAuth(Router& router, captcha::Store& captchas) {
  router.get("/api/v1/desktop/auth/captcha", kWithoutDatabase, [&captchas](Call&) -> Result<json> {
    auto issued = captchas.issue();
    return json{{"captchaId", issued.id}, {"captchaBase64", issued.imageDataUrl}};
  });
  router.post("/api/v1/desktop/auth/login", kPublic,
              [&captchas](Call& call) { return login(call, captchas); });
  router.get("/api/v1/desktop/auth/me", kSignedIn, [](Call& call) -> Result<json> {
    return staff::profile(*call.database, call.staffId);
  });
  router.post("/api/v1/desktop/auth/logout", kSignedIn, [](Call& call) -> Result<json> {
    sessions::revoke(*call.database, call.token);
    // Logout answers with JSON null as its data.
    return nullptr;
  });
  router.put("/api/v1/desktop/auth/me/real-name", kSignedIn, updateRealName);
}

}  // namespace sevaro::routes
