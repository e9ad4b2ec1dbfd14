/*
 * Lets the user pick a video compressor and a quality, and hands the result back as
 * AVICompressionOptions. InstallAVICompressionDialog registers Choose as the chooser; Choose
 * builds the dialog from the caller's options, runs it and writes them back on OK. The controls
 * themselves hold the state in between, and Options reads it out of them.
 */
#include "qorcore/ui/DAVICompression.h"

#include "platform/HandlerCall.h"
#include "qorcore/ui/DialogKit.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

DAVICompression::DAVICompression(const AVICompressionOptions& options, QWidget* parent) : QDialog(parent)
{
    using dialogkit::WithId;
    setObjectName(QStringLiteral("DAVICompression"));
    setWindowTitle(QStringLiteral("Video Compression"));

    m_compressor = WithId(new QComboBox(this), IDC_COMPRESSOR);
    // The codec number travels as item data, so Options does not depend on the order or the names
    // of the entries.
    for (const AVICodecInfo& codec : OfferedAVICodecs())
        m_compressor->addItem(codec.name, int(codec.codec));
    // findData gives -1 for a codec that is not in the list; the maximum turns that into the first
    // entry.
    m_compressor->setCurrentIndex(std::max(0, m_compressor->findData(int(options.codec))));

    m_quality = WithId(new QSlider(Qt::Horizontal, this), IDC_QUALITY);
    m_quality->setRange(1, 100);
    m_quality->setPageStep(10);
    m_quality->setValue(std::clamp(options.quality, 1, 100));
    m_qualityValue = WithId(new QLabel(this), IDC_QUALITY_VALUE);
    // Room for the widest value is reserved, so the slider does not change its length as the
    // number goes from 9 to 10 or 100.
    m_qualityValue->setMinimumWidth(m_qualityValue->fontMetrics().horizontalAdvance(QStringLiteral("100")));
    // The label is not connected yet when the slider gets its starting value, so the first number
    // is set by hand.
    m_qualityValue->setNum(m_quality->value());
    connect(m_quality, &QSlider::valueChanged, m_qualityValue, qOverload<int>(&QLabel::setNum));
    connect(m_compressor, &QComboBox::currentIndexChanged, this,
            GuardedSlot(this, &DAVICompression::OnCompressorChanged, "DAVICompression: compressor"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Compressor:"), this), 0, 0);
    grid->addWidget(m_compressor, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Compression Quality:"), this), 1, 0);
    grid->addWidget(m_quality, 1, 1);
    grid->addWidget(m_qualityValue, 1, 2);
    grid->setColumnMinimumWidth(1, 200);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(dialogkit::OkCancelRow(*this).row);
    // The starting entry was selected before the signal was connected, so the quality controls are
    // brought into line with it here.
    OnCompressorChanged();
}

// The quality is returned even for a codec without one, whose slider is merely disabled.
AVICompressionOptions DAVICompression::Options() const
{
    AVICompressionOptions options;
    options.codec = AVICompressionOptions::Codec(m_compressor->currentData().toInt());
    options.quality = m_quality->value();
    return options;
}

void DAVICompression::OnCompressorChanged()
{
    // Full frames and lossless codecs have no quality to set.
    const bool hasQuality = AVICodecDescription(Options().codec).hasQuality;
    // Disabling keeps the slider's value, so it is still there when the user returns to a codec
    // with a quality.
    m_quality->setEnabled(hasQuality);
    m_qualityValue->setEnabled(hasQuality);
}

bool DAVICompression::Choose(AVICompressionOptions& options)
{
    // Windows belong to the user-interface thread; elsewhere the request is answered as a program without a
    // display answers it.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return false;
    DAVICompression dialog(options, QApplication::activeWindow());
    dialogkit::UseLanguageFont(dialog, IDD);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Written on OK alone; a cancelled dialog leaves the caller's options untouched.
    options = dialog.Options();
    return true;
}

void InstallAVICompressionDialog()
{
    SetAVICompressionChooser(&DAVICompression::Choose);
}
