/*
 * Shows the main window, then runs Qt's event loop until exit.
 */
#include <QApplication>

#include "window/FConcordix.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    TFormConcordix formConcordix;
    formConcordix.show();
    return QApplication::exec();
}
