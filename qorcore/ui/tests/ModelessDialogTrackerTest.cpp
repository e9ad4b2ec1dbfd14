/*
 * Checks that a tracker and its dialog can end in either order. A dialog registers itself when
 * constructed, and closing it ends the tracking at once, while the object is deleted later from
 * the event loop. The first two tests therefore watch it through a QPointer and deliver the
 * pending deletion by hand.
 */
#include "qorcore/ui/ModelessDialogTracker.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// QDialog comes first among the bases, so the dialog part is already built when the helper is
// given this.
class TrackedDialog : public QDialog, public ModelessDialogHelper
{
public:
    explicit TrackedDialog(ModelessDialogTracker& tracker) : ModelessDialogHelper(tracker, this) {}
};

class CountingTracker : public ModelessDialogTracker
{
public:
    int closed = 0;

protected:
    void OnDialogClosed() override { ++closed; }
};

// Deferred deletions normally wait for an event loop. Sending them here, for all objects, makes
// them happen at once.
void DeleteClosedTrackedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ModelessDialogTracker, TracksOneDialogFromCreationToClose)
{
    CountingTracker tracker;
    EXPECT_EQ(tracker.IsAlreadyPopped(true), 0);
    QPointer<TrackedDialog> dialog = new TrackedDialog(tracker);
    EXPECT_EQ(tracker.IsPopped(), 1);
    EXPECT_EQ(tracker.GetDlg(), dialog.data());

    // Asking without activating leaves a hidden dialog hidden.
    EXPECT_EQ(tracker.IsAlreadyPopped(false), 1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(tracker.IsAlreadyPopped(true), 1);
    EXPECT_TRUE(dialog->isVisible());

    dialog->close();
    EXPECT_EQ(tracker.IsPopped(), 0) << "a closed dialog is no longer offered";
    EXPECT_EQ(tracker.closed, 1);
    // Still a valid object: its deletion is only pending until the next line.
    dialog->close();
    DeleteClosedTrackedWindows();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(tracker.closed, 1) << "closing twice ends the tracking once";
    tracker.CloseDialog();
}

TEST(ModelessDialogTracker, OwnerMayGoFirst)
{
    QPointer<TrackedDialog> dialog;
    {
        // Going out of scope with the dialog open, the tracker must delete it directly: no events
        // are processed before the check.
        ModelessDialogTracker tracker;
        dialog = new TrackedDialog(tracker);
        dialog->show();
    }
    EXPECT_TRUE(dialog.isNull()) << "the tracker takes its open dialog with it";

    // A dialog closed but not yet deleted when its tracker goes must not reach back into the tracker.
    {
        ModelessDialogTracker tracker;
        dialog = new TrackedDialog(tracker);
        dialog->show();
        dialog->close();
    }
    DeleteClosedTrackedWindows();
    EXPECT_TRUE(dialog.isNull());
}

TEST(ModelessDialogTracker, WaitEndsWhenTheDialogCloses)
{
    ModelessDialogTracker tracker;
    tracker.WaitTillDialogCloses(); // nothing open: returns at once

    auto* dialog = new TrackedDialog(tracker);
    dialog->show();
    bool nestedReturned = false;
    // Neither timer fires until a loop runs. The outer wait fires this one, which arms the close
    // and then waits itself, so the close arrives in the inner loop and both waits must end.
    QTimer::singleShot(0, dialog, [&] {
        // A second waiter, nested inside the first one's loop, is released by the same close.
        QTimer::singleShot(0, dialog, &QDialog::close);
        tracker.WaitTillDialogCloses();
        nestedReturned = true;
    });
    tracker.WaitTillDialogCloses();
    EXPECT_TRUE(nestedReturned);
    EXPECT_EQ(tracker.IsPopped(), 0);
    DeleteClosedTrackedWindows();
}

} // namespace
