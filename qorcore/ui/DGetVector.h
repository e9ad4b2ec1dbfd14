#pragma once
// Enter a point, a direction or a unit vector, optionally with a name. With a working frame and a scale the user
// sees and types the vector in that frame and unit; the caller always gets it back in its own frame.
#include "qorcore/math/Transform.h"
#include "qorcore/math/Vector.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QorDataExchange;

class DGetVector : public QDialog
{
    Q_OBJECT
public:
    enum {
        IDD = 21013, IDC_NAME_LABEL = 8019, IDC_NAME = 8065, IDC_X_LABEL = 8005, IDC_Y_LABEL = 8006,
        IDC_Z_LABEL = 8007, IDC_X = 8002, IDC_Y = 8003, IDC_Z = 8004
    };

    explicit DGetVector(QWidget* parent = nullptr);

    void SetTransformAndScaleConversion(const Transform& frame, double scale);
    void SetDirectionVector() { m_direction = true; }
    void SetUnitVector()
    {
        m_unit = true;
        m_direction = true;
    }
    void SetShowName(bool on) { m_showName = on; }
    void SetDisplayVector(const Vector& v);
    void GetDisplayVector(Vector& v) const;
    void SetName(const QString& name) { m_name = name; }
    void GetName(QString& name) const { name = m_name; }

    // Each runs the dialog modally; 1 with the vector (and name) written back on OK, 0 on Cancel.
    static int AskUnitVector(Vector& v);
    static int AskUnitVector(Vector& v, const Transform& frame, double scale);
    static int AskDirectionVector(Vector& v);
    static int AskDirectionVector(Vector& v, const Transform& frame, double scale);
    static int AskPoint(Vector& v);
    static int AskPoint(Vector& v, const Transform& frame, double scale);
    static int AskNamedPoint(Vector& v, QString& name);

    // The shown values.
    double m_x = 0;
    double m_y = 0;
    double m_z = 0;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool UpdateData(bool save);
    void DoDataExchange(QorDataExchange& dx);
    static int Run(DGetVector& dialog, Vector& v);

    QString m_xLabel;
    QString m_yLabel;
    QString m_zLabel;
    QString m_name;
    Transform m_frame;
    double m_scale = 1.0;
    bool m_frameGiven = false;
    bool m_unit = false;
    bool m_direction = false;
    bool m_showName = false;
    bool m_initialised = false;
};
