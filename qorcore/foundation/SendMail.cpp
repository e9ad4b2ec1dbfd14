/*
 * Turns a message into RFC 5322 mail bytes and passes them to whichever transport was chosen at
 * construction. A caller opens a session, then sends: Send has Compose check the addresses and
 * build the text, and only a non-empty result reaches the transport's Submit. The session is a
 * flag on SendMail that OpenSession sets once the transport reports itself usable, and Send
 * refuses without it. Transports return numeric result codes, which Send turns into an error text.
 * Compose reports failure as an empty array plus a reason whose first word Send inspects, so those
 * texts are part of the control flow.
 */
#include "qorcore/foundation/SendMail.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/StringHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

namespace {

constexpr qsizetype kLongestLine = 998; // bytes a mail line may hold without its line end
// Submit kills a mail command that is still running after these two minutes.
constexpr int kCommandTimeoutMs = 120000;

// Accepts codes 32 to 126 only, so a tab or line end counts as non-ASCII just like an accented
// letter. An empty text passes.
bool IsAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 126 || c.unicode() < 32)
            return false;
    return true;
}

// Header texts never carry a line end: one would start a header of the sender's choosing.
QString OneLine(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

// An encoded word for texts outside printable ASCII, split so that no header line grows too long.
QByteArray HeaderText(const QString& text)
{
    const QString line = OneLine(text);
    // Plain text goes out unchanged while it is short. From 900 characters on it is encoded as
    // well, because only the encoded form can be folded over several lines.
    if (IsAscii(line) && line.size() < 900)
        return line.toLatin1();
    QByteArray encoded;
    const QByteArray utf8 = line.toUtf8();
    // 45 bytes make 60 base64 characters; a chunk is cut only between UTF-8 characters.
    qsizetype start = 0;
    while (start < utf8.size()) {
        qsizetype end = std::min(start + 45, utf8.size());
        // Steps back while the byte after the cut is a UTF-8 continuation byte. With a text of
        // two-byte letters, byte 45 is the second half of a letter, so the chunk ends at 44 and
        // the next one starts with the whole letter. Stopping at start + 1 guarantees that the
        // outer loop advances.
        while (end < utf8.size() && end > start + 1 && (quint8(utf8[end]) & 0xC0) == 0x80)
            --end;
        // A line end followed by a space continues the same header, and mail readers drop that
        // blank between two encoded words, so the text joins up again.
        if (!encoded.isEmpty())
            encoded += "\r\n ";
        encoded += "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return encoded;
}

// Gives a display name or file name as a quoted string, or as encoded words when it is not
// printable ASCII. Line ends fail the ASCII test, so they take the HeaderText route and become
// blanks there.
QByteArray QuotedText(const QString& text)
{
    if (!IsAscii(text))
        return HeaderText(text);
    QString quoted = text;
    // Backslashes are doubled first; in the other order, the ones added before quotes would be
    // doubled too. The text a"b becomes "a\"b".
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return '"' + quoted.toLatin1() + '"';
}

// An address goes into the headers and, for the compose window, onto a command line: anything that could end the
// address, open another one or read as an option is refused.
bool IsSafeAddress(const QString& address)
{
    if (address.isEmpty() || address.startsWith(QLatin1Char('-')))
        return false;
    // Blanks, control characters and everything beyond ASCII are refused too, so Compose can
    // convert an accepted address with toLatin1 without losing a character.
    for (QChar c : address)
        if (c.unicode() <= 32 || c.unicode() >= 127 || QStringLiteral("<>,;:\"()[]\\").contains(c))
            return false;
    return true;
}

// MIME limits encoded lines to 76 characters. 100 bytes give 136 characters, hence one line of 76
// and one of 60, each with its line end; empty data gives no line at all.
QByteArray Base64Lines(const QByteArray& data)
{
    QByteArray wrapped;
    const QByteArray all = data.toBase64();
    for (qsizetype i = 0; i < all.size(); i += 76)
        wrapped += all.mid(i, 76) + "\r\n";
    return wrapped;
}

// Normalises line ends to CR LF and picks the transfer encoding, which is handed back through the
// second parameter and must go into the part's header. An empty text still yields one empty line,
// so the body ends with a line end in either encoding, as the multipart separator after it
// requires.
QByteArray BodyLines(const QString& text, QByteArray& encoding)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast(); // the text's own last line end
    bool fits = true;
    QByteArray body;
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QByteArray bytes = line.toUtf8();
        // The limit counts bytes, so the line is measured after conversion: 600 two-byte letters
        // are 1200 bytes and do not fit. One such line switches the whole body to base64.
        fits = fits && bytes.size() <= kLongestLine;
        body += bytes + "\r\n";
    }
    if (fits) {
        encoding = "8bit";
        return body;
    }
    encoding = "base64";
    return Base64Lines(body);
}

// Uses the C locale because mail dates need English day and month names whatever the user's
// language is.
QByteArray RfcDate(const QDateTime& date)
{
    // Sign and digits are formatted separately, since dividing a negative offset would leave a
    // sign on the minutes too. An offset of -12600 seconds is -210 minutes and prints as -0330.
    const int offset = date.offsetFromUtc() / 60;
    const QString zone = QString::asprintf("%c%02d%02d", offset < 0 ? '-' : '+', std::abs(offset) / 60,
                                           std::abs(offset) % 60);
    return (QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

} // namespace

// Checks all addresses before building anything. A successful result holds at least the Subject,
// Date and MIME headers, so an empty array can only mean failure. The boundary must be a text that
// occurs in no part; Send passes a fresh UUID.
QByteArray MailMsg::Compose(const QDateTime& date, const QString& boundary, QString& error) const
{
    error.clear();
    QByteArray recipients[2];
    // Index 0 collects the To addresses and index 1 the Cc addresses, so both lists go through the
    // same check.
    const CStringArray* lists[2] = { &m_to, &m_cc };
    for (int l = 0; l < 2; ++l)
        for (qint64 i = 0; i < lists[l]->GetSize(); ++i) {
            const QString address = (*lists[l])[i];
            if (!IsSafeAddress(address)) {
                error = QorFormat(QStringLiteral("invalid recipient address, %s"), OneLine(address));
                return {};
            }
            recipients[l] += (recipients[l].isEmpty() ? "" : ", ") + address.toLatin1();
        }
    if (!m_senderAddress.isEmpty() && !IsSafeAddress(m_senderAddress)) {
        error = QorFormat(QStringLiteral("invalid sender address, %s"), OneLine(m_senderAddress));
        return {};
    }

    QByteArray mail;
    if (!m_senderAddress.isEmpty())
        mail += "From: " + (m_senderName.isEmpty() ? QByteArray() : QuotedText(m_senderName) + ' ') + '<'
            + m_senderAddress.toLatin1() + ">\r\n";
    if (!recipients[0].isEmpty())
        mail += "To: " + recipients[0] + "\r\n";
    if (!recipients[1].isEmpty())
        mail += "Cc: " + recipients[1] + "\r\n";
    mail += "Subject: " + HeaderText(m_subject) + "\r\n";
    mail += "Date: " + RfcDate(date) + "\r\n";
    mail += "MIME-Version: 1.0\r\n";

    QByteArray encoding;
    const QByteArray body = BodyLines(m_text, encoding);
    // The part starts with its own headers and the blank line that ends them. It can therefore
    // follow the mail headers directly when there are no attachments, or stand behind a separator
    // as the first part of a multipart mail.
    const QByteArray textPart = "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: " + encoding
        + "\r\n\r\n" + body;
    if (m_attachments.GetSize() == 0)
        return mail + textPart;

    const QByteArray separator = "--" + boundary.toLatin1();
    mail += "Content-Type: multipart/mixed; boundary=\"" + boundary.toLatin1() + "\"\r\n\r\n";
    mail += separator + "\r\n" + textPart;
    for (qint64 i = 0; i < m_attachments.GetSize(); ++i) {
        const QString path = m_attachments[i];
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // Send recognises this failure by the leading word "attachment"; changing it would
            // turn the result code into that for an unknown recipient.
            error = QorFormat(QStringLiteral("attachment not found, %s"), path);
            return {};
        }
        // The whole file is held in memory, and its base64 form takes about a third more.
        const QByteArray data = file.readAll();
        const QByteArray name = QuotedText(StringHelper::ExtractFilenameFromPathname(path));
        mail += separator + "\r\n";
        mail += "Content-Type: application/octet-stream; name=" + name + "\r\n";
        mail += "Content-Disposition: attachment; filename=" + name + "\r\n";
        mail += "Content-Transfer-Encoding: base64\r\n\r\n" + Base64Lines(data);
    }
    // The two trailing dashes mark the last separator, which ends the multipart body.
    return mail + separator + "--\r\n";
}

QStringList CommandMailTransport::DefaultCommand()
{
    // With "-oi" a line holding a single dot is ordinary text; otherwise sendmail would take it as
    // the end of the message.
    return { QStringLiteral("/usr/sbin/sendmail"), QStringLiteral("-t"), QStringLiteral("-oi") };
}

CommandMailTransport::CommandMailTransport(QStringList command) : m_command(std::move(command)) {}

int CommandMailTransport::Open(QString& error)
{
    // An empty command yields an empty program name here instead of an invalid access. QFileInfo
    // does not search PATH, so a bare name is looked for in the current directory and the command
    // should give a full path.
    const QFileInfo program(m_command.value(0));
    if (m_command.isEmpty() || !program.isFile() || !program.isExecutable()) {
        error = QorFormat(QStringLiteral("unable to run the mail command, %s"), Name());
        return 0;
    }
    return 1;
}

// Needs a non-empty command, which Open checks, and a message that Compose accepted. With the
// dialog, the composed bytes are ignored and the fields are passed one by one; the sender is not
// among them, as the desktop's mail program uses its own account.
unsigned long CommandMailTransport::Submit(const MailMsg& message, const QByteArray& composed, int withDialog)
{
    QProcess process;
    if (withDialog) {
        // The desktop's compose window; every text is one argument of its own.
        QStringList arguments = { QStringLiteral("--utf8"), QStringLiteral("--subject"), OneLine(message.m_subject),
                                  QStringLiteral("--body"), message.m_text };
        for (qint64 i = 0; i < message.m_cc.GetSize(); ++i)
            arguments << QStringLiteral("--cc") << message.m_cc[i];
        for (qint64 i = 0; i < message.m_attachments.GetSize(); ++i)
            arguments << QStringLiteral("--attach") << message.m_attachments[i];
        // The recipients stand as bare arguments, which works because Compose has refused
        // addresses that start with a dash.
        for (qint64 i = 0; i < message.m_to.GetSize(); ++i)
            arguments << message.m_to[i];
        process.start(QStringLiteral("xdg-email"), arguments);
        process.closeWriteChannel();
    } else {
        process.start(m_command.first(), m_command.mid(1));
        if (process.waitForStarted()) {
            process.write(composed);
            // Closing the channel lets the buffered bytes drain and then signals end of input,
            // which is how the command learns that the message is complete.
            process.closeWriteChannel();
        }
    }
    // Serves both branches: a program that could not be started is reported as LoginFailure,
    // separate from one that ran and failed.
    if (!process.waitForStarted())
        return LoginFailure;
    if (!process.waitForFinished(kCommandTimeoutMs)) {
        process.kill();
        // Waits for the killed process to be gone before the QProcess object is destroyed.
        process.waitForFinished();
        return Failure;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? Success : Failure;
}

int FileMailTransport::Open(QString& error)
{
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder)) {
        error = QorFormat(QStringLiteral("unable to use the mail folder, %s"), m_folder);
        return 0;
    }
    return 1;
}

unsigned long FileMailTransport::Submit(const MailMsg&, const QByteArray& composed, int)
{
    const QDir folder(m_folder);
    // Takes the lowest free number: with 1.eml and 3.eml present, the next message becomes 2.eml.
    // The numbers therefore do not show the order of arrival once files have been removed.
    int number = 1;
    while (folder.exists(QStringLiteral("%1.eml").arg(number)))
        ++number;
    // Written beside its final name and renamed when whole, so a reader never sees half a message.
    QSaveFile file(folder.filePath(QStringLiteral("%1.eml").arg(number)));
    // Leaving before commit makes QSaveFile discard its temporary file, so a short write leaves
    // nothing under the final name.
    if (!file.open(QIODevice::WriteOnly) || file.write(composed) != composed.size() || !file.commit())
        return Failure;
    return Success;
}

QString SendMail::LogFilePath()
{
    return QDir::homePath() + QStringLiteral("/QorSendMail_log.txt");
}

// A custom command that cannot be used is only logged, and the standard one takes its place. A
// usable one replaces the standard command entirely, arguments included, so it must itself name
// options such as "-t".
SendMail::SendMail(int log, const QString& customCommand)
{
    SetUpLog(log);
    const QStringList custom = QProcess::splitCommand(customCommand.trimmed());
    if (!custom.isEmpty()) {
        const QFileInfo program(custom.first());
        if (!program.exists())
            m_log->Error(QStringLiteral("non-existent custom mail command specified, %s"), custom.first());
        else if (!program.isFile() || !program.isExecutable())
            m_log->Error(QStringLiteral("unable to run custom mail command, %s"), custom.first());
        else {
            m_transport = std::make_unique<CommandMailTransport>(custom);
            m_log->Info(QStringLiteral("using custom mail command: %s"), m_transport->Name());
            return;
        }
    }
    m_transport = std::make_unique<CommandMailTransport>();
    m_log->Info(QStringLiteral("using standard mail command"));
}

// The transport must not be null, as its name is logged at once.
SendMail::SendMail(std::unique_ptr<MailTransport> transport, int log) : m_transport(std::move(transport))
{
    SetUpLog(log);
    m_log->Info(QStringLiteral("using mail transport: %s"), m_transport->Name());
}

void SendMail::SetUpLog(int log)
{
    // The log object exists even when logging is off, so the other methods write to it without a
    // test. Both constructors call this before their first log line.
    m_log = std::make_unique<Qorcore::Log>();
    if (log) {
        m_log->Enable(1);
        m_log->LogToDebugOut(1);
        m_log->LogToFile(1);
        m_log->SetLogFile(LogFilePath());
        m_log->IncludeTimeStamp(1);
        m_log->IncludeEventType(1);
    } else {
        m_log->Enable(0);
    }
    m_log->Info(QStringLiteral("created"));
}

SendMail::~SendMail()
{
    QString error;
    CloseSession(error);
    m_log->Info(QStringLiteral("destroyed"));
}

int SendMail::OpenSession(QString& error)
{
    m_log->Info(QStringLiteral(">> OpenSession"));
    error.clear();
    // A session still open is closed first, so after a failed Open the flag is false and Send
    // refuses. This also clears error before the transport may fill it.
    CloseSession(error);
    int result = m_transport->Open(error);
    if (result) {
        m_sessionOpen = true;
        m_log->Info(QStringLiteral("opened mail transport, %s"), m_transport->Name());
    } else {
        m_log->Error(QStringLiteral("%s"), error);
    }
    m_log->Info(QStringLiteral("<< OpenSession"));
    return result;
}

// Only the flag changes, since transports have no closing step. The result is 1 even when no
// session was open, which lets OpenSession and the destructor call it freely.
int SendMail::CloseSession(QString& error)
{
    m_log->Info(QStringLiteral(">> CloseSession"));
    error.clear();
    if (m_sessionOpen) {
        m_sessionOpen = false;
        m_log->Info(QStringLiteral("closed mail transport"));
    } else {
        m_log->Info(QStringLiteral("nothing to do, no session open"));
    }
    m_log->Info(QStringLiteral("<< CloseSession"));
    return 1;
}

int SendMail::Send(MailMsg* message, QString& error, int withoutDialog)
{
    m_log->Info(QStringLiteral(">> Send"));
    error.clear();
    int result = 0;
    if (!m_sessionOpen || !message) {
        error = QStringLiteral("no mail session open");
        m_log->Error(QStringLiteral("%s"), error);
    } else {
        QString problem;
        const QByteArray composed = message->Compose(QDateTime::currentDateTime(),
                                                     QUuid::createUuid().toString(QUuid::WithoutBraces), problem);
        unsigned long code = MailTransport::Success;
        // An empty composition never reaches the transport. Its code comes from the first word of
        // the reason: "attachment" for a file that could not be opened, anything else for a
        // refused address.
        if (composed.isEmpty())
            code = problem.startsWith(QLatin1String("attachment")) ? MailTransport::AttachmentNotFound
                                                                   : MailTransport::UnknownRecipient;
        else
            code = m_transport->Submit(*message, composed, withoutDialog ? 0 : 1);
        if (code == MailTransport::Success) {
            m_log->Info(QStringLiteral("sent message successfully"));
            result = 1;
        } else {
            // Joins code name and reason, for example "MAPISendMail() failed,
            // MAPI_E_ATTACHMENT_NOT_FOUND, attachment not found, /tmp/a.txt". The session stays
            // open, so another message can follow.
            error = QorFormat(QStringLiteral("MAPISendMail() failed, %s"), GetMAPIErrorString(code));
            if (!problem.isEmpty())
                error += QStringLiteral(", ") + problem;
            m_log->Error(QStringLiteral("%s"), error);
        }
    }
    m_log->Info(QStringLiteral("<< Send"));
    return result;
}

QString SendMail::GetMAPIErrorString(unsigned long code)
{
    // The position is the code, so the order must match MailTransport::Result: entry 11 is the
    // missing attachment and entry 14 the unknown recipient. Code 7 has no name and, like codes
    // beyond the table, is reported by number.
    static const char* const names[] = {
        "SUCCESS_SUCCESS", "MAPI_E_USER_ABORT", "MAPI_E_FAILURE", "MAPI_E_LOGIN_FAILURE", "MAPI_E_DISK_FULL",
        "MAPI_E_INSUFFICIENT_MEMORY", "MAPI_E_ACCESS_DENIED", nullptr, "MAPI_E_TOO_MANY_SESSIONS",
        "MAPI_E_TOO_MANY_FILES", "MAPI_E_TOO_MANY_RECIPIENTS", "MAPI_E_ATTACHMENT_NOT_FOUND",
        "MAPI_E_ATTACHMENT_OPEN_FAILURE", "MAPI_E_ATTACHMENT_WRITE_FAILURE", "MAPI_E_UNKNOWN_RECIPIENT",
        "MAPI_E_BAD_RECIPTYPE", "MAPI_E_NO_MESSAGES", "MAPI_E_INVALID_MESSAGE", "MAPI_E_TEXT_TOO_LARGE",
        "MAPI_E_INVALID_SESSION", "MAPI_E_TYPE_NOT_SUPPORTED", "MAPI_E_AMBIGUOUS_RECIPIENT",
        "MAPI_E_MESSAGE_IN_USE", "MAPI_E_NETWORK_FAILURE", "MAPI_E_INVALID_EDITFIELDS", "MAPI_E_INVALID_RECIPS",
        "MAPI_E_NOT_SUPPORTED",
    };
    if (code < std::size(names) && names[code])
        return QString::fromLatin1(names[code]);
    return QorFormat(QStringLiteral("unknown MAPI error (%d)"), qint64(code));
}
