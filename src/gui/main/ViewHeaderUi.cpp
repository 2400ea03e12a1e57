#include "ViewHeaderUi.h"

#include "TfrmViewHeader.h"

#include <QPointer>

void ViewHeaderUi::showMessageView(Mode mode, const QStringList &lines)
{
    // On the heap: the program may end while the window is open, and the
    // parent then takes it along.
    QPointer<TfrmViewHeader> window = new TfrmViewHeader(m_parent);
    window->setHeadersMode(mode == Mode::Headers);
    window->setReasonsMode(mode == Mode::Reasons);
    window->setLines(lines);
    window->exec();
    delete window;
}
