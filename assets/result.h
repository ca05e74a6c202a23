// Errors are values: an operation returns its result or one short English
// message meant for the user. Nothing here throws.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>
#include <new>
#include <utility>

namespace morvek_assets {

struct Error {
    std::string message;
    // The operating system's errno behind the failure, 0 when there is none:
    // a caller that must tell failures apart tests this, never the message.
    int os_error = 0;
};

// The Error converts implicitly to whatever Result the caller returns, Result<void> included, with
// os_error left at 0.
[[nodiscard]] inline Error fail(std::string message) { return Error{std::move(message)}; }

namespace detail {
// Ends the process without unwinding, so a caller that can meet a failure must test ok() before
// taking the value.
[[noreturn]] inline void bad_result_access(const std::string& message) {
    std::fprintf(stderr, "morvek: value taken from a failed result: %s\n", message.c_str());
    std::abort();
}
}  // namespace detail

// A tagged union rather than std::variant: the variant's machinery,
// instantiated for every T in every unit, cost the build more than all else.
template <class T>
class [[nodiscard]] Result {
public:
    using value_type = T;

    Result(const T& value) : ok_(true) { ::new (static_cast<void*>(&value_)) T(value); }
    Result(T&& value) : ok_(true) { ::new (static_cast<void*>(&value_)) T(std::move(value)); }
    // Lets a function return anything T can be built from, such as a string literal for a
    // Result<std::string>. The excluded types keep T, Error and Result itself on their own
    // constructors. The test also accepts explicit constructors of T, so an int returned as a
    // Result<std::vector<int>> compiles and becomes a length.
    template <class U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, T> &&
                 !std::is_same_v<std::remove_cvref_t<U>, Error> &&
                 !std::is_same_v<std::remove_cvref_t<U>, Result> && std::is_constructible_v<T, U &&>)
    Result(U&& value) : ok_(true) {
        ::new (static_cast<void*>(&value_)) T(std::forward<U>(value));
    }
    // Not explicit, so that `return fail(...)` works in any function returning a Result.
    Result(Error error) : ok_(false) { ::new (static_cast<void*>(&error_)) Error(std::move(error)); }

    // The constraint makes a Result of a move-only T move-only as well.
    Result(const Result& other)
        requires std::is_copy_constructible_v<T>
        : ok_(other.ok_) {
        if (ok_)
            ::new (static_cast<void*>(&value_)) T(other.value_);
        else
            ::new (static_cast<void*>(&error_)) Error(other.error_);
    }
    // The source keeps its ok_ and holds a moved-from value or error, which its own destructor
    // still destroys. Only T decides the noexcept, because moving an Error cannot throw.
    Result(Result&& other) noexcept(std::is_nothrow_move_constructible_v<T>)
        requires std::is_move_constructible_v<T>
        : ok_(other.ok_) {
        if (ok_)
            ::new (static_cast<void*>(&value_)) T(std::move(other.value_));
        else
            ::new (static_cast<void*>(&error_)) Error(std::move(other.error_));
    }
    Result& operator=(const Result& other)
        requires(std::is_copy_constructible_v<T> && std::is_copy_assignable_v<T>)
    {
        if (this == &other) return *this;
        if (ok_ && other.ok_) {
            value_ = other.value_;
        } else if (!ok_ && !other.ok_) {
            error_ = other.error_;
        } else {
            // The two sides hold different members, so plain assignment would write to an object
            // that does not exist. A success assigned a failure destroys its T, turns ok_ false,
            // then builds the Error in the same storage.
            destroy();
            ok_ = other.ok_;
            if (ok_)
                ::new (static_cast<void*>(&value_)) T(other.value_);
            else
                ::new (static_cast<void*>(&error_)) Error(other.error_);
        }
        return *this;
    }
    Result& operator=(Result&& other) noexcept(std::is_nothrow_move_constructible_v<T> &&
                                               std::is_nothrow_move_assignable_v<T>)
        requires(std::is_move_constructible_v<T> && std::is_move_assignable_v<T>)
    {
        // Keeps T and Error from being moved onto themselves, which may lose their contents.
        if (this == &other) return *this;
        if (ok_ && other.ok_) {
            value_ = std::move(other.value_);
        } else if (!ok_ && !other.ok_) {
            error_ = std::move(other.error_);
        } else {
            destroy();
            ok_ = other.ok_;
            if (ok_)
                ::new (static_cast<void*>(&value_)) T(std::move(other.value_));
            else
                ::new (static_cast<void*>(&error_)) Error(std::move(other.error_));
        }
        return *this;
    }
    ~Result() { destroy(); }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        check();
        return value_;
    }
    const T& value() const& {
        check();
        return value_;
    }
    // Returns a reference into this Result, not a new object, so it must be used or moved from
    // before the Result dies.
    T&& value() && {
        check();
        return std::move(value_);
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // Never aborts, unlike value(). It copies the stored value even from a temporary Result, so it
    // needs a copyable T.
    template <class U>
    T value_or(U&& fallback) const& {
        return ok() ? value_ : static_cast<T>(std::forward<U>(fallback));
    }

    // The message of a failed result; empty for a success.
    const std::string& error() const {
        // A static, so the reference returned for a success stays valid; a failure's reference
        // lives only as long as the Result.
        static const std::string none;
        return ok() ? none : error_.message;
    }
    // The errno of a failure that has one; 0 otherwise.
    int os_error() const { return ok() ? 0 : error_.os_error; }
    // A success yields an empty Error with os_error 0, so test ok() first. Afterwards a failed
    // Result still reads as failed, but its message has been moved out.
    Error take_error() && { return ok() ? Error{} : std::move(error_); }

private:
    void check() const {
        if (!ok_) detail::bad_result_access(error_.message);
    }
    // Leaves ok_ as it was and the storage without a live object, so an assignment must build a
    // new member at once; otherwise the destructor would destroy the old one twice.
    void destroy() {
        if (ok_)
            value_.~T();
        else
            error_.~Error();
    }
    // Exactly one member is alive between calls, and ok_ says which. The union runs no constructor
    // or destructor by itself, hence the placement new and explicit destructor calls above.
    union {
        T value_;
        Error error_;
    };
    bool ok_;
};

// A union cannot hold a void member, so success here is simply a null error_ and there is no
// separate flag.
template <>
class [[nodiscard]] Result<void> {
public:
    using value_type = void;

    // Default construction means success, so `return {};` reports one.
    Result() = default;
    Result(Error error) : error_(std::make_unique<Error>(std::move(error))) {}
    // Copies the Error itself, since a unique_ptr cannot be shared; copying a success allocates
    // nothing.
    Result(const Result& other) : error_(other.error_ ? std::make_unique<Error>(*other.error_) : nullptr) {}
    // Moving takes the pointer, so a failed source reads as a success afterwards, unlike in the
    // general template, where the source stays failed.
    Result(Result&&) noexcept = default;
    Result& operator=(const Result& other) {
        if (this != &other) error_ = other.error_ ? std::make_unique<Error>(*other.error_) : nullptr;
        return *this;
    }
    Result& operator=(Result&&) noexcept = default;

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    // Has nothing to return, but still aborts on a failure, so generic code such as MORVEK_TRY can
    // call it for any T.
    void value() const {
        if (error_) detail::bad_result_access(error_->message);
    }
    const std::string& error() const {
        static const std::string none;
        return error_ ? error_->message : none;
    }
    int os_error() const { return error_ ? error_->os_error : 0; }
    // Moves the message out but keeps the pointer, so this Result still counts as failed.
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
