/*
 * Copies and streams a remote step with its arguments and result; the same layout carries the
 * command out and the answer back.
 */
#include "qorcore/link/messages/KVIPRemoteMPCommand.h"

IMPLEMENT_SERIAL(KVIPRemoteMPArgument, CObject, 0)
IMPLEMENT_SERIAL(KVIPRemoteMPCommand, CObject, 0)

void KVIPRemoteMPArgument::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion << m_argumentName << m_argumentValue;
        return;
    }
    quint8 version = 0;
    ar >> version >> m_argumentName >> m_argumentValue;
}

KVIPRemoteMPCommand::KVIPRemoteMPCommand(const KVIPRemoteMPCommand& other)
    : CObject(), m_stepName(other.m_stepName), m_mpResult(other.m_mpResult), m_arguments(other.m_arguments)
{
    m_mpResultMessage.Copy(other.m_mpResultMessage);
}

KVIPRemoteMPCommand& KVIPRemoteMPCommand::operator=(const KVIPRemoteMPCommand& other)
{
    // Self-assignment is skipped so the arguments are not replaced from themselves.
    if (&other != this) {
        m_stepName = other.m_stepName;
        m_arguments = other.m_arguments;
        m_mpResult = other.m_mpResult;
        m_mpResultMessage.Copy(other.m_mpResultMessage);
    }
    return *this;
}

void KVIPRemoteMPCommand::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion << m_stepName << m_mpResult;
    } else {
        quint8 version = 0;
        ar >> version >> m_stepName >> m_mpResult;
    }
    // Both arrays handle either direction themselves, so they stand outside the branch and follow
    // the plain fields in the same order.
    m_arguments.SerializeObArray(ar);
    m_mpResultMessage.Serialize(ar);
}

void KVIPRemoteMPCommand::Clear()
{
    // After this GetMPResult still gives the last code set, not the initial -1.
    m_stepName.clear();
    m_arguments.DeleteAll();
}
