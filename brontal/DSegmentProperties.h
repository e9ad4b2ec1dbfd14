#pragma once
// The property dialogs of the three link types. Each holds a copy of the link's values; the link reads them back
// only when the dialog closes through OK, "Previous" or "Next", so Cancel leaves the link exactly as it was.
#include <QDialog>
#include <QString>
#include <QVector>

#include <cstddef>

class QButtonGroup;
class QHBoxLayout;
class QVBoxLayout;
class QorDataExchange;
class Segment;

// What the three dialogs share: name, the parameter table (nominal edits, offsets shown only, three rows of
// calibration flags), the joint variable and its limits, and the Previous / Next / Zero buttons.
class SegmentPropertyDialog : public QDialog
{
    Q_OBJECT

public:
    enum {
        IDC_COMPONENT = 1007, IDC_SHIFT = 1008, IDC_ENCODER_PLUS = 1009, IDC_ENCODER_MINUS = 1010,
        IDC_ANOTHER_PLUS = 1011, IDC_ANOTHER_MINUS = 1012, IDC_ANOTHER_ENABLE = 1013, IDC_ANOTHER_OFFSET = 1014,
        IDC_ZERO = 1023, IDC_ENCODER_VALUE = 1067, IDC_NAME = 1068, IDC_PREVIOUS = 1070, IDC_NEXT = 1071,
        IDC_LIMIT_MIN = 1073, IDC_LIMIT_MAX = 1074
    };
    static constexpr int kMaxColumns = 7;

    // The radio index of a component code in this dialog's family; -1 when the family has no such component.
    int ComponentIndex(int code) const;
    int ComponentCode(int index) const;

    // Copies the joint variable, name and limits of the link into the members, and back.
    void LoadCommon(const Segment& segment);
    void StoreCommon(Segment& segment) const;

    // Copies the parameter table of a link into the members, and back. fields gives the addresses of a parameter
    // set's values in column order, flags those of a flag row.
    template <class Link, class FieldsOf, class FlagsOf>
    void LoadParameters(Link& link, FieldsOf fields, FlagsOf flags)
    {
        CopyColumns(fields(link.nominalValues), m_nominal);
        CopyColumns(fields(link.offsetValues), m_offset);
        ReadFlags(flags(link.fullCalFlags), m_flags[0]);
        ReadFlags(flags(link.driftCalFlags), m_flags[1]);
        ReadFlags(flags(link.customCalFlags), m_flags[2]);
    }
    template <class Link, class FieldsOf, class FlagsOf>
    void StoreParameters(Link& link, FieldsOf fields, FlagsOf flags) const
    {
        StoreColumns(m_nominal, fields(link.nominalValues));
        StoreColumns(m_offset, fields(link.offsetValues));
        WriteFlags(m_flags[0], flags(link.fullCalFlags));
        WriteFlags(m_flags[1], flags(link.driftCalFlags));
        WriteFlags(m_flags[2], flags(link.customCalFlags));
    }

    // Runs the dialog modally: true after OK, "Previous" (navigate -1) or "Next" (+1), false after Cancel.
    bool Run(int& navigate);

    QString m_name;
    double m_nominal[kMaxColumns] = {};
    double m_offset[kMaxColumns] = {};
    int m_flags[3][kMaxColumns] = {};   // full, partial, custom
    int m_component = 0;                // radio index, -1 for a code the family does not know
    double m_shiftValue = 0.0;
    int m_encoderIsMinus = 0;
    int m_useEncoder = 1;
    double m_encoderValue = 0.0;
    int m_useAnotherEncoderAlso = 0;
    int m_anotherEncoderIsMinus = 0;
    int m_anotherEncoderIndexOffset = 0;
    double m_encoderLimitMin = -180.0;
    double m_encoderLimitMax = 180.0;

public slots:
    void accept() override;

protected:
    struct Column
    {
        const char* label;
        int nominal, offset, full, partial, custom;
    };
    struct Choice
    {
        const char* label;
        int code;
    };
    SegmentPropertyDialog(unsigned templateId, const QString& caption, const QVector<Column>& columns,
                          const QVector<Choice>& choices, int encoderEnableId, QWidget* parent);

    void showEvent(QShowEvent* event) override;
    virtual void DoDataExchange(QorDataExchange& dx);
    bool UpdateData(bool save);
    // Extra rows a family puts below the parameter table.
    QVBoxLayout* Body() const { return m_body; }
    QHBoxLayout* ButtonRow() const { return m_buttons; }

private:
    template <class Pointers>
    static void CopyColumns(const Pointers& from, double* to)
    {
        for (std::size_t i = 0; i < from.size(); ++i)
            to[i] = *from[i];
    }
    template <class Pointers>
    static void StoreColumns(const double* from, const Pointers& to)
    {
        for (std::size_t i = 0; i < to.size(); ++i)
            *to[i] = from[i];
    }
    template <class Pointers>
    static void ReadFlags(const Pointers& from, int* to)
    {
        for (std::size_t i = 0; i < from.size(); ++i)
            to[i] = *from[i] ? 1 : 0;
    }
    template <class Pointers>
    static void WriteFlags(const int* from, const Pointers& to)
    {
        for (std::size_t i = 0; i < to.size(); ++i)
            *to[i] = from[i] == 1;
    }
    void OnNavigate(int direction);
    void OnZero();
    int m_templateId;
    QVector<Column> m_columns;
    QVector<Choice> m_choices;
    int m_encoderEnableId;
    int m_navigate = 0;
    bool m_initialised = false;
    QButtonGroup* m_componentGroup = nullptr;
    QVBoxLayout* m_body = nullptr;
    QHBoxLayout* m_buttons = nullptr;
};

class Segment6DOF;

class DSegmentProperties : public SegmentPropertyDialog
{
    Q_OBJECT

public:
    enum { IDD = 1000, IDC_ENCODER_ENABLE = 1046, IDC_INVERT = 1072 };
    explicit DSegmentProperties(Segment6DOF& segment, QWidget* parent = nullptr);

private:
    void OnInvert();
    void OnAnotherEncoder();
};

class DSegmentDHProp : public SegmentPropertyDialog
{
    Q_OBJECT

public:
    enum { IDD = 1001, IDC_ENCODER_ENABLE = 1020, IDC_JOINT_MASS = 1076, IDC_LINK_MASS = 1077, IDC_CG_X = 1078 };
    explicit DSegmentDHProp(QWidget* parent = nullptr);

    double m_jointMass = 0.0;
    double m_linkMass = 0.0;
    double m_linkCG[3] = {};

protected:
    void DoDataExchange(QorDataExchange& dx) override;
};

class DSegmentHRProp : public SegmentPropertyDialog
{
    Q_OBJECT

public:
    enum { IDD = 1002, IDC_ENCODER_ENABLE = 1020 };
    explicit DSegmentHRProp(QWidget* parent = nullptr);
};
