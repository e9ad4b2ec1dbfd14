/*
 * Checks the windows around safe-mode file work: the dialog shown during a save, its cancel
 * button, and the recovery dialog that lists kept files. A save inside a SafeModeSession runs
 * behind a modal dialog whose event loop also fires the tests' zero-delay timers. That is how a
 * test can inspect or click the dialog before SaveToFile returns. The session reports through the
 * bool passed to it, and two further tests take pictures of the dialogs.
 */
#include "qorcore/ui/SafeModeDialogs.h"

#include "WindowShot.h"
#include "qorcore/foundation/StopNow.h"
#include "qorcore/foundation/TextFileContainer.h"
#include "testsupport/SafeModeSandbox.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class SafeModeDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid() && m_share.isValid());
        InstallSafeModeDialogs();
    }
    QTemporaryDir m_root;
    QTemporaryDir m_share;
    // Must stay below m_root: members are built in order of declaration, and this one needs the
    // path. It is also destroyed before the folder is removed.
    SafeModeSandbox m_sandbox{m_root.path()};
};

TEST_F(SafeModeDialogsTest, SaveRunsBehindThePleaseWaitDialog)
{
    bool safe = false;
    const QString target = m_share.filePath("a.txt");
    {
        SafeModeSession session("App", "Dialog", safe);
        QString seenTitle;
        // The dialog is modal: the check runs from its own event loop.
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget())
                seenTitle = modal->windowTitle();
        });
        TextFileContainer out;
        out.AddLine("saved");
        ASSERT_TRUE(out.SaveToFile(target));
        // Lines are stored with CR LF endings, so the raw bytes are compared.
        EXPECT_EQ(QByteArray("saved\r\n"), TestFiles::ReadAll(target));
        EXPECT_FALSE(seenTitle.isEmpty());
    }
    // Read only after the block, when the session has ended.
    EXPECT_TRUE(safe);
}

TEST_F(SafeModeDialogsTest, CancelWaitsForTheWorkAndFails)
{
    // The folder "away" is never created, and a limit of one hour keeps the save from giving up
    // during the test. So it is the cancel that ends it.
    SafeModeSession::SetServerWait(1000, std::chrono::hours(1));
    bool safe = true;
    SafeModeSession session("App", "Cancel", safe, false);
    // QPointer turns null when the widget is destroyed, so the last check needs no dangling
    // pointer.
    QPointer<QWidget> dialog;
    QString cancelText;
    QTimer::singleShot(0, [&] {
        dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        dialog->findChild<QPushButton*>("cancel")->click();
        // Read right after the click, because the dialog no longer exists once SaveToFile has
        // returned.
        cancelText = dialog->findChild<QLabel*>("message")->text();
    });
    TextFileContainer out;
    out.AddLine("never stored");
    EXPECT_FALSE(out.SaveToFile(m_share.filePath("away/a.txt")));
    EXPECT_EQ("User Canceled... Please Wait...", cancelText);
    EXPECT_TRUE(dialog.isNull()) << "the dialog lives on the runner's stack and is gone once the work ended";
}

TEST_F(SafeModeDialogsTest, RecoveryDialogListsCopiesAndOpensOnlyACopy)
{
    const QString kept = m_root.filePath("App/data/report.txt");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(kept).path()));
    ASSERT_TRUE(TestFiles::WriteAll(kept, "recover me"));

    DFileRecovery closed(m_root.path() + "/", {kept}, false);
    // isHidden tells whether the button itself was hidden. isVisible would be false for any child
    // of a dialog that has not been shown.
    EXPECT_TRUE(closed.findChild<QPushButton*>("openFile")->isHidden());

    DFileRecovery dialog(m_root.path() + "/", {kept}, true);
    ASSERT_EQ(1, dialog.List()->count());
    EXPECT_EQ("report.txt", dialog.List()->item(0)->text());
    QPushButton* open = dialog.findChild<QPushButton*>("openFile");
    EXPECT_FALSE(open->isEnabled());
    // With nothing selected the result is empty; the single entry is not taken by default.
    EXPECT_TRUE(dialog.MakeCopyOfSelectedFile().isEmpty());
    dialog.List()->item(0)->setSelected(true);
    EXPECT_TRUE(open->isEnabled());
    const QString copy = dialog.MakeCopyOfSelectedFile();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_NE(kept, copy);
    EXPECT_EQ("report.txt", QFileInfo(copy).fileName());
    EXPECT_EQ(QByteArray("recover me"), TestFiles::ReadAll(copy));
    EXPECT_TRUE(QFile::exists(kept));
    // The names match but the paths differ, so the copy lies in a folder other than the kept
    // file's, and only that folder is removed.
    QDir(QFileInfo(copy).path()).removeRecursively();
}

TEST(DFileRecoveryScreenshot, TwoFiles)
{
    DFileRecovery dialog("/tmp/AppFileRecovery/x/", {"/tmp/AppFileRecovery/x/data/a.txt", "/tmp/b.txt"}, true);
    const QImage picture = windowshot::Take(dialog, QStringLiteral("file-recovery"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, dialog));
}

TEST(DTextFileContainerModalProgressScreenshot, Waiting)
{
    // The target's folder never comes, so the dialog stays up for its picture until cancelled.
    QTemporaryDir root;
    SafeModeSandbox sandbox(root.path());
    SafeModeSession::SetServerWait(1000, std::chrono::hours(1));
    bool safe = false;
    {
        SafeModeSession session("Shot", "Progress", safe, false);
        TextFileContainer container;
        container.AddLine("line");
        session.SetFilePath(root.path() + "/share/report.txt");
        session.SetOpType(SMOT_SAVE);
        // The operation is built by hand because SaveToFile would return only after the work and
        // leave no moment for a picture. Path and type are set on the session before the operation
        // describes itself.
        SafeModeOperation operation(session, container);
        session.SetProgMessage(operation.DescribeOperation());
        DTextFileContainerModalProgress dialog(operation);
        const QImage picture = windowshot::Take(dialog, QStringLiteral("safe-mode-progress"));
        EXPECT_TRUE(windowshot::LooksLikeWindow(picture, dialog));
        // The cancel must come before Join, which would otherwise wait for work that can last up
        // to an hour.
        StopNow = 1;
        operation.Join();
    }
}

}  // namespace
