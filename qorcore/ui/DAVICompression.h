#pragma once
// "Video Compression": which compressor a recording uses and, for a compressor that has one, its quality. It
// answers the recorders' requests for compression once InstallQorDialogs has installed it; without a widget
// application, or asked from another thread, the request counts as cancelled.
#include "qorcore/graphics/AVICompression.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QSlider;

class DAVICompression : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 21048, IDC_COMPRESSOR = 1000, IDC_QUALITY = 1001, IDC_QUALITY_VALUE = 1002 };

    // Starts from the options given; a codec this build does not offer starts as full frames.
    explicit DAVICompression(const AVICompressionOptions& options, QWidget* parent = nullptr);

    // The options as the controls show them.
    AVICompressionOptions Options() const;

    // The chooser: runs the dialog modally and leaves the confirmed choice in options; false when cancelled.
    static bool Choose(AVICompressionOptions& options);

private:
    void OnCompressorChanged();

    QComboBox* m_compressor;
    QSlider* m_quality;
    QLabel* m_qualityValue;
};

// Makes the dialog the process's compression chooser.
void InstallAVICompressionDialog();
