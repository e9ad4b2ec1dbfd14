#pragma once
// An in-memory text file: lines with a read cursor and a list of errors met on the way. Files are 8-bit text
// (each byte one character of the same value) with CR LF line ends.
#include "platform/Arrays.h"
#include "platform/CObject.h"
#include "qorcore/foundation/ErrorStack.h"
#include "qorcore/foundation/QorFormat.h"

#include <QString>

#include <functional>
#include <memory>

class TextFileContainer;

// The guarded route of loads and saves while a safe-mode session is open. The session installs it; containers
// that have safe mode switched off never take it.
class TextFileSafeModeRoute
{
public:
    virtual ~TextFileSafeModeRoute() = default;
    virtual bool IsSessionOpen() const = 0;
    virtual bool Load(TextFileContainer& container, const QString& path) = 0;
    virtual bool Save(TextFileContainer& container, const QString& path, int flush) = 0;
    virtual bool Append(TextFileContainer& container, const QString& path) = 0;
};

class TextFileContainer : public CObject
{
    DECLARE_SERIAL(TextFileContainer)

public:
    TextFileContainer();
    TextFileContainer(const TextFileContainer& other);
    TextFileContainer& operator=(const TextFileContainer& other);
    ~TextFileContainer() override;

    bool operator==(const TextFileContainer& other) const;
    bool operator!=(const TextFileContainer& other) const { return !(*this == other); }

    void DisableSafeMode() { m_safeModeOff = 1; }
    bool IsSafeModeDisabled() const { return m_safeModeOff != 0; }

    bool LoadFromFile(const QString& path);
    // A character outside 8-bit text raises the file exception before the file is touched.
    bool SaveToFile(const QString& path, int flush = 0);
    bool AppendToFile(const QString& path);
    // The plain file access, also used by the safe-mode route for the real work.
    bool LoadFromFileDirect(const QString& path);
    bool SaveToFileDirect(const QString& path, int flush);
    bool AppendToFileDirect(const QString& path);

    void AddLine(const QString& line);
    template <typename A, typename... Rest>
    void AddLine(const QString& format, const A& first, const Rest&... rest)
    {
        AddLine(QorFormat(format, first, rest...));
    }
    template <typename... Args>
    void InsertLine(qint64 index, const QString& format, const Args&... args)
    {
        InsertFormatted(index, QorFormat(format, args...));
    }
    void AddBlankLine();
    void AddLines(const CStringArray& lines);
    void Set(const CStringArray& lines);
    void Get(CStringArray& lines) const;
    void Clear();
    qint64 GetLineCount() const;
    void SeekToBegin();
    bool IsCurrentLineValid() const;
    int GetCurrentLineIndex() const;
    bool PreviewNextLine(QString& line) const;
    bool GetNextLine(QString& line);
    bool IncrementCurrentLine(int step);
    bool ReplaceLine(int index, const QString& text);
    bool ReplaceCurrentLine(const QString& text);
    bool GetLineRelativeToLast(qint64 k, QString& line) const;
    void MarkError(const QString& text);
    bool GetResults(CStringArray& messages) const;
    void ClearResults();
    void PopResultsMessage(const QString& heading);
    ErrorStack& Errors() { return *m_errors; }

    void Serialize(CArchive& ar) override;

    // Installs the safe-mode route (null removes it); returns the previous one.
    static TextFileSafeModeRoute* SetSafeModeRoute(TextFileSafeModeRoute* route);

private:
    void InsertFormatted(qint64 index, const QString& line);
    bool UseSafeMode() const;
    QByteArray Encoded() const;

    CStringArray m_lines;
    std::unique_ptr<ErrorStack> m_errors;
    int m_safeModeOff = 0;
    int m_currentLine = 0;
};
