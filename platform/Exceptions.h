/*
 * The types share CException as their base, so one handler can catch any of them by reference and
 * ask for its class name and text. CException is itself a std::exception, so a catch for
 * std::exception placed ahead of one for CException would take them first. The archive and file
 * types hold a cause and a file name by value; the memory and invalid-argument types add no data.
 */
#pragma once
// The class library's exception family: archive, file, memory and invalid-argument exceptions. Each carries a
// cause and can describe itself; callers turn them into text with GetMFCExceptionString.
#include <QString>
#include <exception>

class CException : public std::exception
{
public:
    ~CException() override = default;
    // The class name as the class library reports it, e.g. "CArchiveException".
    virtual const char* ClassName() const = 0;
    // The error text; false when the exception has none.
    virtual bool GetErrorMessage(QString& text) const = 0;
    const char* what() const noexcept override;

private:
    mutable QByteArray m_what;
};

class CArchiveException : public CException
{
public:
    // The numbers belong to this class alone: endOfFile is 3 here but 14 in CFileException, so a
    // cause cannot be carried over by its value.
    enum Cause { none = 0, genericException = 1, readOnly = 2, endOfFile = 3, writeOnly = 4, badIndex = 5,
                 badClass = 6, badSchema = 7, bufferFull = 8 };
    explicit CArchiveException(Cause cause, QString fileName = {}) : m_cause(cause), m_fileName(std::move(fileName)) {}
    Cause cause() const { return m_cause; }
    // Refers to a member, so copy the name if it is needed after the exception is gone.
    const QString& fileName() const { return m_fileName; }
    const char* ClassName() const override { return "CArchiveException"; }
    bool GetErrorMessage(QString& text) const override;

private:
    Cause m_cause;
    QString m_fileName;
};

class CFileException : public CException
{
public:
    enum Cause { none = 0, genericException = 1, fileNotFound = 2, badPath = 3, tooManyOpenFiles = 4,
                 accessDenied = 5, invalidFile = 6, removeCurrentDir = 7, directoryFull = 8, badSeek = 9,
                 hardIO = 10, sharingViolation = 11, lockViolation = 12, diskFull = 13, endOfFile = 14 };
    explicit CFileException(Cause cause, QString fileName = {}, int osError = 0)
        : m_cause(cause), m_fileName(std::move(fileName)), m_osError(osError) {}
    Cause cause() const { return m_cause; }
    int osError() const { return m_osError; }
    const QString& fileName() const { return m_fileName; }
    const char* ClassName() const override { return "CFileException"; }
    bool GetErrorMessage(QString& text) const override;

private:
    Cause m_cause;
    QString m_fileName;
    int m_osError;
};

class CMemoryException : public CException
{
public:
    const char* ClassName() const override { return "CMemoryException"; }
    bool GetErrorMessage(QString& text) const override;
};

class CInvalidArgException : public CException
{
public:
    const char* ClassName() const override { return "CInvalidArgException"; }
    bool GetErrorMessage(QString& text) const override;
};

// The compiler may drop code that follows a call to a [[noreturn]] function, so a definition that
// returned would be undefined behaviour.
[[noreturn]] void AfxThrowArchiveException(CArchiveException::Cause cause, const QString& fileName = {});
// Takes the system error before the file name, the reverse of CFileException's constructor.
[[noreturn]] void AfxThrowFileException(CFileException::Cause cause, int osError = 0, const QString& fileName = {});
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowMemoryException();
