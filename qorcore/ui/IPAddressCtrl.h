#pragma once
// The IPv4 address control: an edit field that takes a dotted address. Empty fields count as 0, so a partly typed
// address reads back as the control of the class library gives it.
#include <QLineEdit>

class IPAddressCtrl : public QLineEdit
{
    Q_OBJECT
public:
    explicit IPAddressCtrl(QWidget* parent = nullptr);

    // The address in host byte order (first octet in the highest byte).
    void SetAddress(quint32 address);
    quint32 GetAddress() const;

    // The four numbers of a dotted address; false unless the text is four numbers of 0 to 255 separated by dots.
    static bool ParseDotted(const QString& text, quint32& address);
};
