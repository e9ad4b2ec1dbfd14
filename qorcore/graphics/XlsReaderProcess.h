#pragma once
// Runs the helper program that reads one .xls workbook (qorcore/graphics/xlsread) and collects the record stream
// it writes (XlsRecordStream.h). The helper is started with exec, as a program of its own: nothing of this
// process's threads, locks or open files reaches it. Its output is held to the limits, a helper that stays quiet
// too long is ended, and the helper is always waited for.
#include <QByteArray>
#include <QString>

namespace Excel {

struct WorkbookReadLimits;

class XlsReaderProcess
{
public:
    enum class End {
        Whole,         // the helper wrote its whole stream and exited with 0
        TooLarge,      // it wrote more than the limits allow (it was ended)
        Failed,        // it stalled, crashed or exited with another code
        HelperMissing, // no helper program was found
        NotStarted,    // it could not be started
    };

    // The helper program: beside the running program, then in the libexec folder beside that program's folder,
    // then where the build installs it. Empty when none of them is an executable file.
    static QString HelperPath();

    // Runs the helper on the file; `stream` receives what it wrote (whole only with End::Whole).
    static End Run(const QString& path, const WorkbookReadLimits& limits, QByteArray& stream);
};

} // namespace Excel
