// The one error every request handler returns: an HTTP status, the envelope
// code and a Chinese message fit to show to staff.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>

namespace sevaro {

// Envelope codes of business errors, answered with HTTP 200.
inline constexpr int kCodeCaptchaWrong = 1001;
inline constexpr int kCodeCaptchaExpired = 1002;
inline constexpr int kCodeBadCredentials = 1003;
inline constexpr int kCodeTooManyAttempts = 1004;
inline constexpr int kCodeInvalidValue = 2001;

struct ApiError {
  int httpStatus;
  int code;
  std::string message;
  nlohmann::json data = nullptr;
};

template <typename T>
using Result = std::expected<T, ApiError>;

// Malformed JSON, a missing member or one of the wrong type.
inline ApiError badRequest(std::string message, std::string field = {}) {
  ApiError error{400, 400, std::move(message)};
  if (!field.empty()) error.data = {{"field", std::move(field)}};
  return error;
}

// A well-formed value that breaks a business rule (phone format, party size...).
inline ApiError invalidValue(std::string message, std::string field = {}) {
  ApiError error{200, kCodeInvalidValue, std::move(message)};
  if (!field.empty()) error.data = {{"field", std::move(field)}};
  return error;
}

inline ApiError businessError(int code, std::string message) {
  return ApiError{200, code, std::move(message)};
}

inline ApiError unauthorized() { return ApiError{401, 401, "登录状态已失效，请重新登录"}; }
inline ApiError forbidden() { return ApiError{403, 403, "没有访问权限"}; }
inline ApiError notFound() { return ApiError{404, 404, "接口不存在"}; }
inline ApiError conflict(std::string message) { return ApiError{409, 409, std::move(message)}; }
inline ApiError internalError() { return ApiError{500, 500, "服务器内部错误"}; }
inline ApiError busy() { return ApiError{503, 503, "系统繁忙，请稍后再试"}; }

}  // namespace sevaro
