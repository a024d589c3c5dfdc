// The root of every error the system throws, and the exceptions of the text and stream layers.
// Exceptions are thrown by value and caught by reference; one that must outlive its handler is
// duplicated with clone(). A cause is cloned once on construction and shared by later clones.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"

namespace base::core {

class Exception : public Object {
public:
    explicit Exception(String const& message, Exception const* cause = nullptr);
    Exception(Exception const& other);
    ~Exception() override;

    virtual Exception* clone() const = 0;
    virtual String getMessage() const { return mMessage; }
    Exception const* getCause() const { return mCause.get(); }

private:
    String mMessage;
    SmartPtr<Exception> mCause;
};

// Declares the copy-based clone() of a concrete exception class.
#define QUENDA_EXCEPTION_CLONE(ClassName) \
    ClassName* clone() const override { return new ClassName(*this); }

class IOException : public Exception {
public:
    explicit IOException(String const& message, Exception const* cause = nullptr) : Exception(message, cause) {}
    QUENDA_EXCEPTION_CLONE(IOException)
};

class EOSException : public IOException {
public:
    EOSException() : IOException(String("End of stream")) {}
    explicit EOSException(String const& message) : IOException(message) {}
    QUENDA_EXCEPTION_CLONE(EOSException)
};

class NumberFormatException : public Exception {
public:
    explicit NumberFormatException(String const& text);
    NumberFormatException(String const& message, String const& text) : Exception(message), mText(text) {}
    QUENDA_EXCEPTION_CLONE(NumberFormatException)
    String getText() const { return mText; }

private:
    String mText;
};

class InvalidUUIDException : public Exception {
public:
    explicit InvalidUUIDException(String const& text);
    QUENDA_EXCEPTION_CLONE(InvalidUUIDException)
    String getUUID() const { return mUUID; }

private:
    String mUUID;
};

class TextEncodingException : public IOException {
public:
    explicit TextEncodingException(String const& message) : IOException(message) {}
    QUENDA_EXCEPTION_CLONE(TextEncodingException)
};

class TextDecodingException : public IOException {
public:
    explicit TextDecodingException(String const& message) : IOException(message) {}
    QUENDA_EXCEPTION_CLONE(TextDecodingException)
};

} // namespace base::core
