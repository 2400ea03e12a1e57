/*
 * Lists CountryList::entries() as code and country columns and returns the chosen one. Each entry
 * is split at its tab for the two columns and also kept whole in the item's user data. OK or a
 * double-click reads that stored text, splits it again and accepts. The list is rebuilt both in
 * the constructor and on each show.
 */
#include "TfrmInternet.h"

#include "CountryList.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

TfrmInternet::TfrmInternet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmInternet"));
    setWindowTitle(QStringLiteral("Internet WWW Country Suffixes"));
    // Wide enough for the whole title and for the note on two lines.
    resize(std::max(480, fontMetrics().horizontalAdvance(windowTitle()) + 200), 420);
    auto *layout = new QVBoxLayout(this);
    // The heading strip names the two columns; each entry is "code<TAB>name".
    Box = new QTreeWidget;
    Box->setObjectName(QStringLiteral("Box"));
    Box->setColumnCount(2);
    Box->setHeaderLabels({QStringLiteral("Abbreviation"), QStringLiteral("Country")});
    Box->setRootIsDecorated(false);
    Box->setSelectionMode(QAbstractItemView::SingleSelection);
    Box->header()->setSectionsClickable(false);
    Box->setColumnWidth(0, 90);
    layout->addWidget(Box, 1);
    auto *bottom = new QHBoxLayout;
    auto *text = new QLabel(QStringLiteral(
        "You may block e-mail from a particular country by selecting one from the list above."));
    text->setWordWrap(true);
    text->setObjectName(QStringLiteral("lblNote"));
    // Half the note's one-line width plus 20 pixels lets it wrap to about two lines but not more.
    text->setMinimumWidth(text->fontMetrics().horizontalAdvance(text->text()) / 2 + 20);
    bottom->addWidget(text, 1);
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("btCancel"));
    bottom->addWidget(ok);
    bottom->addSpacing(5);
    bottom->addWidget(cancel);
    bottom->addSpacing(15);
    layout->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, &TfrmInternet::btOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Box, &QTreeWidget::itemDoubleClicked, this, &TfrmInternet::btOKClick);
    FormShow();
}

void TfrmInternet::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
    // Focus goes to the list so the arrow keys move the selection at once.
    Box->setFocus();
}

void TfrmInternet::FormShow()
{
    // Cleared first so a repeated show does not add the entries twice.
    Box->clear();
    QList<QTreeWidgetItem *> items;
    for (const QString &entry : CountryList::entries()) {
        auto *item = new QTreeWidgetItem(entry.split(QLatin1Char('\t')));
        item->setData(0, Qt::UserRole, entry);
        items << item;
    }
    Box->addTopLevelItems(items);
    // With no entries value(0) is null, no row is current and OK does nothing.
    Box->setCurrentItem(items.value(0));
}

void TfrmInternet::btOKClick()
{
    const QTreeWidgetItem *item = Box->currentItem();
    if (!item)
        return;
    const QString entry = item->data(0, Qt::UserRole).toString();
    const qsizetype tab = entry.indexOf(QLatin1Char('\t'));
    // For "UK\tUnited Kingdom" the tab is at 2, giving ".UK" and "United Kingdom"; with no tab,
    // indexOf gives -1, so the suffix is "." plus the whole entry and the name is the whole entry.
    m_suffix = QLatin1Char('.') + entry.left(tab);
    m_name = entry.mid(tab + 1);
    accept();
}
