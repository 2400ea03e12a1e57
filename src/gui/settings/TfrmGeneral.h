#pragma once

#include <QDialog>

// The general settings dialog. It edits the live general options and
// accounts; its pages come with the accounts' own work.
class TfrmGeneral : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmGeneral(QWidget *parent = nullptr);
};
