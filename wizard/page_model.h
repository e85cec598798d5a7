#pragma once
// The model of a wizard page: a change notifier that the page observes. Held by shared_ptr, so a
// coroutine of the model can keep it alive (take `auto self = shared_from_this();` before the
// first co_await); after dispose() its notifications are dropped, so a server answer that
// arrives once the page has gone changes nothing on screen.

#include <sigc++/sigc++.h>

#include <functional>
#include <memory>

namespace ornifel_wizard {

class PageModel : public std::enable_shared_from_this<PageModel> {
 public:
  PageModel() = default;
  virtual ~PageModel();
  PageModel(const PageModel&) = delete;
  PageModel& operator=(const PageModel&) = delete;

  // `listener` runs after every change until the model is disposed.
  sigc::connection addListener(std::function<void()> listener);

  // Ends the model's life on the page: subclasses cancel their subscriptions first, then call
  // this. Any number of times.
  virtual void dispose();
  bool isDisposed() const { return disposed_; }

  // Where the model's first load stands. The page starts the load; the state stays with the
  // model, so a page that is given a kept model back does not load over what the user entered.
  enum class FirstLoad { notStarted, running, done };
  FirstLoad firstLoad() const { return firstLoad_; }
  void setFirstLoad(FirstLoad state) { firstLoad_ = state; }

  // The page has been left by Back and the navigator keeps the model for the user's return: drop
  // what must not outlive the page on screen (a password). Nothing by default.
  virtual void pageLeft() {}

 protected:
  // Tells the listeners; nothing once disposed.
  void notifyListeners();

 private:
  sigc::signal<void()> changed_;
  bool disposed_ = false;
  FirstLoad firstLoad_ = FirstLoad::notStarted;
};

}  // namespace ornifel_wizard
