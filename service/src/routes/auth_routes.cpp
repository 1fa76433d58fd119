/*
 * Serves the sign-in endpoints: issuing a captcha, login, the profile, logout and the name change.
 * login does not follow the router's usual flow. Its route has no database, and it opens its own
 * short read and write transactions around a slow password check, after checking the attempt
 * limits and a captcha first. The other signed-in routes use the connection and transaction the
 * router opens, with call.staffId and call.token filled in from the bearer token.
 */
#include <string>

#include "domain/staff.hpp"
#include "domain/validation.hpp"
#include "routes/routes.hpp"
#include "sign_in/password_checker.hpp"
#include "sign_in/sessions.hpp"
#include "transport/api_error.hpp"
#include "transport/json_input.hpp"

namespace sevaro::routes {
namespace {

using nlohmann::json;

// "15 分钟" or, below a minute, "40 秒".
std::string waitText(std::chrono::seconds wait) {
  // Example: 40 s gives "40 秒", while 61 s and 90 s both round up to "2 分钟", so the stated wait is
  // never shorter than the real one.
  if (wait < std::chrono::minutes(1)) return std::to_string(wait.count()) + " 秒";
  return std::to_string(std::chrono::ceil<std::chrono::minutes>(wait).count()) + " 分钟";
}

ApiError tooManyAttempts(const std::string& what, std::chrono::seconds wait) {
  ApiError error = businessError(kCodeTooManyAttempts, what + "，请 " + waitText(wait) + "后再试");
  // The exact wait in seconds goes into data, so a client does not need to parse the message.
  error.data = {{"retryAfterSeconds", wait.count()}};
  return error;
}

std::optional<staff::Credentials> findAccount(db::ConnectionPool& pool, const std::string& phone) {
  auto connection = pool.acquire();
  // The read transaction and the connection are released when this returns, before the password
  // check starts.
  db::Transaction transaction(*connection, db::TransactionMode::Read);
  return staff::findByPhone(*connection, phone);
}

// The password is checked outside any transaction: the check takes long and
// must hold neither a pooled connection nor the write lock meanwhile.
Result<json> login(Call& call, const AuthServices& services) {
  auto body = input::parseObject(call.body);
  if (!body) return std::unexpected(body.error());
  auto phoneText = input::requiredString(*body, "phone");
  if (!phoneText) return std::unexpected(phoneText.error());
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

  // The trimmed phone is the key for both the attempt limits and the account lookup.
  const std::string phone = validation::trimmed(*phoneText);
  const std::string& client = call.request.remoteAddress;
  // The attempt is counted before the captcha is checked, so a locked phone or address is refused
  // without consuming a captcha.
  const sign_in::Attempt attempt = services.limits.beginAttempt(phone, client);
  if (attempt.lockedFor) return std::unexpected(tooManyAttempts("登录失败次数过多", *attempt.lockedFor));
  // The pause from the limiter is handed to the call rather than slept here.
  call.answerDelay = attempt.pause;
  switch (services.captchas.consume(*captchaId, validation::trimmed(*captchaCode))) {
    case captcha::Verdict::Accepted:
      break;
    case captcha::Verdict::Wrong:
      // A captcha failure withdraws the attempt begun above, so captcha mistakes are not left
      // counted as sign-in attempts.
      services.limits.withdrawAttempt(phone, client);
      return std::unexpected(businessError(kCodeCaptchaWrong, "验证码错误，请重新输入"));
    case captcha::Verdict::Expired:
    case captcha::Verdict::Unknown:
      services.limits.withdrawAttempt(phone, client);
      return std::unexpected(businessError(kCodeCaptchaExpired, "验证码已失效，请刷新后重试"));
  }

  const auto account = findAccount(services.pool, phone);
  // An unknown phone still goes through passwordMatches, with no stored hash.
  const auto storedHash = account ? std::optional(account->passwordHash) : std::nullopt;
  if (!sign_in::passwordMatches(storedHash, *password)) {
    return std::unexpected(businessError(kCodeBadCredentials, "手机号或密码错误"));
  }
  // Reported to the limiter only after the password has matched.
  services.limits.succeeded(phone, client);

  // Opens a fresh connection with a write transaction, because creating the session token writes;
  // the profile is read inside the same transaction.
  auto connection = services.pool.acquire();
  db::Transaction transaction(*connection, db::TransactionMode::Write);
  json result = staff::profile(*connection, account->id);
  result["token"] = sessions::create(*connection, account->id);
  transaction.commit();
  return result;
}

Result<json> captchaFor(Call& call, const AuthServices& services) {
  // Limited per remote address. A returned wait refuses the request and reports the retry time.
  if (const auto wait = services.limits.issueCaptcha(call.request.remoteAddress)) {
    return std::unexpected(tooManyAttempts("获取验证码过于频繁", *wait));
  }
  auto issued = services.captchas.issue();
  return json{{"captchaId", issued.id}, {"captchaBase64", issued.imageDataUrl}};
}

Result<json> updateRealName(Call& call) {
  auto body = input::parseObject(call.body);
  if (!body) return std::unexpected(body.error());
  auto name = input::requiredString(*body, "realName");
  if (!name) return std::unexpected(name.error());
  // Bidi controls are removed before trimming, so one placed at either end cannot shield blanks
  // from the trim. Example: LRM, space, "Ann", space becomes "Ann".
  const std::string realName = validation::trimmed(validation::withoutBidiControls(*name));
  if (realName.empty()) return std::unexpected(invalidValue("姓名不能为空", "realName"));
  if (validation::hasControlCharacter(realName, validation::LineBreaks::Refused)) {
    return std::unexpected(invalidValue("姓名不能包含控制字符", "realName"));
  }
  // A name made only of invisible characters such as U+3164 passes the empty and control tests but
  // is refused here.
  if (!validation::hasVisibleCharacter(realName)) {
    return std::unexpected(invalidValue("姓名不能为空", "realName"));
  }
  // Counted in code points after cleaning, so 20 CJK characters pass even though they take 60
  // bytes.
  if (validation::characterCount(realName) > validation::kMaxRealNameChars) {
    return std::unexpected(invalidValue("姓名不能超过 20 个字", "realName"));
  }
  staff::setRealName(*call.database, call.staffId, realName);
  // Reads the row back so the answer shows the name as stored.
  return json{{"user", staff::user(*call.database, call.staffId)}};
}

}  // namespace

void addAuth(Router& router, const AuthServices& services) {
  router.get("/api/v1/desktop/auth/captcha", kWithoutDatabase,
             [services](Call& call) { return captchaFor(call, services); });
  // The route takes no connection because login manages its own transactions.
  router.post("/api/v1/desktop/auth/login", RouteOptions{.database = false, .lane = Lane::SignIn},
              [services](Call& call) { return login(call, services); });
  router.get("/api/v1/desktop/auth/me", kSignedIn, [](Call& call) -> Result<json> {
    return staff::profile(*call.database, call.staffId);
  });
  router.post("/api/v1/desktop/auth/logout", kSignedIn, [](Call& call) -> Result<json> {
    // Revokes only the token this request was signed in with.
    sessions::revoke(*call.database, call.token);
    return nullptr;
  });
  router.put("/api/v1/desktop/auth/me/real-name", kSignedIn, updateRealName);
}

}  // namespace sevaro::routes
