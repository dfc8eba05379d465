#pragma once
// Sets one of the program's process-wide overrides for the length of a test and restores the
// value it found afterwards, so tests never leak a language or a locale into each other.

#include <optional>

namespace plenwick::testkit {

template <typename T, T (*get)(), void (*set)(const T&)>
class ScopedOverride {
public:
    explicit ScopedOverride(const T& value) : m_previous(get()) { set(value); }
    ~ScopedOverride() { set(m_previous); }
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    T m_previous;
};

} // namespace plenwick::testkit
