#pragma once

#include "activity/ActivityLogReader.h"

#include <QDialog>
#include <QPointer>

#include <atomic>

class Messages;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;
class TfrmChart;

// "Activity Log Statistics for Vexilo": names the log, reads it off the
// interface thread with its progress shown, then shows the chart window.
class TfrmChartMain : public QDialog
{
    Q_OBJECT
public:
    TfrmChartMain(const QString &logPath, Messages &messages, QWidget *parent = nullptr);
    ~TfrmChartMain() override;

    // Statistics1Click: the entry dialog on the log of the general
    // settings, shown modally; does nothing while a chart window is being
    // built or shown.
    static void showStatistics(const QString &logfile, Messages &messages, QWidget *parent);

    // True while a chart window is being built or shown: a second one is
    // not opened.
    static bool isBusy() { return s_busy; }
    // Where the chart window is shown; tests look at it instead of waiting
    // for a modal loop (by default it is shown modally).
    void setShowChart(std::function<void(TfrmChart &)> show) { m_showChart = std::move(show); }

    QLineEdit *Edit1;
    QPushButton *btBrowse;
    QPushButton *btOK;
    QPushButton *btCancel;
    QProgressBar *ProgressBar1;

public Q_SLOTS:
    void btOKClick();
    void btBrowseClick();
    void reject() override;

private:
    void readFinished();
    void stopReading();

    static inline bool s_busy = false;
    Messages &m_messages;
    QThread *m_reader = nullptr;
    std::atomic<bool> m_cancel{false};
    ActivityLogReader::Status m_status = ActivityLogReader::Status::Ok;
    LogRecords m_records;
    std::function<void(TfrmChart &)> m_showChart;
};
