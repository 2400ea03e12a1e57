/*
 * Builds the size, valid-domain and non-English pages of the spam settings dialog, plus the White
 * List and known-spammers check boxes, and binds them all to the shared TSpamOptions. The three
 * make*Page functions must run before connectControls and optionsToControls, which use the
 * controls those pages create. optionsToControls fills the controls under m_updating, and
 * controlsToOptions writes every control back on each toggle or value change. The counter resets
 * and the sensitivity dialog run inside runGuarded and change a single option field each.
 */
#include "SpamOptionPages.h"

#include "DialogParts.h"
#include "TfrmAscii.h"
#include "classify/SpamSettings.h"
#include "core/Messages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shared caption under the valid-domain and non-English mark buttons.
const QString Note = QStringLiteral("Note: Only messages with a check mark will be deleted.");

// A raised, centred counter that shows 0 until optionsToControls sets the stored count.
QLabel *counterLabel(const QString &name)
{
    auto *label = new QLabel(QStringLiteral("0"));
    label->setObjectName(name);
    label->setFrameStyle(QFrame::Panel | QFrame::Raised);
    label->setMinimumWidth(60);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QCheckBox *checkBox(const QString &name, const QString &caption)
{
    auto *box = new QCheckBox(caption);
    box->setObjectName(name);
    return box;
}

} // namespace

SpamOptionPages::SpamOptionPages(SpamSettings &settings, Messages &messages, QWidget *dialog)
    : QObject(dialog), m_settings(settings), m_messages(messages), m_dialog(dialog)
{
    // Only these two boxes are made here; all other controls come from the make*Page functions.
    cbWhite =
        checkBox(QStringLiteral("cbWhite"),
                 QStringLiteral("Only accept e-mail from senders on the White List (very restrictive)"));
    cbKnownSpammers =
        checkBox(QStringLiteral("cbKnownSpammers"),
                 QStringLiteral("Compare e-mail with this list of known spammers. Will be marked with :"));
}

QPushButton *SpamOptionPages::button(const QString &name, const QString &caption,
                                     void (SpamOptionPages::*slot)())
{
    return DialogParts::commandButton(this, name, caption, slot);
}

void SpamOptionPages::connectControls()
{
    connect(&m_settings, &SpamSettings::optionsChanged, this, &SpamOptionPages::optionsToControls);
    // Every check box, one radio button of each pair and both spin boxes write the options back;
    // one button per pair is enough because toggled fires on both buttons of an exclusive pair
    // when the choice moves.
    for (QCheckBox *box : {cbWhite, cbSmaller, cbLarger, cbKnownSpammers, cbValid, cbAscii})
        connect(box, &QCheckBox::toggled, this, &SpamOptionPages::controlsToOptions);
    for (QRadioButton *rb : {rbSmallerCheck, rbLargerCheck, rbCheck, rbAsciiQuestion})
        connect(rb, &QRadioButton::toggled, this, &SpamOptionPages::controlsToOptions);
    for (QSpinBox *spin : {nSmaller, nLarger})
        connect(spin, &QSpinBox::valueChanged, this, &SpamOptionPages::controlsToOptions);
    // These keep the enabled and visible states in line with their check boxes.
    connect(cbSmaller, &QCheckBox::toggled, this, &SpamOptionPages::cbSmallerClick);
    connect(cbLarger, &QCheckBox::toggled, this, &SpamOptionPages::cbLargerClick);
    connect(cbValid, &QCheckBox::toggled, this, &SpamOptionPages::cbValidClick);
    connect(cbAscii, &QCheckBox::toggled, this, &SpamOptionPages::cbAsciiClick);
}

QWidget *SpamOptionPages::makeSizePage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(DialogParts::note(QStringLiteral(
        "Note: Only messages with a check mark will be deleted.  The question mark is to notify you of "
        "a potential spam message to delete.")));
    QList<QGridLayout *> grids;
    // Builds one limit panel and stores its controls through the reference parameters; `which`
    // gives the names, e.g. Smaller makes cbSmaller, nSmaller, rbSmallerCheck and
    // rbSmallerQuestion.
    auto limitPanel = [&](const QString &which, const QString &caption, int maximum, int step,
                          QCheckBox *&box, QSpinBox *&number, QRadioButton *&check, QRadioButton *&question) {
        auto *panel = new QGroupBox;
        auto *grid = new QGridLayout(panel);
        grids << grid;
        box = checkBox(QStringLiteral("cb") + which, caption);
        number = new QSpinBox;
        number->setObjectName(QStringLiteral("n") + which);
        number->setRange(0, maximum);
        number->setSingleStep(step);
        // Wrapping sends a step past the maximum back to 0, and acceleration speeds up a held
        // arrow.
        number->setWrapping(true);
        number->setAccelerated(true);
        number->setMinimumWidth(110);
        check = DialogParts::markButton(QStringLiteral("rb") + which + QStringLiteral("Check"),
                                        QStringLiteral("check mark"), 0);
        question = DialogParts::markButton(QStringLiteral("rb") + which + QStringLiteral("Question"),
                                           QStringLiteral("question"), 1);
        grid->addWidget(box, 0, 0);
        grid->addWidget(number, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("bytes, ")), 0, 2);
        grid->addWidget(new QLabel(QStringLiteral("then mark the message with a")), 1, 0);
        grid->addWidget(check, 1, 1);
        grid->addWidget(question, 1, 2);
        grid->setColumnStretch(3, 1);
        layout->addWidget(panel);
    };
    // Smaller sizes run from 0 to 100000 in steps of 1; larger ones from 0 to 99999999 in steps of
    // 100, so one click up on 5000 gives 5100.
    limitPanel(QStringLiteral("Smaller"), QStringLiteral("If the message size is smaller than"), 100000, 1,
               cbSmaller, nSmaller, rbSmallerCheck, rbSmallerQuestion);
    limitPanel(QStringLiteral("Larger"), QStringLiteral("If the message size is larger than"), 99999999, 100,
               cbLarger, nLarger, rbLargerCheck, rbLargerQuestion);
    // The panels' first columns are as wide as the wider caption, so the
    // number fields and the mark buttons line up across both.
    int first = 0;
    // Rows 0 and 1 of column 0 hold the check box and the mark caption, so each cell read here has
    // a widget.
    for (const QGridLayout *grid : grids) {
        for (int row = 0; row < grid->rowCount(); ++row)
            first = std::max(first, grid->itemAtPosition(row, 0)->widget()->sizeHint().width());
    }
    for (QGridLayout *grid : grids)
        grid->setColumnMinimumWidth(0, first);
    layout->addStretch();
    return page;
}

QWidget *SpamOptionPages::makeValidPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(DialogParts::note(QStringLiteral(
        "Vexilo can check the \"reply-to\" field for valid domain names.  Often invalid domain names "
        "are good indicators that the e-mail is indeed junk.")));
    layout->addWidget(DialogParts::note(
        QStringLiteral("The domain name is the part of the e-mail address after the @ sign: in the address "
                       "john@example.com the domain is example.com.")));
    auto *slow = new QLabel(QStringLiteral("Note: This operation can be quite slow!"));
    QFont font = slow->font();
    font.setBold(true);
    font.setItalic(true);
    slow->setFont(font);
    layout->addWidget(slow);
    cbValid = checkBox(QStringLiteral("cbValid"),
                       QStringLiteral("Check for valid domain names within the senders e-mail address?"));
    layout->addWidget(cbValid);
    // The mark choice and the counter sit in a group box that cbValidClick hides while the check
    // is off.
    pnlValid = new QGroupBox;
    pnlValid->setObjectName(QStringLiteral("pnlValid"));
    auto *grid = new QGridLayout(pnlValid);
    grid->addWidget(
        new QLabel(QStringLiteral("If the domain name is invalid or unknown mark the message with:")), 0, 0,
        1, 3);
    rbCheck = DialogParts::markButton(QStringLiteral("rbCheck"), QStringLiteral("&check mark"), 0);
    rbQuestion = DialogParts::markButton(QStringLiteral("rbQuestion"), QStringLiteral("&question mark"), 1);
    grid->addWidget(rbCheck, 1, 0);
    grid->addWidget(rbQuestion, 1, 1);
    grid->addWidget(new QLabel(Note), 2, 0, 1, 3);
    edUnknown = counterLabel(QStringLiteral("edUnknown"));
    grid->addWidget(edUnknown, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("unknown domains have been detected")), 3, 1);
    grid->addWidget(
        button(QStringLiteral("btClear"), QStringLiteral("Reset counter"), &SpamOptionPages::btClearClick), 3,
        2);
    layout->addWidget(pnlValid);
    layout->addStretch();
    return page;
}

QWidget *SpamOptionPages::makeAsciiPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(DialogParts::note(QStringLiteral(
        "Typically messages which include a majority of non-English language characters in the "
        "subject or sender fields will be spam.  Vexilo can identify these messages as spam.")));
    // The example is eight bytes of an Asian text as a Western code page shows them.
    QStringDecoder western("windows-1252");
    const QString example = western(QByteArray("\xD4\xDA\xB4\xCB\xB5\xC8\xC4\xE3"));
    layout->addWidget(DialogParts::note(
        QStringLiteral("These messages include the Asian character sets.  Example: ") + example));
    cbAscii =
        checkBox(QStringLiteral("cbAscii"),
                 QStringLiteral("Check for non-English characters within the subject and sender fields?"));
    layout->addWidget(cbAscii);
    pnlAscii = new QGroupBox;
    pnlAscii->setObjectName(QStringLiteral("pnlAscii"));
    auto *grid = new QGridLayout(pnlAscii);
    grid->addWidget(new QLabel(QStringLiteral("If NON-ENGLISH characters are found, mark the message with:")),
                    0, 0, 1, 3);
    rbAsciiCheck = DialogParts::markButton(QStringLiteral("rbAsciiCheck"), QStringLiteral("&check mark"), 0);
    rbAsciiQuestion =
        DialogParts::markButton(QStringLiteral("rbAsciiQuestion"), QStringLiteral("&question mark"), 1);
    grid->addWidget(rbAsciiCheck, 1, 0);
    grid->addWidget(rbAsciiQuestion, 1, 1);
    grid->addWidget(new QLabel(Note), 2, 0, 1, 3);
    edAscii = counterLabel(QStringLiteral("edAscii"));
    grid->addWidget(edAscii, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("messages with non-English characters detected")), 3, 1);
    grid->addWidget(button(QStringLiteral("btAsciiReset"), QStringLiteral("Reset counter"),
                           &SpamOptionPages::btAsciiResetClick),
                    3, 2);
    grid->addWidget(
        button(QStringLiteral("btAscii"), QStringLiteral("Set sensitivity"), &SpamOptionPages::btAsciiClick),
        4, 2);
    layout->addWidget(pnlAscii);
    layout->addStretch();
    return page;
}

void SpamOptionPages::optionsToControls()
{
    const TSpamOptions &o = m_settings.options();
    // Keeps the toggled and valueChanged signals raised by these setters from making
    // controlsToOptions store half-filled controls.
    m_updating = true;
    cbSmaller->setChecked(o.smallerOn);
    nSmaller->setValue(o.smallerNum);
    (o.smallerCheck ? rbSmallerCheck : rbSmallerQuestion)->setChecked(true);
    cbLarger->setChecked(o.largerOn);
    nLarger->setValue(o.largerNum);
    (o.largerCheck ? rbLargerCheck : rbLargerQuestion)->setChecked(true);
    cbKnownSpammers->setChecked(o.knownMonitor);
    cbValid->setChecked(o.validDomains);
    (o.unknownCheck ? rbCheck : rbQuestion)->setChecked(true);
    // The counts are held as text and shown as they are.
    edUnknown->setText(o.unknownCount);
    cbAscii->setChecked(o.asciiMonitor);
    (o.asciiQuestion ? rbAsciiQuestion : rbAsciiCheck)->setChecked(true);
    edAscii->setText(o.asciiCount);
    cbWhite->setChecked(o.whiteOnly);
    m_updating = false;
    // toggled fires only on a change, so the valid-domain panel's visibility is set here directly
    // after each fill.
    cbValidClick();
}

void SpamOptionPages::controlsToOptions()
{
    if (m_updating)
        return;
    // Starts from the current options, so fields these pages do not show, such as the counts and
    // asciiRange, keep their values.
    TSpamOptions o = m_settings.options();
    o.smallerOn = cbSmaller->isChecked();
    o.smallerNum = nSmaller->value();
    // Each radio pair is stored through one of its buttons; for non-English it is the question
    // button.
    o.smallerCheck = rbSmallerCheck->isChecked();
    o.largerOn = cbLarger->isChecked();
    o.largerNum = nLarger->value();
    o.largerCheck = rbLargerCheck->isChecked();
    o.knownMonitor = cbKnownSpammers->isChecked();
    o.validDomains = cbValid->isChecked();
    o.unknownCheck = rbCheck->isChecked();
    o.asciiMonitor = cbAscii->isChecked();
    o.asciiQuestion = rbAsciiQuestion->isChecked();
    o.whiteOnly = cbWhite->isChecked();
    m_settings.setOptions(o);
}

void SpamOptionPages::cbSmallerClick()
{
    // Off disables the number and both mark buttons instead of hiding them, unlike the
    // valid-domain and non-English panels.
    for (QWidget *w : std::initializer_list<QWidget *>{nSmaller, rbSmallerCheck, rbSmallerQuestion})
        w->setEnabled(cbSmaller->isChecked());
}

void SpamOptionPages::cbLargerClick()
{
    for (QWidget *w : std::initializer_list<QWidget *>{nLarger, rbLargerCheck, rbLargerQuestion})
        w->setEnabled(cbLarger->isChecked());
}

void SpamOptionPages::cbValidClick()
{
    pnlValid->setVisible(cbValid->isChecked());
}

void SpamOptionPages::cbAsciiClick()
{
    pnlAscii->setVisible(cbAscii->isChecked());
}

void SpamOptionPages::btClearClick()
{
    // Declining the question leaves the count alone; otherwise only unknownCount goes back to 0
    // and the other options are kept.
    runGuarded(m_messages, [this] {
        if (!m_messages.confirm(QStringLiteral("Really clear out unknown count?")))
            return;
        TSpamOptions o = m_settings.options();
        o.unknownCount = QStringLiteral("0");
        m_settings.setOptions(o);
    });
}

void SpamOptionPages::btAsciiResetClick()
{
    // As btClearClick, but for the non-English count.
    runGuarded(m_messages, [this] {
        if (!m_messages.confirm(QStringLiteral("Really clear out Non-English count?")))
            return;
        TSpamOptions o = m_settings.options();
        o.asciiCount = QStringLiteral("0");
        m_settings.setOptions(o);
    });
}

void SpamOptionPages::btAsciiClick()
{
    runGuarded(m_messages, [this] {
        // The dialog gets the options file's path; on OK only asciiRange is taken from it, and
        // Cancel changes nothing.
        TfrmAscii dialog(m_settings.filePath(TSpamOptions::fileName()), m_messages, m_dialog);
        if (dialog.exec() != QDialog::Accepted)
            return;
        TSpamOptions o = m_settings.options();
        o.asciiRange = dialog.range();
        m_settings.setOptions(o);
    });
}
