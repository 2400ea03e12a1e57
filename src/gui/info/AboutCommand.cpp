#include "AboutCommand.h"

AboutCommand::AboutCommand(const Context &context) : m_ctx(context) {}

AboutCommand::~AboutCommand() = default;

void AboutCommand::btAboutClick(TfrmAbout::Page page)
{
    // The tray menu still opens while the box is up: it opens no second one.
    if (m_box)
        return;
    if (m_ctx.pauseCheck)
        m_ctx.pauseCheck();
    TfrmAbout box(
        {m_ctx.store, m_ctx.messages, m_ctx.openUrl, [this](const QString &name) { m_sounds.play(name); }},
        m_ctx.parent);
    m_box = &box;
    box.setPage(page);
    box.exec();
    m_box = nullptr;
    if (m_ctx.resumeCheck)
        m_ctx.resumeCheck();
}
