#pragma once
// The outcome of an application operation that can fail for a reason the user must read: ok, or
// one sentence for the user. File jobs over many files report through tw::FileJobReport instead.
#include <QString>

namespace tw {

class Status {
 public:
  static Status Ok() { return Status(); }
  static Status Error(const QString& message) {
    return Status(message.isEmpty() ? QStringLiteral("Unknown error") : message);
  }

  bool ok() const { return message_.isEmpty(); }
  explicit operator bool() const { return ok(); }
  const QString& message() const { return message_; }

 private:
  Status() = default;
  explicit Status(const QString& message) : message_(message) {}
  QString message_;
};

}  // namespace tw
