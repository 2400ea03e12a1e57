/*
 * Each socket the client asks for is a FakePop3Socket bound to the next scripted session, and
 * expect checks the client's writing against one expected step.
 */
#include "FakePop3Server.h"

Pop3Socket *FakePop3Server::makeSocket()
{
    return new FakePop3Socket(this, openSession());
}

// Returns true only once the whole expected text has been written, and then consumes it.
bool FakePop3Socket::expect(const Step &step, int pos)
{
    // Takes at most the step's length from the unconsumed writing. If "USER x\r\n" is expected and
    // only "USER" has arrived, that is a prefix, so the socket waits.
    const QByteArray have = written().mid(m_consumed, step.data.size());
    if (!step.data.startsWith(have)) {
        // A mismatch is recorded through problem() with the step position and the trimmed writing,
        // and the script does not advance; tests assert problem() stays empty.
        problem(QStringLiteral("step %1: expected %2, client wrote %3")
                    .arg(pos)
                    .arg(QString::fromLatin1(step.data.trimmed()),
                         QString::fromLatin1(written().mid(m_consumed).trimmed())));
        return false;
    }
    if (have.size() < step.data.size())
        return false; // not written yet
    // Consumes exactly the expected bytes. Any pipelined writing past them stays for the following
    // Expect steps.
    m_consumed += step.data.size();
    return true;
}
