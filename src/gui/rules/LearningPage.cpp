/*
 * Builds the Learning page's controls and keeps them in step with the shared spam options both
 * ways: optionsToControls copies the options into the controls, and controlsToOptions writes every
 * control back through setOptions on any change. m_updating stops the signals raised while filling
 * from writing half-set values back. The learner may be null; then the counts line stays empty and
 * Forget is disabled. The counts are reread from the learner's store each time the page is shown
 * and after Forget.
 */
#include "LearningPage.h"

#include "DialogParts.h"
#include "classify/SpamSettings.h"
#include "core/Messages.h"
#include "learn/Learner.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A threshold field for a learned score from 0.5 to 1.0, shown to three decimals; one arrow step
// moves it by 0.005, e.g. 0.900 to 0.905.
QDoubleSpinBox *threshold(const QString &name)
{
    auto *spin = new QDoubleSpinBox;
    spin->setObjectName(name);
    spin->setDecimals(3);
    spin->setRange(0.5, 1.0);
    spin->setSingleStep(0.005);
    return spin;
}

} // namespace

LearningPage::LearningPage(SpamSettings &settings, Learner *learner, Messages &messages, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_learner(learner), m_messages(messages)
{
    setObjectName(QStringLiteral("pgLearning"));
    // F1 on this page opens its own help, not the spam settings' page.
    setProperty("helpTopic", QStringLiteral("Learning"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral(
        "Vexilo learns what your spam and your wanted mail look like from what you do: the messages you "
        "delete are spam; the ones you un-mark, put on the White List or that the White List lets through "
        "are wanted. It looks at the headers only, and marks only messages that no rule, list or check "
        "marked."));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    cbLearn = new QCheckBox(QStringLiteral("Mark messages by the learned score"));
    cbLearn->setObjectName(QStringLiteral("cbLearn"));
    layout->addWidget(cbLearn);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Question when the learned score is at least")), 0, 0);
    nLearnQuestion = threshold(QStringLiteral("nLearnQuestion"));
    grid->addWidget(nLearnQuestion, 0, 1);
    cbLearnDelete = new QCheckBox(QStringLiteral("Delete when the learned score is at least"));
    cbLearnDelete->setObjectName(QStringLiteral("cbLearnDelete"));
    grid->addWidget(cbLearnDelete, 1, 0);
    nLearnDelete = threshold(QStringLiteral("nLearnDelete"));
    grid->addWidget(nLearnDelete, 1, 1);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    layout->addWidget(
        DialogParts::note(QStringLiteral("Note: Only messages with a check mark will be deleted.")));

    lblLearnCounts = new QLabel;
    lblLearnCounts->setObjectName(QStringLiteral("lblLearnCounts"));
    lblLearnCounts->setWordWrap(true);
    layout->addWidget(lblLearnCounts);
    btForget = DialogParts::commandButton(this, QStringLiteral("btForget"),
                                          QStringLiteral("Forget everything"), &LearningPage::btForgetClick);
    auto *row = new QHBoxLayout;
    row->addWidget(btForget);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);

    // The controls are filled before their signals are connected, so this first fill writes
    // nothing back.
    optionsToControls();
    connect(&m_settings, &SpamSettings::optionsChanged, this, &LearningPage::optionsToControls);
    // Any change to a check box or a threshold writes all four learning fields back at once.
    for (QCheckBox *box : {cbLearn, cbLearnDelete})
        connect(box, &QCheckBox::toggled, this, &LearningPage::controlsToOptions);
    for (QDoubleSpinBox *spin : {nLearnQuestion, nLearnDelete})
        connect(spin, &QDoubleSpinBox::valueChanged, this, &LearningPage::controlsToOptions);
}

void LearningPage::optionsToControls()
{
    // The setters below emit toggled and valueChanged; with m_updating set, controlsToOptions
    // ignores them and never stores half-filled controls.
    m_updating = true;
    const TSpamOptions &o = m_settings.options();
    cbLearn->setChecked(o.learnOn);
    nLearnQuestion->setValue(o.learnQuestion);
    cbLearnDelete->setChecked(o.learnDeleteOn);
    nLearnDelete->setValue(o.learnDelete);
    // The question threshold matters only with learning on, and the delete threshold only when
    // delete is checked as well.
    nLearnQuestion->setEnabled(o.learnOn);
    cbLearnDelete->setEnabled(o.learnOn);
    nLearnDelete->setEnabled(o.learnOn && o.learnDeleteOn);
    m_updating = false;
}

void LearningPage::controlsToOptions()
{
    if (m_updating)
        return;
    TSpamOptions o = m_settings.options();
    o.learnOn = cbLearn->isChecked();
    o.learnQuestion = nLearnQuestion->value();
    o.learnDeleteOn = cbLearnDelete->isChecked();
    o.learnDelete = nLearnDelete->value();
    m_settings.setOptions(o);
    // Refilled at once so the enabled states follow the boxes just changed.
    optionsToControls();
}

void LearningPage::showCounts()
{
    if (!m_learner) {
        lblLearnCounts->setText(QString());
        btForget->setEnabled(false);
        return;
    }
    const auto counts = m_learner->store().counts();
    // counts() gives no value when the store cannot be read; its error text is shown instead of
    // numbers.
    if (!counts) {
        lblLearnCounts->setText(QStringLiteral("The learned score is not available: ") +
                                m_learner->store().error());
        return;
    }
    QString text =
        QStringLiteral("Learned so far: %1 spam and %2 wanted messages.").arg(counts->spam).arg(counts->ham);
    // The hint is added while either side is short, e.g. with plenty of spam but too few wanted
    // messages learned.
    if (counts->spam < Learner::minimumTrained || counts->ham < Learner::minimumTrained)
        text += QStringLiteral(" The score is used once at least %1 of each were learned.")
                    .arg(Learner::minimumTrained);
    lblLearnCounts->setText(text);
}

void LearningPage::btForgetClick()
{
    // Nothing happens without a learner or when the question is declined; a failed forget shows
    // the store's error, and the counts are redrawn either way.
    if (!m_learner || !m_messages.confirm(QStringLiteral("Really forget everything Vexilo has learned?")))
        return;
    if (!m_learner->store().forget())
        m_messages.error(m_learner->store().error());
    showCounts();
}

void LearningPage::showEvent(QShowEvent *event)
{
    // The counts are reread on every show, so they match the store whenever the page is opened.
    showCounts();
    QWidget::showEvent(event);
}
