#include "DialogTestSupport.h"
#include "qorcore/graphics/CAVIFile.h"
#include "qorcore/ui/DAVICompression.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/QorDataExchange.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSlider>

#include <thread>

namespace {

class DAVICompressionTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        m_previousChooser = SetAVICompressionChooser({});
        InstallAVICompressionDialog();
    }
    void TearDown() override
    {
        SetAVICompressionChooser(std::move(m_previousChooser));
        DialogTest::TearDown();
    }

    static QComboBox& Compressor(DAVICompression& dialog)
    {
        return *static_cast<QComboBox*>(QorDataExchange::FindControl(dialog, DAVICompression::IDC_COMPRESSOR));
    }
    static QSlider& Quality(DAVICompression& dialog)
    {
        return *static_cast<QSlider*>(QorDataExchange::FindControl(dialog, DAVICompression::IDC_QUALITY));
    }
    static void Press(DAVICompression& dialog, int button)
    {
        static_cast<QPushButton*>(QorDataExchange::FindControl(dialog, button))->click();
    }
    // The stream handler's fourcc of a recording, at its fixed place in the headers.
    static QByteArray Handler(const QString& path)
    {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll().mid(112, 4) : QByteArray();
    }

    AVICompressionChooser m_previousChooser;
};

// The user picks Motion JPEG and a quality in the dialog a recording opens, and the recording is made with them;
// the next request shows that choice again.
TEST_F(DAVICompressionTest, TheChoiceInTheDialogReachesTheRecording)
{
    const QString path = m_dir.filePath(QStringLiteral("clip.avi"));
    QStringList listed;
    bool qualityForFullFrames = true;
    WhenShown<DAVICompression>([&](DAVICompression& dialog) {
        QComboBox& compressor = Compressor(dialog);
        for (int i = 0; i < compressor.count(); ++i)
            listed << compressor.itemText(i);
        qualityForFullFrames = Quality(dialog).isEnabled();
        compressor.setCurrentIndex(compressor.findText(QStringLiteral("Motion JPEG")));
        EXPECT_TRUE(Quality(dialog).isEnabled());
        Quality(dialog).setValue(60);
        Press(dialog, dialogkit::IDOK);
    });
    CAVIFile avi;
    ASSERT_EQ(avi.OpenNewAVI(path, 10, 16, 16, 24, true, true), 1);
    EXPECT_TRUE(avi.IsCompressed());
    EXPECT_EQ(avi.GetCompression(), (AVICompressionOptions{ AVICompressionOptions::MotionJPEG, 60 }));
    QImage frame(16, 16, QImage::Format_RGB32);
    frame.fill(Qt::darkCyan);
    EXPECT_EQ(avi.AppendFrame(frame, 0, 0, 16, 16), 1);
    avi.CloseAVI();
    EXPECT_EQ(Handler(path), QByteArray("MJPG"));
    ASSERT_GE(listed.size(), 2);
    EXPECT_EQ(listed.front(), QStringLiteral("Full Frames (Uncompressed)"));
    EXPECT_TRUE(listed.contains(QStringLiteral("Motion JPEG")));
    EXPECT_FALSE(qualityForFullFrames);

    // Cancelled with compression required: no recording, and the dialog had started from the last choice.
    AVICompressionOptions shown;
    WhenShown<DAVICompression>([&](DAVICompression& dialog) {
        shown = dialog.Options();
        Press(dialog, dialogkit::IDCANCEL);
    });
    QFile::remove(path);
    EXPECT_EQ(avi.OpenNewAVI(path, 10, 16, 16, 24, true, true), 0);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(shown, (AVICompressionOptions{ AVICompressionOptions::MotionJPEG, 60 }));

    // Cancelled without the requirement: full frames.
    WhenShown<DAVICompression>([&](DAVICompression& dialog) { Press(dialog, dialogkit::IDCANCEL); });
    ASSERT_EQ(avi.OpenNewAVI(path, 10, 16, 16, 24, true, false), 1);
    EXPECT_FALSE(avi.IsCompressed());
    avi.CloseAVI();
    EXPECT_EQ(Handler(path), QByteArray("DIB "));
}

// A lossless codec has no quality; a codec this build does not offer starts the dialog at full frames.
TEST_F(DAVICompressionTest, QualityOnlyWhereTheCodecHasOne)
{
    DAVICompression lossless({ AVICompressionOptions::FFV1, 50 });
    if (Compressor(lossless).findData(int(AVICompressionOptions::FFV1)) >= 0) {
        EXPECT_EQ(lossless.Options().codec, AVICompressionOptions::FFV1);
        EXPECT_FALSE(Quality(lossless).isEnabled());
    }
    DAVICompression unknown({ AVICompressionOptions::Codec(99), 50 });
    EXPECT_EQ(unknown.Options().codec, AVICompressionOptions::FullFrames);
}

// Off the user-interface thread no window opens: the request is cancelled at once.
TEST_F(DAVICompressionTest, AnotherThreadGetsTheHeadlessAnswer)
{
    AVICompressionOptions options{ AVICompressionOptions::MotionJPEG, 80 };
    bool chosen = true;
    std::thread worker([&] { chosen = ChooseAVICompression(options); });
    worker.join();
    EXPECT_FALSE(chosen);
    EXPECT_EQ(options, (AVICompressionOptions{ AVICompressionOptions::MotionJPEG, 80 }));
}

} // namespace
