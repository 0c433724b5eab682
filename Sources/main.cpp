#include "Core/Identifier.h"
#include "Core/Logging.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    app.setOrganizationDomain(QStringLiteral("vimo.app"));
    app.setApplicationName(QStringLiteral("Vimo"));
    qCInfo(lcApp) << "Vimo" << vimo::bundleIdentifier();
    return 0;
}
