/*
 * Keeps one process-wide map from type to entry, filled by registerEntry and read by lookup, which
 * runs a stored factory on the first request and keeps its result for later ones.
 */
#include "service/service_registry.h"

#include <map>

namespace ornifel_service {
namespace {

struct Entry {
  detail::Factory factory;
  std::shared_ptr<void> instance;
};

std::map<std::type_index, Entry>& registry() {
  static std::map<std::type_index, Entry> entries;
  return entries;
}

}  // namespace

namespace detail {

void registerEntry(std::type_index type, const char* typeName, Factory factory, std::shared_ptr<void> instance) {
  auto [it, inserted] = registry().try_emplace(type, Entry{std::move(factory), std::move(instance)});
  if (!inserted) throw ServiceRegistryError("Type " + engine::demangle(typeName) + " is already registered.");
}

std::shared_ptr<void> lookup(std::type_index type, const char* typeName) {
  auto it = registry().find(type);
  if (it == registry().end()) throw ServiceRegistryError("Type " + engine::demangle(typeName) + " is not registered.");
  Entry& entry = it->second;
  // An instance registered directly has no factory, so both are tested; a factory that returned
  // null runs again next time.
  if (!entry.instance && entry.factory) entry.instance = entry.factory();
  return entry.instance;
}

}  // namespace detail

void resetServicesForTesting() { registry().clear(); }

}  // namespace ornifel_service
