#pragma once

#include "HelpViewer.h"

#include <QObject>
#include <QPointer>
#include <QString>

class Messages;
class QWidget;

// Opens help topics and context numbers in the help viewer. Widgets name
// their context with the dynamic property "helpContext" (an int); a window
// names its default topic with "helpTopic". F1 in a window set up with
// installF1 opens the context of the focused widget.
class HelpSystem : public QObject
{
    Q_OBJECT
public:
    explicit HelpSystem(Messages &messages, QObject *parent = nullptr);
    ~HelpSystem() override;

    static const QString MainTopic; // "Main_Window"

    // The folder of the installed pages; tests point it elsewhere (an empty
    // text restores the search).
    static QString helpFolder();
    static void setHelpFolder(const QString &folder);

    // A context number as "Topic" or "Topic#anchor"; an unknown number
    // opens the main topic.
    static QString topicForContext(int context);
    static QString pageFile(const QString &topic);

    // Shows the topic ("Topic" or "Topic#anchor"); when its page is missing,
    // shows the error box with the page's file name and returns false.
    bool showTopic(const QString &topic);
    bool showContext(int context);

    // The topic for F1 in this widget: the nearest "helpContext" up the
    // parents, else the window's "helpTopic", else the main topic.
    static QString topicFor(const QWidget *widget);
    void installF1(QWidget *window);

    HelpViewer *viewer() const { return m_viewer; }

private:
    Messages &m_messages;
    QPointer<HelpViewer> m_viewer;
};
