#pragma once

#include <QMainWindow>

// The reconciliation window.
class TFormConcordix : public QMainWindow {
    Q_OBJECT

public:
    explicit TFormConcordix(QWidget* parent = nullptr);
};
