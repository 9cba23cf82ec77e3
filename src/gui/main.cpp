/*
 * Parses the command line, then prints the usage, runs the batch mode or opens the window, and
 * returns the exit status.
 */
#include <QApplication>
#include <iostream>

#include "batch/BatchMode.h"
#include "batch/CommandLine.h"
#include "gui/ApplicationIcon.h"
#include "gui/FConcordix.h"

int main(int argc, char* argv[]) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    TCommandLine commandLine;
    std::string error;
    if (!ParseCommandLine(arguments, commandLine, error)) {
        std::cerr << "concordix : " << error << "\n\n" << UsageText();
        return BatchBadCommandLine;
    }
    if (commandLine.Help) {
        std::cout << UsageText();
        return 0;
    }
    if (commandLine.Batch()) {
        return RunBatch(commandLine, std::cout, std::cerr);
    }
    // Created only for the window, so that the help and the batch mode run without a display.
    QApplication application(argc, argv);
    QApplication::setWindowIcon(ApplicationIcon());
    QGuiApplication::setDesktopFileName(DesktopFileName());
    return RunWindow(commandLine);
}
