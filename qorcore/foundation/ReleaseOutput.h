/*
 * Declares a trace writer that can be switched on and off while the program runs. Its path
 * outlives a deactivation, so Activate without an argument reuses the last one given.
 */
#pragma once
// A trace file for release builds; the library keeps one instance, ro, which writes nothing until activated.
#include <QFile>
#include <QString>

class ReleaseOutput
{
public:
    ReleaseOutput();
    virtual ~ReleaseOutput();
    ReleaseOutput(const ReleaseOutput&) = delete;
    ReleaseOutput& operator=(const ReleaseOutput&) = delete;

    void Activate();
    void Activate(const QString& path);
    void DeActivate();
    bool IsActive() const { return m_active != 0; }
    void SetAutoFlush(bool on) { m_autoFlush = on ? 1 : 0; }
    void SetTimeStamp(bool on) { m_timeStamp = on ? 1 : 0; }
    void Flush();
    QString GetPath() const { return m_path; }

    void Out(const QString& text);
    void Out(const char* text) { Out(QString::fromUtf8(text)); }
    void Out(const wchar_t* text) { Out(QString::fromWCharArray(text)); }
    void Out(int step);
    void Out(const QString& text, int value);
    void Out(const QString& text, double value);
    void Out(const QString& text, int index, double value);
    void NewLine();

private:
    // Does not look at m_active itself; callers check it first.
    void Write(const QString& text);

    int m_timeStamp = 0;
    int m_active = 0;
    // On by default, so lines already written survive a crash of the program; when off, they may
    // wait in the buffer until Flush or DeActivate.
    int m_autoFlush = 1;
    QFile m_file;
    QString m_path;
};

extern ReleaseOutput ro;
