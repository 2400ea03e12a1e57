#include "HelpSystem.h"

#include "HelpViewer.h"
#include "core/Messages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QShortcut>
#include <QWidget>

const QString HelpSystem::MainTopic = QStringLiteral("Main_Window");

namespace {

QString &folderOverride()
{
    static QString folder;
    return folder;
}

bool hasPages(const QString &folder)
{
    return QFileInfo::exists(folder + QStringLiteral("/index.html"));
}

struct ContextRange
{
    int first;
    int last;
    const char *topic;
};

// Context numbers of the controls, grouped by the page that explains them.
const ContextRange Contexts[] = {
    {2000, 2003, "Rule_Editors"},
    {2010, 2010, "Spam_Settings"},
    {2020, 2023, "General_Settings#logfile"},
    {2030, 2030, "General_Settings#mailer"},
    {2040, 2080, "General_Settings#automatic"},
    {2301, 2303, "General_Settings#alarm"},
    {2350, 2350, "General_Settings#connection"},
    {3010, 3010, "Main_Window#check"},
};

} // namespace

HelpSystem::HelpSystem(Messages &messages, QObject *parent) : QObject(parent), m_messages(messages) {}

HelpSystem::~HelpSystem()
{
    delete m_viewer.data();
}

QString HelpSystem::helpFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    // Beside an installed program (wherever it was installed to), then where
    // the build was configured to install, then the source tree of a build.
    const QString candidates[] = {
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/vexilo/help")),
        QStringLiteral(VEXILO_DATADIR "/help"),
        QStringLiteral(VEXILO_SOURCE_HELPDIR),
    };
    for (const QString &c : candidates)
        if (hasPages(c))
            return c;
    return candidates[1];
}

void HelpSystem::setHelpFolder(const QString &folder)
{
    folderOverride() = folder;
}

QString HelpSystem::topicForContext(int context)
{
    for (const ContextRange &r : Contexts)
        if (context >= r.first && context <= r.last)
            return QString::fromLatin1(r.topic);
    return MainTopic;
}

QString HelpSystem::pageFile(const QString &topic)
{
    const QString name = topic.section(QLatin1Char('#'), 0, 0);
    return helpFolder() + QLatin1Char('/') + name + QStringLiteral(".html");
}

bool HelpSystem::showTopic(const QString &topic)
{
    const QString file = pageFile(topic);
    if (!m_viewer)
        m_viewer = new HelpViewer;
    // A modal dialog blocks every window but its own: help asked for while
    // one is open becomes that dialog's window, so it can be read, scrolled
    // and closed, and stands in front of the dialog. Only a window of the
    // dialog kind is the dialog's for the window manager too (a plain child
    // window went under the general settings, which stay on top).
    QWidget *owner = QApplication::activeModalWidget();
    if (owner == m_viewer)
        owner = m_viewer->parentWidget();
    if (m_viewer->parentWidget() != owner) {
        const Qt::WindowFlags ownWindow = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
        m_viewer->setParent(owner, owner ? ownWindow : Qt::WindowFlags(Qt::Window));
    }
    if (!m_viewer->showPage(file, topic.section(QLatin1Char('#'), 1))) {
        m_messages.error(QStringLiteral("Unable to open help file - ") + QDir::toNativeSeparators(file) +
                         QLatin1Char('.'));
        return false;
    }
    return true;
}

bool HelpSystem::showContext(int context)
{
    return showTopic(topicForContext(context));
}

QString HelpSystem::topicFor(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant context = w->property("helpContext");
        if (context.isValid())
            return topicForContext(context.toInt());
        const QVariant topic = w->property("helpTopic");
        if (topic.isValid())
            return topic.toString();
        if (w->isWindow())
            break;
    }
    return MainTopic;
}

void HelpSystem::installF1(QWidget *window)
{
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_F1), window);
    shortcut->setObjectName(QStringLiteral("helpShortcut"));
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, window] {
        QWidget *focus = QApplication::focusWidget();
        showTopic(topicFor(focus && focus->window() == window ? focus : window));
    });
}
