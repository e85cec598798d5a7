/*
 * Checks the registry behind registerService, registerServiceInstance and getService: a factory
 * runs lazily and once, entries are told apart by type, and misuse throws ServiceRegistryError.
 * The tests share registry state that outlives a single test, so the fixture clears it after each
 * one. Every test registers what it needs first and then compares object addresses or values.
 */
#include "service/service_registry.h"

#include <gtest/gtest.h>

#include <string>

using namespace ornifel_service;

namespace {
struct Greeter {
  std::string name;
};
struct Counter {
  int value = 0;
};
struct Unregistered {};

class ServiceRegistryTest : public ::testing::Test {
 protected:
  // Without this reset, the Greeter and Counter entries of one test would make the next
  // registration of the same type fail.
  void TearDown() override { resetServicesForTesting(); }
};
}  // namespace

TEST_F(ServiceRegistryTest, AFactoryRunsOnceOnFirstUse) {
  int runs = 0;
  registerService<Greeter>([&] {
    ++runs;
    return std::make_shared<Greeter>(Greeter{"ready"});
  });
  EXPECT_EQ(runs, 0);  // nothing is made before it is asked for
  auto a = getService<Greeter>();
  auto b = getService<Greeter>();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a->name, "ready");
}

TEST_F(ServiceRegistryTest, InstancesAreKeyedByType) {
  auto counter = std::make_shared<Counter>(Counter{7});
  registerServiceInstance(counter);
  registerService<Greeter>([] { return std::make_shared<Greeter>(); });
  EXPECT_EQ(getService<Counter>().get(), counter.get());
  // The two pointer types are unrelated, so they are compared as void*.
  EXPECT_NE(static_cast<void*>(getService<Greeter>().get()), static_cast<void*>(counter.get()));
}

TEST_F(ServiceRegistryTest, SecondRegistrationAndUnknownTypeFailClearly) {
  auto first = std::make_shared<Counter>(Counter{1});
  registerServiceInstance(first);
  try {
    // The value 2 differs from the first entry's 1, so the check below shows which one survived.
    registerServiceInstance(std::make_shared<Counter>(Counter{2}));
    FAIL() << "a second registration must fail";
  } catch (const ServiceRegistryError& e) {
    EXPECT_NE(std::string(e.what()).find("Counter is already registered"), std::string::npos) << e.what();
  }
  EXPECT_THROW(registerService<Counter>([] { return std::make_shared<Counter>(); }), ServiceRegistryError);
  EXPECT_EQ(getService<Counter>()->value, 1);  // the first entry stays
  try {
    getService<Unregistered>();
    FAIL() << "an unknown type must fail";
  } catch (const ServiceRegistryError& e) {
    EXPECT_NE(std::string(e.what()).find("Unregistered is not registered"), std::string::npos) << e.what();
  }
}
