#pragma once
// Errors that carry the stack trace of the place where they were made, and helpers
// to describe any exception for the log.

#include <exception>
#include <stdexcept>
#include <string>

namespace engine {

// The calling thread's stack as text, one frame a line (innermost first).
std::string captureStackTrace(int skipFrames = 1);

// An error with a stack trace captured at construction.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message);
  const std::string& stackTrace() const noexcept { return stackTrace_; }

 private:
  std::string stackTrace_;
};

// Raised when something is used in a state that does not allow it (e.g. completing twice).
class StateError : public Error {
 public:
  using Error::Error;
};

// Raised for an invalid argument (e.g. an unknown enumeration name).
class ArgumentError : public Error {
 public:
  using Error::Error;
};

struct ErrorDescription {
  std::string typeName;    // demangled C++ type name of the thrown object
  std::string message;     // what() or a generic text
  std::string stackTrace;  // empty when the error carries none
};

ErrorDescription describe(const std::exception_ptr& error);
std::string demangle(const char* mangled);

}  // namespace engine
