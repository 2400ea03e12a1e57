/*
 * Lets the user name an activity log, reads it on a worker thread with a progress bar and Cancel,
 * then shows the chart dialog over the records read. btOKClick starts the thread, and the thread's
 * finished signal brings control back to readFinished on the dialog's thread. readFinished waits
 * for the thread, deletes it and acts on the status the thread stored. The static s_busy flag is
 * set when reading starts and cleared once the thread is gone and any chart window has closed;
 * showStatistics opens nothing while it is set.
 */
#include "TfrmChartMain.h"

#include "TfrmChart.h"
#include "core/Messages.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

TfrmChartMain::TfrmChartMain(const QString &logPath, Messages &messages, QWidget *parent)
    : QDialog(parent), m_messages(messages)
{
    setObjectName(QStringLiteral("frmChartMain"));
    setWindowTitle(QStringLiteral("Activity Log Statistics for Vexilo"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("Vexilo Activity Statistics"));
    QFont big = heading->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    heading->setFont(big);
    layout->addWidget(heading);
    layout->addWidget(new QLabel(QStringLiteral("Open existing activity log:")));
    auto *row = new QHBoxLayout;
    Edit1 = new QLineEdit(logPath);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(360);
    btBrowse = new QPushButton(QStringLiteral("..."));
    btBrowse->setObjectName(QStringLiteral("btBrowse"));
    btBrowse->setToolTip(QStringLiteral("Location of Vexilo activity log file"));
    // Enter in the path field opens the log, never the file chooser.
    btBrowse->setAutoDefault(false);
    row->addWidget(Edit1, 1);
    row->addWidget(btBrowse);
    layout->addLayout(row);
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // Progress is counted in thousandths, so the bar moves in tenths of a percent.
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->hide();
    layout->addWidget(ProgressBar1);
    auto *buttons = new QDialogButtonBox;
    btOK = buttons->addButton(QDialogButtonBox::Ok);
    btCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btOK->setObjectName(QStringLiteral("btOK"));
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btOK->setDefault(true);
    layout->addWidget(buttons);
    connect(btOK, &QPushButton::clicked, this, &TfrmChartMain::btOKClick);
    connect(btCancel, &QPushButton::clicked, this, &TfrmChartMain::reject);
    connect(btBrowse, &QPushButton::clicked, this, &TfrmChartMain::btBrowseClick);
    // By default the chart window runs modally; setShowChart can replace this.
    m_showChart = [](TfrmChart &chart) { chart.exec(); };
}

void TfrmChartMain::showStatistics(const QString &logfile, Messages &messages, QWidget *parent)
{
    // s_busy is static, so this also holds while another entry dialog is reading or its chart is
    // open.
    if (s_busy)
        return;
    TfrmChartMain dialog(logfile, messages, parent);
    dialog.exec();
}

TfrmChartMain::~TfrmChartMain()
{
    // A dialog destroyed in the middle of a read cancels and joins the worker first, since the
    // worker writes into this object's members.
    stopReading();
}

void TfrmChartMain::btBrowseClick()
{
    // The chooser opens in the folder of the current path; an empty result, as from a cancelled
    // choice, leaves the field as it was.
    const QString chosen = m_messages.chooseFile(
        {QStringLiteral("Location of Vexilo activity log file"), QFileInfo(Edit1->text()).absolutePath(),
         QStringLiteral("Activity log files (*.txt);;All files (*)")});
    if (!chosen.isEmpty())
        Edit1->setText(chosen);
}

void TfrmChartMain::btOKClick()
{
    if (s_busy)
        return;
    // Set before the worker exists, so a second click or a second showStatistics call does nothing
    // until this read is over.
    s_busy = true;
    m_cancel = false;
    btOK->setEnabled(false);
    Edit1->setEnabled(false);
    btBrowse->setEnabled(false);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    // Years of unattended use make a long log: it is read on a worker
    // thread, so the window stays live and Cancel stops the reading.
    const QString path = Edit1->text();
    m_reader = QThread::create([this, path] {
        ActivityLogReader reader;
        reader.setProgress([this](qint64 done, qint64 total) {
            // Example: 250 done of 1000 gives 250 on the bar, and a total of 0 shows it full. The
            // update is queued to the bar because this runs on the worker thread, and returning
            // false asks the reader to stop.
            const int value = total > 0 ? int(done * 1000 / total) : 1000;
            QMetaObject::invokeMethod(ProgressBar1, "setValue", Qt::QueuedConnection, Q_ARG(int, value));
            return !m_cancel.load();
        });
        m_status = reader.readFile(path, m_records);
    });
    // finished is emitted on the worker thread, so the call to readFinished is queued to this
    // dialog's thread.
    connect(m_reader, &QThread::finished, this, &TfrmChartMain::readFinished);
    m_reader->start();
}

void TfrmChartMain::stopReading()
{
    if (!m_reader)
        return;
    m_cancel = true;
    // The reader sees m_cancel at its next progress report; wait blocks until readFile has
    // returned.
    m_reader->wait();
    delete m_reader;
    m_reader = nullptr;
    QGuiApplication::restoreOverrideCursor();
    s_busy = false;
}

void TfrmChartMain::readFinished()
{
    // A finished signal still queued after stopReading has deleted the thread finds m_reader null
    // and does nothing.
    if (!m_reader)
        return;
    // Waiting makes sure the worker has finished writing m_status and m_records before they are
    // read.
    m_reader->wait();
    delete m_reader;
    m_reader = nullptr;
    ProgressBar1->hide();
    if (m_status == ActivityLogReader::Status::Cancelled) {
        QGuiApplication::restoreOverrideCursor();
        s_busy = false;
        return;
    }
    if (m_status != ActivityLogReader::Status::Ok) {
        QGuiApplication::restoreOverrideCursor();
        s_busy = false;
        m_messages.error(ActivityLogReader::errorText(m_status));
        QDialog::reject();
        return;
    }
    {
        // The chart dialog is parented to this dialog's own parent, not to this dialog, which is
        // hidden while the chart shows. The records are moved into it, and m_records is reset to
        // empty.
        TfrmChart chart(std::move(m_records), parentWidget());
        m_records = {};
        QGuiApplication::restoreOverrideCursor();
        hide();
        m_showChart(chart);
    }
    // Cleared only after the chart scope has ended, so the chart dialog is already gone.
    s_busy = false;
    accept();
}

void TfrmChartMain::reject()
{
    if (m_reader) {
        // Cancel while reading stops the reading and closes the dialog.
        stopReading();
        ProgressBar1->hide();
    }
    QDialog::reject();
}
