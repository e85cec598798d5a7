#pragma once
// One process-wide table from a type to its single instance, so that pages and their models
// can fetch shared services without passing them around.

#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>

#include "engine/error.h"

namespace ornifel_service {

// A second registration of a type, or a request for a type that was never registered.
class ServiceRegistryError : public engine::StateError {
 public:
  using engine::StateError::StateError;
};

namespace detail {
using Factory = std::function<std::shared_ptr<void>()>;
void registerEntry(std::type_index type, const char* typeName, Factory factory, std::shared_ptr<void> instance);
std::shared_ptr<void> lookup(std::type_index type, const char* typeName);
}  // namespace detail

// The instance is created by `factory` on the first getService<T>() and kept.
template <class T>
void registerService(std::function<std::shared_ptr<T>()> factory) {
  detail::registerEntry(typeid(T), typeid(T).name(), [factory = std::move(factory)] { return std::shared_ptr<void>(factory()); },
                        nullptr);
}

template <class T>
void registerServiceInstance(std::shared_ptr<T> instance) {
  detail::registerEntry(typeid(T), typeid(T).name(), {}, std::shared_ptr<void>(std::move(instance)));
}

template <class T>
std::shared_ptr<T> getService() {
  return std::static_pointer_cast<T>(detail::lookup(typeid(T), typeid(T).name()));
}

// Forgets every entry (tests only: the program never removes one).
void resetServicesForTesting();

}  // namespace ornifel_service
