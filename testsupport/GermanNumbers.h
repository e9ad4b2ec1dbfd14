#pragma once
// LC_NUMERIC switched to German (decimal comma) for the object's lifetime, so a test can prove that text meant
// for files and peers is written and read in the C locale whatever the user's locale. Test machines rarely have
// the German locale built, so one is compiled into a folder of the object's own when needed (LOCPATH points there
// meanwhile); active() tells whether the switch took.
#include <QByteArray>
#include <QTemporaryDir>

class GermanNumbers
{
public:
    GermanNumbers();
    ~GermanNumbers();
    GermanNumbers(const GermanNumbers&) = delete;
    GermanNumbers& operator=(const GermanNumbers&) = delete;

    bool active() const { return m_active; }

private:
    bool use(const char* name);

    QTemporaryDir m_folder;
    bool m_active = false;
    bool m_changedLocPath = false;
    bool m_hadLocPath = false;
    QByteArray m_previousLocPath;
    QByteArray m_previousNumeric;
};
