#include "engine/error.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <typeinfo>

namespace engine {

std::string demangle(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(mangled);
}

std::string captureStackTrace(int skipFrames) {
  constexpr int kMaxFrames = 48;
  void* frames[kMaxFrames];
  int count = backtrace(frames, kMaxFrames);
  std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
  std::ostringstream out;
  for (int i = skipFrames; i < count; ++i) {
    std::string line = symbols ? symbols.get()[i] : "?";
    // "module(mangled+0x1f) [0x...]": demangle the symbol part when there is one.
    auto open = line.find('(');
    auto plus = line.find('+', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
      line = line.substr(0, open + 1) + demangle(line.substr(open + 1, plus - open - 1).c_str()) + line.substr(plus);
    }
    out << "#" << (i - skipFrames) << "  " << line;
    if (i + 1 < count) out << '\n';
  }
  return out.str();
}

Error::Error(const std::string& message) : std::runtime_error(message), stackTrace_(captureStackTrace(2)) {}

ErrorDescription describe(const std::exception_ptr& error) {
  if (!error) return {"null", "", ""};
  try {
    std::rethrow_exception(error);
  } catch (const Error& e) {
    return {demangle(typeid(e).name()), e.what(), e.stackTrace()};
  } catch (const std::exception& e) {
    return {demangle(typeid(e).name()), e.what(), ""};
  } catch (...) {
    auto* type = abi::__cxa_current_exception_type();
    return {type ? demangle(type->name()) : "unknown", "unknown error", ""};
  }
}

}  // namespace engine
