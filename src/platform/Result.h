#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace patchwell {

/// How a call that can fail ended: done, with its value, or failed with the
/// reason. The reason is a phrase in lower case without a closing full stop, to
/// be set into a sentence by the layer that owns a window ("the server refused
/// the login (Access denied: 530)"). Every layer above the file layer reports
/// its failures this one way; the file layer's own results carry the file
/// system's bytes (FileReadResult, FileWriteResult).
template <typename T>
class Result {
public:
    static Result Done(T value) { return Result(std::move(value), {}); }
    static Result Failed(QString reason) { return Result(std::nullopt, std::move(reason)); }

    explicit operator bool() const { return value_.has_value(); }

    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    /// The value, moved out; only after a success.
    T take() { return std::move(*value_); }

    /// Why it failed; empty after a success.
    const QString& reason() const { return reason_; }

private:
    Result(std::optional<T> value, QString reason)
        : value_(std::move(value))
        , reason_(std::move(reason))
    {}

    std::optional<T> value_;
    QString reason_;
};

/// A result without a value: done, or failed with the reason.
template <>
class Result<void> {
public:
    static Result Done() { return Result(true, {}); }
    static Result Failed(QString reason) { return Result(false, std::move(reason)); }

    explicit operator bool() const { return ok_; }
    const QString& reason() const { return reason_; }

private:
    Result(bool ok, QString reason)
        : ok_(ok)
        , reason_(std::move(reason))
    {}

    bool ok_ = false;
    QString reason_;
};

} // namespace patchwell
