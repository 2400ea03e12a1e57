#pragma once

#include <QDialog>

// The spam settings dialog. It edits the live rule tables and spam options;
// its pages come with the rule tables' own work.
class TfrmOptionsMain : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOptionsMain(QWidget *parent = nullptr);
};
