#pragma once
// The value dialog: a question and one answer field, read as text, an integer or a floating-point number, with
// an optional range, an optional browse button and an Apply button that a caller's AskUserCallback serves. The
// answer is checked on OK and Apply; a bad one keeps the dialog open with a message saying what is wanted.
#include "qorcore/foundation/AskUserCallback.h"
#include "qorcore/foundation/QorUserPrompter.h"

#include <QDialog>
#include <QStringList>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QorDataExchange;

class DAskUser : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 21009, IDC_QUESTION = 8038, IDC_ANSWER = 8025, IDC_BROWSE = 8184, IDC_APPLY = 8195 };
    enum AnswerKind { TextAnswer = 0, IntegerAnswer = 1, FloatAnswer = 2 };

    explicit DAskUser(QWidget* parent = nullptr, const COLORREF* colour = nullptr,
                      const QorFontDescription* font = nullptr);

    // Checks the answer in the field; false (after saying why) when it is not of the asked kind or out of range.
    bool ValidateAnswer();

    QString m_answer;
    QString m_question;
    int m_answerKind = TextAnswer;
    int m_rangeCheck = 0;
    int m_intMin = 0;
    int m_intMax = 0;
    double m_floatMin = 0;
    double m_floatMax = 0;
    int m_noCancel = 0;
    AskUserCallback* m_callback = nullptr;

    // Whether an Apply reached the caller, and the answer it applied last.
    bool Applied() const { return m_applied; }
    QString LastAppliedAnswer() const { return m_lastApplied; }

public slots:
    void accept() override;
    void reject() override;
    void OnBrowse();
    void OnApply();

    // The dialog is prepared right before it first appears: its window flags must be final by then.
    void setVisible(bool visible) override;

protected:
    void done(int result) override;

private:
    void OnInitDialog();
    bool UpdateData(bool save);
    void DoDataExchange(QorDataExchange& dx);

    std::optional<COLORREF> m_colour;
    std::optional<QorFontDescription> m_font;
    QString m_initialAnswer;
    QString m_lastApplied;
    bool m_applied = false;
    bool m_initialised = false;
    int m_browseWanted = 0;
    int m_applyWanted = 0;
    QLabel* m_questionLabel = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Pick one of several texts from a drop-down list; OK needs a choice.
class DAskUserPullDown : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 21037, IDC_CHOICES = 8144, IDC_QUESTION = 8038 };

    explicit DAskUserPullDown(QWidget* parent = nullptr);

    QString m_answer;
    QString m_question;
    QStringList m_choices;
    int m_noCancel = 0;

    QComboBox* Choices() const { return m_combo; }

    void setVisible(bool visible) override;

public slots:
    void accept() override;

protected:
    void done(int result) override;

private:
    void OnSelectionChanged(int index);

    bool m_initialised = false;
    QLabel* m_questionLabel = nullptr;
    QComboBox* m_combo = nullptr;
    QPushButton* m_cancel = nullptr;
};
