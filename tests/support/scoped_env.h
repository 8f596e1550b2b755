// Sets or unsets an environment variable for the lifetime of the object and puts back what was
// there, a value or none, so that a test run under a developer's own settings leaves them as they
// were.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>

namespace t4::test {

class ScopedEnv {
 public:
  // A null value unsets the variable for the scope.
  ScopedEnv(std::string name, const char* value) : m_name(std::move(name)) {
    if (const char* was = getenv(m_name.c_str())) m_old = was;
    if (value)
      setenv(m_name.c_str(), value, 1);
    else
      unsetenv(m_name.c_str());
  }
  ScopedEnv(std::string name, const std::string& value) : ScopedEnv(std::move(name), value.c_str()) {}
  ~ScopedEnv() {
    if (m_old)
      setenv(m_name.c_str(), m_old->c_str(), 1);
    else
      unsetenv(m_name.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

}  // namespace t4::test
