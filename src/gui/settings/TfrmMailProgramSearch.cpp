/*
 * Row 0 of the list is "Other", and the rows after it follow knownPrograms() in order, so row n
 * stands for knownPrograms()[n - 1]. OK and a double-click both run search: "Other" opens a file
 * chooser, while a known program opens a TfrmFileSearch for that program's executable and takes
 * the file picked there. OK then closes this dialog; a double-click leaves it open.
 */
#include "TfrmMailProgramSearch.h"

#include "TfrmFileSearch.h"
#include "core/Messages.h"
#include "settings/MailProgramPath.h"
#include "settings/ProgramPlaces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmMailProgramSearch::TfrmMailProgramSearch(Messages &messages, QWidget *parent)
    : QDialog(parent), m_messages(messages)
{
    setWindowTitle(QStringLiteral("Search for mail program"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select your mail program")));
    lbWhich = new QListWidget;
    lbWhich->setObjectName(QStringLiteral("lbWhich"));
    lbWhich->addItem(QStringLiteral("Other"));
    for (const auto &program : MailProgramPath::knownPrograms())
        lbWhich->addItem(program.name);
    lbWhich->setCurrentRow(0);
    layout->addWidget(lbWhich);

    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("btCancel"));
    // Enter goes to OK, not Cancel.
    cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TfrmMailProgramSearch::btOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbWhich, &QListWidget::itemDoubleClicked, this, &TfrmMailProgramSearch::lbWhichDblClick);
}

void TfrmMailProgramSearch::btOKClick()
{
    runGuarded(m_messages, [this] { search(); });
    // The dialog is accepted even when the search gave nothing; chosenProgram is then empty or
    // keeps an earlier file.
    accept();
}

void TfrmMailProgramSearch::lbWhichDblClick()
{
    runGuarded(m_messages, [this] { search(); });
}

void TfrmMailProgramSearch::search()
{
    const int row = lbWhich->currentRow();
    // Row -1 (no selection) is treated as "Other". Cancelling the chooser keeps any earlier
    // result.
    if (row <= 0) {
        Messages::FileChoice choice;
        choice.title = QStringLiteral("Select your mail program");
        choice.folder = QStringLiteral("/usr/bin");
        choice.filter = QStringLiteral("All files (*)");
        const QString path = m_messages.chooseFile(choice);
        if (!path.isEmpty())
            m_result = path;
        return;
    }
    // Cleared before a file search, so a cancelled search leaves no result.
    m_result.clear();
    TfrmFileSearch files(m_messages, this);
    if (m_searchFolder.isEmpty())
        files.setPlaces(ProgramPlaces::folders(UserEnvironment::fromSystem()),
                        QStringLiteral("the usual program folders"));
    else
        files.setStartFolder(m_searchFolder);
    // For example, row 2 looks for knownPrograms()[1].executable.
    files.setFileName(MailProgramPath::knownPrograms().at(row - 1).executable);
    if (files.exec() == QDialog::Accepted)
        m_result = files.chosenFile();
}
