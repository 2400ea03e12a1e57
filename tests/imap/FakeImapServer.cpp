#include "FakeImapServer.h"

Pop3Socket *FakeImapServer::makeSocket()
{
    return new FakeImapSocket(this, openSession());
}

// The client's next line against a Command or Data step: false while the
// line is not complete yet, or when it differs (a problem is noted).
bool FakeImapSocket::expect(const Step &step, int pos)
{
    const qsizetype end = written().indexOf("\r\n", m_consumed);
    if (end < 0)
        return false;
    QByteArray line = written().mid(m_consumed, end - m_consumed);
    if (step.kind == Step::Command) {
        const qsizetype space = line.indexOf(' ');
        const QByteArray tag = space > 0 ? line.left(space) : QByteArray();
        if (!tag.isEmpty() && line.mid(space + 1) == step.data) {
            m_openTags << tag;
            m_consumed = end + 2;
            return true;
        }
    } else if (line == step.data) {
        m_consumed = end + 2;
        return true;
    }
    problem(QStringLiteral("step %1: expected %2, client wrote %3")
                .arg(pos)
                .arg(QString::fromUtf8(step.data), QString::fromUtf8(line)));
    return false;
}

bool FakeImapSocket::answer(QByteArray &data, int pos)
{
    if (!data.startsWith('$'))
        return true;
    if (m_openTags.isEmpty()) {
        problem(QStringLiteral("step %1: no command to answer").arg(pos));
        return false;
    }
    data = m_openTags.takeFirst() + data.mid(1);
    return true;
}
