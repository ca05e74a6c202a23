// Errors are values: an operation returns its result or one short English
// message meant for the user. Nothing here throws.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace morvek_assets {

struct Error {
    std::string message;
    // The operating system's errno behind the failure, 0 when there is none:
    // a caller that must tell failures apart tests this, never the message.
    int os_error = 0;
};

[[nodiscard]] inline Error fail(std::string message) { return Error{std::move(message)}; }

namespace detail {
[[noreturn]] inline void bad_result_access(const std::string& message) {
    std::fprintf(stderr, "morvek: value taken from a failed result: %s\n", message.c_str());
    std::abort();
}
}  // namespace detail

template <class T>
class [[nodiscard]] Result {
public:
    using value_type = T;

    Result(const T& value) : data_(std::in_place_index<0>, value) {}
    Result(T&& value) : data_(std::in_place_index<0>, std::move(value)) {}
    template <class U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, T> &&
                 !std::is_same_v<std::remove_cvref_t<U>, Error> &&
                 !std::is_same_v<std::remove_cvref_t<U>, Result> && std::is_constructible_v<T, U &&>)
    Result(U&& value) : data_(std::in_place_index<0>, std::forward<U>(value)) {}
    Result(Error error) : data_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        check();
        return std::get<0>(data_);
    }
    const T& value() const& {
        check();
        return std::get<0>(data_);
    }
    T&& value() && {
        check();
        return std::get<0>(std::move(data_));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    template <class U>
    T value_or(U&& fallback) const& {
        return ok() ? std::get<0>(data_) : static_cast<T>(std::forward<U>(fallback));
    }

    // The message of a failed result; empty for a success.
    const std::string& error() const {
        static const std::string none;
        return ok() ? none : std::get<1>(data_).message;
    }
    // The errno of a failure that has one; 0 otherwise.
    int os_error() const { return ok() ? 0 : std::get<1>(data_).os_error; }
    Error take_error() && { return ok() ? Error{} : std::get<1>(std::move(data_)); }

private:
    void check() const {
        if (!ok()) detail::bad_result_access(std::get<1>(data_).message);
    }
    std::variant<T, Error> data_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    using value_type = void;

    Result() = default;
    Result(Error error) : error_(std::make_unique<Error>(std::move(error))) {}
    Result(const Result& other) : error_(other.error_ ? std::make_unique<Error>(*other.error_) : nullptr) {}
    Result(Result&&) noexcept = default;
    Result& operator=(const Result& other) {
        if (this != &other) error_ = other.error_ ? std::make_unique<Error>(*other.error_) : nullptr;
        return *this;
    }
    Result& operator=(Result&&) noexcept = default;

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    void value() const {
        if (error_) detail::bad_result_access(error_->message);
    }
    const std::string& error() const {
        static const std::string none;
        return error_ ? error_->message : none;
    }
    int os_error() const { return error_ ? error_->os_error : 0; }
    Error take_error() && { return error_ ? std::move(*error_) : Error{}; }

private:
    // Held apart, so that a success, which nearly every call returns, is
    // one pointer to make, test and drop.
    std::unique_ptr<Error> error_;
};

using Status = Result<void>;

}  // namespace morvek_assets

// Evaluates a Result; on failure returns its error from the enclosing function,
// otherwise yields the value (void for Result<void>).
#define MORVEK_TRY(...)                                                                     \
    ({                                                                                      \
        auto&& morvek_try_result_ = (__VA_ARGS__);                                          \
        if (!morvek_try_result_.ok())                                                       \
            return std::move(morvek_try_result_).take_error();                             \
        std::move(morvek_try_result_).value();                                              \
    })

// Like MORVEK_TRY, but puts "{prefix}{message}" in front of the error.
#define MORVEK_TRY_CONTEXT(prefix, ...)                                                     \
    ({                                                                                      \
        auto&& morvek_try_result_ = (__VA_ARGS__);                                          \
        if (!morvek_try_result_.ok())                                                       \
            return ::morvek_assets::Error{std::string(prefix) + morvek_try_result_.error(), \
                                          morvek_try_result_.os_error()};                  \
        std::move(morvek_try_result_).value();                                              \
    })
