#include "ViewHeaderUi.h"

#include "TfrmViewHeader.h"

#include <QApplication>
#include <QPointer>

void ViewHeaderUi::showMessageView(Mode mode, const QStringList &lines)
{
    // A view asked for from a modal dialog (the Deleted e-mail window) is
    // that dialog's window, so it opens above it. On the heap: the program
    // may end while the window is open, and the parent then takes it along.
    QWidget *modal = QApplication::activeModalWidget();
    QPointer<TfrmViewHeader> window = new TfrmViewHeader(modal && modal->isVisible() ? modal : m_parent);
    window->setHeadersMode(mode == Mode::Headers);
    window->setReasonsMode(mode == Mode::Reasons);
    window->setLines(lines);
    window->exec();
    delete window;
}
