#pragma once
// A measurement-plan step sent to another process to run: the step's name and its arguments as name-and-value
// texts; the process that runs it fills in the result code and the result message lines and sends it back.
#include "platform/Arrays.h"
#include "qorcore/foundation/QorObArray.h"

#include <QString>
#include <memory>
#include <utility>

class KVIPRemoteMPArgument : public CObject
{
    DECLARE_SERIAL(KVIPRemoteMPArgument)
public:
    static constexpr quint8 kVersion = 0;

    KVIPRemoteMPArgument() = default;
    KVIPRemoteMPArgument(QString name, QString value)
        : m_argumentName(std::move(name)), m_argumentValue(std::move(value))
    {}
    KVIPRemoteMPArgument(const KVIPRemoteMPArgument& other)
        : CObject(), m_argumentName(other.m_argumentName), m_argumentValue(other.m_argumentValue)
    {}
    KVIPRemoteMPArgument& operator=(const KVIPRemoteMPArgument& other) = default;

    void Serialize(CArchive& ar) override;

    const QString& GetArgumentName() const { return m_argumentName; }
    void SetArgumentName(const QString& name) { m_argumentName = name; }
    const QString& GetArgumentValue() const { return m_argumentValue; }
    void SetArgumentValue(const QString& value) { m_argumentValue = value; }

private:
    QString m_argumentName;
    QString m_argumentValue;
};

class KVIPRemoteMPCommand : public CObject
{
    DECLARE_SERIAL(KVIPRemoteMPCommand)
public:
    static constexpr quint8 kVersion = 0;

    KVIPRemoteMPCommand() = default;
    KVIPRemoteMPCommand(const KVIPRemoteMPCommand& other);
    KVIPRemoteMPCommand& operator=(const KVIPRemoteMPCommand& other);

    // Version, step name, result, the arguments as an object array, the result message lines.
    void Serialize(CArchive& ar) override;

    const QString& GetStepName() const { return m_stepName; }
    void SetStepName(const QString& name) { m_stepName = name; }
    int GetMPResult() const { return m_mpResult; }
    void SetMPResult(const int& result) { m_mpResult = result; }

    // The command takes the argument over and deletes it with itself.
    void AddArgument(KVIPRemoteMPArgument& argument) { m_arguments.Add(argument); }
    void AddArgument(std::unique_ptr<KVIPRemoteMPArgument> argument) { m_arguments.Add(std::move(argument)); }
    quint64 GetNumArgs() const { return m_arguments.GetSize(); }
    KVIPRemoteMPArgument& GetArgument(const quint64& index) { return m_arguments.Get(index); }
    const KVIPRemoteMPArgument& GetArgumentConst(const quint64& index) const { return m_arguments.Get(index); }

    void GetMPResultMessage(CStringArray& lines) const { lines.Copy(m_mpResultMessage); }
    void SetMPResultMessage(const CStringArray& lines) { m_mpResultMessage.Copy(lines); }

    // Empties the step name and deletes the arguments; the result and its message stay.
    void Clear();

private:
    QString m_stepName;
    qint32 m_mpResult = -1;
    QorObArray<KVIPRemoteMPArgument> m_arguments;
    CStringArray m_mpResultMessage;
};
