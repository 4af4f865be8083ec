// Help (F1): the user guide in a viewer window of its own. The guide beside the program is read
// when present (a newer copy may be put there); the one built into the program otherwise.
#include <QCoreApplication>
#include <QFile>
#include <QTextBrowser>

#include "MainWindow.h"
#include "app/ShippedFiles.h"

namespace brisel {

namespace {

QString GuideText()
{
    for (const QString& path : {ShippedFilesDirectory() + QStringLiteral("/brisel-guide.md"),
                                QStringLiteral(":/brisel/brisel-guide.md")}) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            return QString::fromUtf8(file.readAll());
    }
    return {};
}

} // namespace

void TMainWindow::setUpHelp()
{
    form_->ActionHelp->setEnabled(true);
    connect(form_->ActionHelp, &QAction::triggered, this, &TMainWindow::ActionHelpExecute);
}

void TMainWindow::ActionHelpExecute()
{
    if (!helpViewer_) {
        auto* viewer = new QTextBrowser(this);
        viewer->setWindowFlag(Qt::Window);
        viewer->setObjectName(QStringLiteral("HelpViewer"));
        viewer->setWindowTitle(QStringLiteral("Brisel - Help"));
        viewer->setOpenExternalLinks(true);
        viewer->setMarkdown(GuideText());
        viewer->resize(720, 640);
        CentreAndKeepInside(*this, *viewer, 10);
        helpViewer_ = viewer;
    }
    helpViewer_->showNormal();
    helpViewer_->raise();
    helpViewer_->activateWindow();
}

} // namespace brisel
