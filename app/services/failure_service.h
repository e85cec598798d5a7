#pragma once
// The one failure of a run that the user must learn of: kept here, so that the shell's failure
// view and the slides' error overlay show the same record. The slides page claims failures while
// it shows (its overlay tells them); anywhere else the shell puts its failure view up.

#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/failure.h"

namespace setup_app {

class FailureService {
 public:
  FailureService(bool reconfigure, std::string distroName)
      : reconfigure_(reconfigure), distroName_(std::move(distroName)) {}
  FailureService(const FailureService&) = delete;
  FailureService& operator=(const FailureService&) = delete;

  // Reconfigure mode: the distribution already holds the user's data, which changes the advice.
  bool reconfigure() const { return reconfigure_; }
  const std::string& distroName() const { return distroName_; }

  const std::optional<Failure>& failure() const { return failure_; }
  // The first failure stays (it is what brought the view up); later reports change nothing
  // until clear(). True when this one was taken.
  bool report(Failure failure);
  // Forgets a failure that the run got over (the slides' error, once the server came up anyway).
  void clear() { failure_.reset(); }
  // `listener` runs for each failure taken.
  sigc::connection onFailure(std::function<void(const Failure&)> listener) {
    return reported_.connect(std::move(listener));
  }

  // Held by the page that shows failures itself, while it does.
  class Claim {
   public:
    explicit Claim(std::shared_ptr<int> count) : count_(std::move(count)) { ++*count_; }
    ~Claim() { --*count_; }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

   private:
    std::shared_ptr<int> count_;
  };
  std::unique_ptr<Claim> claim() { return std::make_unique<Claim>(claims_); }
  bool isClaimed() const { return *claims_ > 0; }

 private:
  bool reconfigure_;
  std::string distroName_;
  std::optional<Failure> failure_;
  sigc::signal<void(const Failure&)> reported_;
  std::shared_ptr<int> claims_ = std::make_shared<int>(0);
};

inline bool FailureService::report(Failure failure) {
  if (failure_) return false;
  failure_ = std::move(failure);
  reported_.emit(*failure_);
  return true;
}

}  // namespace setup_app
