/*
 * Makes up to two calls of a caller-supplied start function and forwards the final outcome to one
 * completion handler. An Attempts object is shared by createEnvironmentWithRetry and by each
 * handler it creates, and it counts attempts in made_. A failure reported at once by start, or
 * later through onCompleted, triggers the second attempt while mayRetry holds. A successful
 * environment is queried again for ICoreWebView2Environment before it is passed on.
 */
#include "platform/windows/webview2/environment_creation.h"

#include <memory>
#include <utility>

namespace sevaro::platform::windows::webview2 {

namespace {

constexpr int kMaxAttempts = 2;

class Attempts : public std::enable_shared_from_this<Attempts> {
 public:
  Attempts(StartEnvironment start, ComPtr<EnvironmentCompleted> completed)
      : start_(std::move(start)), completed_(std::move(completed)) {}

  bool mayRetry() const { return made_ < kMaxAttempts; }

  HRESULT attempt() {
    // Counted before starting, so made_ reaches 2 on the second call and mayRetry is false from
    // then on.
    ++made_;
    // The handler keeps the attempts alive until the runtime lets it go.
    auto handler = makeHandler<EnvironmentCompleted>(
        [self = shared_from_this()](HRESULT result, ICoreWebView2Environment* environment) {
          return self->onCompleted(result, environment);
        });
    return start_(handler.get());
  }

 private:
  HRESULT onCompleted(HRESULT result, ICoreWebView2Environment* environment) {
    if (FAILED(result) || !environment) {
      // A success code with a null environment counts as a failure and is reported as E_POINTER.
      if (!FAILED(result)) result = E_POINTER;
      if (mayRetry()) {
        // If the retry starts, its own completion reports the outcome, so this one returns S_OK
        // without calling completed_. If starting fails, that failure is what completed_ hears.
        const HRESULT again = attempt();
        if (SUCCEEDED(again)) return S_OK;
        result = again;
      }
      return completed_->Invoke(result, nullptr);
    }
    // The environment passed on is this queried reference, not the pointer the runtime handed in.
    ComPtr<ICoreWebView2Environment> checked;
    const HRESULT queried = environment->QueryInterface(ICoreWebView2Environment::kIid,
                                                        reinterpret_cast<void**>(checked.put()));
    if (FAILED(queried) || !checked) {
      return completed_->Invoke(FAILED(queried) ? queried : E_NOINTERFACE, nullptr);
    }
    return completed_->Invoke(S_OK, checked.get());
  }

  StartEnvironment start_;
  ComPtr<EnvironmentCompleted> completed_;
  int made_ = 0;
};

}  // namespace

HRESULT createEnvironmentWithRetry(StartEnvironment start, ComPtr<EnvironmentCompleted> completed) {
  const auto attempts = std::make_shared<Attempts>(std::move(start), std::move(completed));
  const HRESULT first = attempts->attempt();
  // A first start that fails at once leaves made_ at 1, so the second attempt's start result is
  // returned instead; completed_ never hears of the first.
  if (SUCCEEDED(first) || !attempts->mayRetry()) return first;
  return attempts->attempt();
}

}  // namespace sevaro::platform::windows::webview2
