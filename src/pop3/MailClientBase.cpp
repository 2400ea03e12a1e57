#include "MailClientBase.h"

#include "SslPop3Socket.h"
#include "core/Text.h"

namespace {

const QString CanceledText = QStringLiteral("Operation has been canceled");

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
}

} // namespace

MailClientBase::MailClientBase(QList<quint16> tlsPorts, QObject *parent)
    : QObject(parent), m_factory([] { return new SslPop3Socket; }), m_tlsPorts(std::move(tlsPorts))
{
    qRegisterMetaType<Pop3Outcome>();
    qRegisterMetaType<MailClientBase::Operation>();
    m_idleTimer.setSingleShot(true);
    // A kept session locks the mailbox: the user's own mail program cannot
    // get in while it lasts.
    m_idleTimer.setInterval(60 * 1000);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        if (!m_running && Connected())
            Disconnect();
    });
}

void MailClientBase::FlagDelete(int i)
{
    if (i >= 0 && i < m_info.count())
        m_info[i].setDeleteFlag(true);
}

void MailClientBase::FlagRetrieve(int i)
{
    if (i >= 0 && i < m_info.count())
        m_info[i].setRetrieveFlag(true);
}

void MailClientBase::ClearFlags(int i)
{
    if (i >= 0 && i < m_info.count()) {
        m_info[i].setDeleteFlag(false);
        m_info[i].setRetrieveFlag(false);
    }
}

std::optional<QString> MailClientBase::credentialsProblem() const
{
    if (Text::isBlank(UserName))
        return QStringLiteral("No user name was given");
    if (Password.isEmpty())
        return QStringLiteral("No password was given");
    // A line break would let the text end the command and start another.
    if (hasLineBreak(UserName))
        return QStringLiteral("The user name contains a line break");
    if (hasLineBreak(Password))
        return QStringLiteral("The password contains a line break");
    return std::nullopt;
}

bool MailClientBase::begin(Operation op)
{
    if (m_running) {
        // A caller bug, not a server failure: the running operation goes on.
        QTimer::singleShot(0, this, [this, op] {
            Q_EMIT finished(op, Pop3Outcome::failure(Pop3Outcome::SocketError,
                                                     QStringLiteral("Another operation is running")));
        });
        return false;
    }
    m_idleTimer.stop();
    m_op = op;
    m_running = true;
    ++m_generation;
    m_reused = false;
    m_replaced = false;
    m_quitting = false;
    m_replies = 0;
    beginOwn();
    return true;
}

bool MailClientBase::waitForGoodbye(Operation op)
{
    // The goodbye of a kept session (its idle close) takes a few seconds at
    // most; an operation asked for meanwhile starts when it is over.
    if (!m_running || m_op != Operation::Disconnect || m_waiting)
        return false;
    m_waiting = op;
    return true;
}

void MailClientBase::startWaiting()
{
    const Operation op = *std::exchange(m_waiting, std::nullopt);
    if (std::exchange(m_waitingCanceled, false)) {
        begin(op);
        return failLater(Pop3Outcome::Canceled, CanceledText);
    }
    if (op == Operation::FetchHeaders)
        FetchHeaders();
    else if (op == Operation::ProcessFlagged)
        ProcessFlagged();
    else
        startOwn(op);
}

void MailClientBase::succeed()
{
    finish(Pop3Outcome::success());
}

void MailClientBase::fail(Pop3Outcome::Kind kind, QString text)
{
    if (!m_running)
        return;
    // Closed without another command: the server removes or moves nothing
    // more of this session.
    dropConnection(hasConnection());
    if (kind != Pop3Outcome::NegativeReply)
        Q_EMIT OnError(text);
    finish(Pop3Outcome::failure(kind, text));
}

void MailClientBase::failLater(Pop3Outcome::Kind kind, const QString &text)
{
    QTimer::singleShot(0, this, [this, kind, text, gen = m_generation] {
        if (m_running && gen == m_generation)
            fail(kind, text);
    });
}

void MailClientBase::finish(const Pop3Outcome &outcome)
{
    if (!m_running)
        return;
    m_running = false;
    m_quitting = false;
    m_afterLogin = nullptr;
    // Every run ends with no flag set, so a later run can never delete or
    // move a message that nobody confirmed again.
    if (m_op == Operation::ProcessFlagged)
        m_info.clearAllFlags();
    const Operation op = m_op;
    Q_EMIT finished(op, outcome);
    if (op == Operation::Disconnect && m_waiting && !m_running)
        startWaiting();
}
