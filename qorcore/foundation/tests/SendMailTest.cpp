/*
 * Compares composed messages byte for byte and sends them through two transports, one writing
 * numbered files into a folder and one feeding the standard input of a command. Compose takes the
 * date and the multipart boundary from its caller, which makes its bytes repeatable, and returns
 * nothing but an error text when a message is refused. SendMail needs an open session before Send,
 * and its calls return 1 for success and 0 for failure. No message leaves the machine.
 */
#include "qorcore/foundation/SendMail.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

// Fixed in UTC, which gives the +0000 offset in the expected Date lines.
const QDateTime kDate(QDate(2026, 12, 17), QTime(6, 35, 10), Qt::UTC);

// A file that cannot be opened reads as empty, so the content checks fail on it without a separate
// test.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text has a bare line feed and no final line end; composing turns it into two lines that both
// end in CR LF.
MailMsg Simple()
{
    MailMsg message;
    message.m_senderName = "Ann";
    message.m_senderAddress = "ann@x.org";
    message.m_to.Add("a@x.org");
    message.m_to.Add("b@y.org");
    message.m_subject = "Hi";
    message.m_text = "one\ntwo";
    return message;
}

TEST(MailMsgTest, PlainMessageBytes)
{
    QString error;
    // Without attachments the message has a single part, so the boundary "B" appears nowhere.
    EXPECT_EQ(QByteArray("From: \"Ann\" <ann@x.org>\r\n"
                         "To: a@x.org, b@y.org\r\n"
                         "Subject: Hi\r\n"
                         "Date: Thu, 17 Dec 2026 06:35:10 +0000\r\n"
                         "MIME-Version: 1.0\r\n"
                         "Content-Type: text/plain; charset=UTF-8\r\n"
                         "Content-Transfer-Encoding: 8bit\r\n"
                         "\r\n"
                         "one\r\n"
                         "two\r\n"),
              Simple().Compose(kDate, "B", error));
    EXPECT_TRUE(error.isEmpty());
}

TEST(MailMsgTest, CopiesAttachmentsAndEncodedWords)
{
    QTemporaryDir dir;
    ASSERT_TRUE(TestFiles::WriteAll(dir.filePath("data.bin"), "abc"));
    MailMsg message = Simple();
    // A name outside ASCII becomes an encoded word and loses its quotes. The five UTF-8 bytes 4A
    // C3 B6 72 67 give SsO2cmc= in base64.
    message.m_senderName = QString::fromUtf8("J\u00f6rg");
    message.m_to.RemoveAll();
    message.m_to.Add("a@x.org");
    message.m_cc.Add("c@z.org");
    message.m_subject = QString::fromUtf8("Gr\u00f6\u00dfe");
    // Already ends in CR LF, and must not get a second line end before the boundary.
    message.m_text = "see file\r\n";
    message.m_attachments.Add(dir.filePath("data.bin"));
    QString error;
    EXPECT_EQ(QByteArray("From: =?UTF-8?B?SsO2cmc=?= <ann@x.org>\r\n"
                         "To: a@x.org\r\n"
                         "Cc: c@z.org\r\n"
                         "Subject: =?UTF-8?B?R3LDtsOfZQ==?=\r\n"
                         "Date: Thu, 17 Dec 2026 06:35:10 +0000\r\n"
                         "MIME-Version: 1.0\r\n"
                         "Content-Type: multipart/mixed; boundary=\"B0\"\r\n"
                         "\r\n"
                         "--B0\r\n"
                         "Content-Type: text/plain; charset=UTF-8\r\n"
                         "Content-Transfer-Encoding: 8bit\r\n"
                         "\r\n"
                         "see file\r\n"
                         "--B0\r\n"
                         "Content-Type: application/octet-stream; name=\"data.bin\"\r\n"
                         "Content-Disposition: attachment; filename=\"data.bin\"\r\n"
                         "Content-Transfer-Encoding: base64\r\n"
                         "\r\n"
                         "YWJj\r\n"
                         "--B0--\r\n"),
              message.Compose(kDate, "B0", error));
}

TEST(MailMsgTest, OutsideTextsCannotAddHeadersOrOptions)
{
    MailMsg message = Simple();
    // CR and LF each become a space, hence the two spaces expected after "Hi". The rest stays in
    // the Subject line and cannot start a header.
    message.m_subject = "Hi\r\nBcc: evil@x.org";
    QString error;
    const QByteArray composed = message.Compose(kDate, "B", error);
    EXPECT_TRUE(composed.contains("Subject: Hi  Bcc: evil@x.org\r\n"));
    EXPECT_FALSE(composed.contains("\nBcc"));

    // In turn: a header smuggled in by a line break, a text a mail command could take for an
    // option, two addresses in one entry, an address with brackets, and an empty one. One bad Cc
    // entry refuses the whole message even though its To addresses are good.
    for (const char* address : { "a@x.org\r\nBcc: evil@x.org", "-oQ/tmp/x", "a@x.org, evil@x.org", "<a@x.org>", "" }) {
        MailMsg bad = Simple();
        bad.m_cc.Add(QString::fromLatin1(address));
        EXPECT_TRUE(bad.Compose(kDate, "B", error).isEmpty()) << address;
        EXPECT_TRUE(error.startsWith("invalid recipient address")) << address;
    }
}

TEST(SendMailTest, ResultNames)
{
    EXPECT_EQ("SUCCESS_SUCCESS", SendMail::GetMAPIErrorString(0));
    EXPECT_EQ("MAPI_E_ACCESS_DENIED", SendMail::GetMAPIErrorString(6));
    // Code 7 has no name, and the names after it must still sit at their own codes: 8 is not
    // shifted down. 27 lies just past the last name checked.
    EXPECT_EQ("unknown MAPI error (7)", SendMail::GetMAPIErrorString(7));
    EXPECT_EQ("MAPI_E_TOO_MANY_SESSIONS", SendMail::GetMAPIErrorString(8));
    EXPECT_EQ("MAPI_E_NOT_SUPPORTED", SendMail::GetMAPIErrorString(26));
    EXPECT_EQ("unknown MAPI error (27)", SendMail::GetMAPIErrorString(27));
}

TEST(SendMailTest, CustomCommandOnlyWhenItsProgramExists)
{
    QTemporaryDir dir;
    const QString standard = CommandMailTransport::DefaultCommand().join(' ');
    // A command of spaces only counts as none given.
    EXPECT_EQ(standard, SendMail(0, "   ").GetTransportName());
    EXPECT_EQ(standard, SendMail(0, dir.filePath("no-such-program") + " -t").GetTransportName());
    EXPECT_EQ(standard, SendMail(0, dir.path()).GetTransportName()); // a folder is no program
    // The quotes keep "/tmp/a b" together as one argument. They are gone from the name, which
    // joins the arguments with spaces.
    EXPECT_EQ("/usr/bin/tee /tmp/a b", SendMail(0, "  /usr/bin/tee \"/tmp/a b\" ").GetTransportName());
}

TEST(SendMailTest, FileBackEndReceivesEachMessage)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("outbox");
    SendMail mail(std::make_unique<FileMailTransport>(folder), 0);
    MailMsg message = Simple();
    QString error;

    // Refused before the transport does anything: not even the folder is created.
    EXPECT_EQ(0, mail.Send(&message, error, 1)); // no session yet
    EXPECT_EQ("no mail session open", error);
    EXPECT_FALSE(QDir(folder).exists());

    ASSERT_EQ(1, mail.OpenSession(error));
    ASSERT_EQ(1, mail.Send(&message, error, 1));
    EXPECT_TRUE(error.isEmpty());
    message.m_subject = "Second";
    ASSERT_EQ(1, mail.Send(&message, error, 0));
    const QByteArray first = ReadAll(folder + "/1.eml");
    // The comparison stops at the Date header, whose value this test does not fix.
    EXPECT_TRUE(first.startsWith("From: \"Ann\" <ann@x.org>\r\nTo: a@x.org, b@y.org\r\nSubject: Hi\r\nDate: "));
    EXPECT_TRUE(first.endsWith("\r\n\r\none\r\ntwo\r\n"));
    EXPECT_TRUE(ReadAll(folder + "/2.eml").contains("Subject: Second\r\n"));

    // The missing attachment must be noticed before a file is written, so no 3.eml may be left
    // behind.
    message.m_attachments.Add(dir.filePath("missing.txt"));
    EXPECT_EQ(0, mail.Send(&message, error, 1));
    EXPECT_TRUE(error.startsWith("MAPISendMail() failed, MAPI_E_ATTACHMENT_NOT_FOUND")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(folder + "/3.eml"));

    EXPECT_EQ(1, mail.CloseSession(error));
    // Closing a session that is already closed succeeds as well.
    EXPECT_EQ(1, mail.CloseSession(error));
    EXPECT_EQ(0, mail.Send(&message, error, 1));
}

TEST(SendMailTest, MailCommandGetsTheMessageOnItsInputNeverThroughAShell)
{
    QTemporaryDir dir;
    // A shell would run the $(...) part and create "pwned". Passed directly as an argument it is
    // just a file name, to which tee copies its input.
    const QString target = dir.filePath("out $(touch pwned).eml");
    SendMail mail(std::make_unique<CommandMailTransport>(QStringList{ "/usr/bin/tee", target }), 0);
    MailMsg message = Simple();
    QString error;
    ASSERT_EQ(1, mail.OpenSession(error));
    ASSERT_EQ(1, mail.Send(&message, error, 1)) << error.toStdString();
    EXPECT_TRUE(ReadAll(target).endsWith("\r\n\r\none\r\ntwo\r\n"));
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));
    // Checked here too, because a shell would run touch in the current folder and not in the
    // temporary one.
    EXPECT_FALSE(QFile::exists("pwned"));

    // This program exists, so opening succeeds and only its exit status makes Send fail. A program
    // that does not exist is already refused by OpenSession.
    SendMail failing(std::make_unique<CommandMailTransport>(QStringList{ "/bin/false" }), 0);
    ASSERT_EQ(1, failing.OpenSession(error));
    EXPECT_EQ(0, failing.Send(&message, error, 1));
    EXPECT_EQ("MAPISendMail() failed, MAPI_E_FAILURE", error);

    SendMail missing(std::make_unique<CommandMailTransport>(QStringList{ dir.filePath("no-such-program") }), 0);
    EXPECT_EQ(0, missing.OpenSession(error));
    EXPECT_TRUE(error.contains("no-such-program"));
}

} // namespace
