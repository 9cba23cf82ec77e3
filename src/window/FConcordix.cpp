/*
 * Gives the main window its French title and its opening size.
 */
#include "window/FConcordix.h"

#include "window/FQtText.h"

TFormConcordix::TFormConcordix(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(Fr("Correction des noms et prénoms des utilisateurs KOVA"));
    resize(863, 497);
}
