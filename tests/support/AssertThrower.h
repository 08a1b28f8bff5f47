#pragma once
// While in scope, a failing ORVO_ASSERT throws std::runtime_error with the report instead of ending the
// test program, so a test can observe the programming-error check.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "system/Assert.h"

namespace orvotest {

class ScopedAssertThrower {
public:
  ScopedAssertThrower() : m_previous(rook::SetAssertHandler(&Throw)) {}
  ~ScopedAssertThrower() { rook::SetAssertHandler(m_previous); }
  ScopedAssertThrower(const ScopedAssertThrower&) = delete;
  ScopedAssertThrower& operator=(const ScopedAssertThrower&) = delete;

private:
  [[noreturn]] static void Throw(const char* message) { throw std::runtime_error(message); }
  rook::AssertHandler m_previous;
};

}  // namespace orvotest

// Expects the statement to fail the assertion whose expression is expr.
#define EXPECT_ORVO_ASSERT(statement, expr)                                                            \
  do {                                                                                                 \
    ::orvotest::ScopedAssertThrower thrower_;                                                          \
    try {                                                                                              \
      statement;                                                                                       \
      ADD_FAILURE() << "no assertion from: " #statement;                                               \
    } catch (const std::runtime_error& e) {                                                            \
      EXPECT_NE(std::string::npos, std::string(e.what()).find("Assertion failed: " expr)) << e.what(); \
    }                                                                                                  \
  } while (0)
