#pragma once
// Sends one e-mail message. The message is composed as an RFC 5322 text (UTF-8, attachments in base64) and handed
// to a mail transport: by default the system's mail command (its program and arguments run directly, never through
// a shell), or a folder that receives each message as a file (used by tests and by machines without mail). With
// the compose window asked for, the desktop's mail program opens the message for the user to edit and send.
#include "platform/Arrays.h"
#include "qorcore/foundation/QorLog.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

class MailMsg
{
public:
    QString m_senderName;
    QString m_senderAddress;
    CStringArray m_to; // each text is both the name and the address
    CStringArray m_cc;
    QString m_subject;
    QString m_text;
    CStringArray m_attachments; // full paths

    // The message as sent: CR LF line ends, non-ASCII header texts as encoded words. Empty, with the reason in
    // error, when an address could smuggle in a header or an option, or an attachment cannot be read.
    QByteArray Compose(const QDateTime& date, const QString& boundary, QString& error) const;
};

// Where composed messages go. Results are the mail result codes that SendMail names.
class MailTransport
{
public:
    enum Result : unsigned long {
        Success = 0,
        UserAbort = 1,
        Failure = 2,
        LoginFailure = 3,
        AttachmentNotFound = 11,
        UnknownRecipient = 14,
    };
    virtual ~MailTransport() = default;
    // What the log names this transport by.
    virtual QString Name() const = 0;
    // 1 when messages can be handed over; error says why not.
    virtual int Open(QString& error) = 0;
    virtual unsigned long Submit(const MailMsg& message, const QByteArray& composed, int withDialog) = 0;
};

// Pipes each message into a mail program (sendmail-compatible: "-t" reads the recipients from the headers).
// The compose window is the desktop's "xdg-email".
class CommandMailTransport : public MailTransport
{
public:
    explicit CommandMailTransport(QStringList command = DefaultCommand());
    static QStringList DefaultCommand();
    QString Name() const override { return m_command.join(QLatin1Char(' ')); }
    int Open(QString& error) override;
    unsigned long Submit(const MailMsg& message, const QByteArray& composed, int withDialog) override;

private:
    QStringList m_command;
};

// Writes each message as "<n>.eml" in a folder, whole or not at all; the compose window is never shown.
class FileMailTransport : public MailTransport
{
public:
    explicit FileMailTransport(QString folder) : m_folder(std::move(folder)) {}
    QString Name() const override { return m_folder; }
    int Open(QString& error) override;
    unsigned long Submit(const MailMsg& message, const QByteArray& composed, int withDialog) override;

private:
    QString m_folder;
};

class SendMail
{
public:
    // log nonzero writes every step to the user's "QorSendMail_log.txt". A custom command (program and arguments
    // separated by blanks, double-quoted texts kept together) replaces the standard mail command when its program
    // exists.
    explicit SendMail(int log = 0, const QString& customCommand = QString());
    SendMail(std::unique_ptr<MailTransport> transport, int log);
    virtual ~SendMail();
    SendMail(const SendMail&) = delete;
    SendMail& operator=(const SendMail&) = delete;

    int OpenSession(QString& error);
    int CloseSession(QString& error);
    // withoutDialog 0 lets the user see and edit the message in the mail program before it goes.
    int Send(MailMsg* message, QString& error, int withoutDialog);

    // Where messages go: the mail command with its arguments, or the folder.
    QString GetTransportName() const { return m_transport->Name(); }

    static QString GetMAPIErrorString(unsigned long code);
    static QString LogFilePath();

private:
    void SetUpLog(int log);

    std::unique_ptr<MailTransport> m_transport;
    std::unique_ptr<Qorcore::Log> m_log;
    bool m_sessionOpen = false;
};
