// patchwell-tour: the screenshot tour (see scripts/tour).
//
//   patchwell-tour --out FOLDER [SECTION...]
//
// Runs every section, or the ones named, on the current display and saves PNG
// files into FOLDER. Exits non-zero when a section found something wrong.
#include "AssistantTour.h"
#include "ConfigTour.h"
#include "Tour.h"
#include "TransferTour.h"

#include "platform/FormStyle.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(new patchwell::FormStyle); // as the program has it
    QStringList args = app.arguments().mid(1);
    QString out = "build/tour";
    if (const qsizetype at = args.indexOf("--out"); at >= 0 && at + 1 < args.size()) {
        out = args[at + 1];
        args.remove(at, 2);
    }

    const TourSection sections[] = {
        {"assistant", runAssistantTour},
        {"transfer", runTransferTour},
        {"config", runConfigTour},
    };

    Tour tour(out);
    for (const TourSection& section : sections) {
        if (!args.isEmpty() && !args.contains(section.name))
            continue;
        std::printf("tour: section %s\n", section.name);
        section.run(tour);
    }
    return tour.failed() ? 1 : 0;
}
