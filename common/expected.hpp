// A value or the error that took its place, carried back as a result: the plug-in throws no
// C++ exception, so a failure travels up the frames as a value of this type.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace tbp {

// The error of an Expected, made explicitly so that a value and an error of one type cannot be
// confused.
template <typename E>
class Unexpected {
 public:
  E error;
};

template <typename E>
Unexpected(E) -> Unexpected<E>;

// [[nodiscard]]: a call that drops its Expected drops the failure with it.
template <typename T, typename E>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  template <typename F, typename = std::enable_if_t<std::is_constructible_v<E, F&&>>>
  Expected(Unexpected<F> error) : state_(std::in_place_index<1>, std::move(error.error)) {}

  bool HasValue() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return HasValue(); }

  // Only when HasValue(), and Error() only when not.
  T& operator*() noexcept { return *std::get_if<0>(&state_); }
  const T& operator*() const noexcept { return *std::get_if<0>(&state_); }
  T* operator->() noexcept { return std::get_if<0>(&state_); }
  E& Error() noexcept { return *std::get_if<1>(&state_); }
  const E& Error() const noexcept { return *std::get_if<1>(&state_); }

 private:
  std::variant<T, E> state_;
};

}  // namespace tbp
