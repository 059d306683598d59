// Result<T, E>: a value or an error, returned by value across the core.
#pragma once

#include <utility>
#include <variant>

namespace tb {

template <typename E>
struct Err {
  E error;
};

// Lets Err{x} deduce E from its argument, as callers write it.
template <typename E>
Err(E) -> Err<E>;

// Holds exactly one alternative, chosen by index and not by type, so T and E may be the same type.
// Asking for the side that is not held throws std::bad_variant_access, so test ok() first.
template <typename T, typename E>
class Result {
 public:
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  Result(Err<E> err) : data_(std::in_place_index<1>, std::move(err.error)) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(data_); }
  const T& value() const& { return std::get<0>(data_); }
  T&& value() && { return std::get<0>(std::move(data_)); }
  E& error() & { return std::get<1>(data_); }
  const E& error() const& { return std::get<1>(data_); }
  E&& error() && { return std::get<1>(std::move(data_)); }

 private:
  std::variant<T, E> data_;
};

}  // namespace tb
