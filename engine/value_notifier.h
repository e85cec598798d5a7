#pragma once
// An observable value: listeners hear every replacement of the value.

#include <sigc++/sigc++.h>

#include <utility>

namespace engine {

template <class T>
class ValueNotifier {
 public:
  explicit ValueNotifier(T value) : value_(std::move(value)) {}

  const T& value() const { return value_; }
  void setValue(T value) {
    value_ = std::move(value);
    changed_.emit();
  }
  sigc::connection listen(sigc::slot<void()> listener) { return changed_.connect(std::move(listener)); }

 private:
  T value_;
  sigc::signal<void()> changed_;
};

}  // namespace engine
