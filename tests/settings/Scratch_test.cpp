#include "SettingsViewTestFixture.h"
#include <QDir>
#include <QLineEdit>
namespace {
class Scratch : public testsupport::SettingsViewFixture {};
}
TEST_F(Scratch, Shots)
{
    QDir().mkpath("/tmp/shots");
    open();
    view->resize(980, 720);
    for (SettingsSection s : SettingsSections::allCases()) {
        view->selectSection(s);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        view->grab().save(QStringLiteral("/tmp/shots/s%1.png").arg(int(s)));
    }
    view->selectSection(SettingsSection::shortcuts);
    view->updateShortcut(Shortcut(9, Shortcut::option), ShortcutAction::cutToQueue);
    view->saveChanges();
    view->searchField->setText("smart");
    QApplication::processEvents();
    view->grab().save("/tmp/shots/error.png");
}
#include "settings/ShortcutSettingsPage.h"
#include "settings/ShortcutRow.h"
TEST_F(Scratch, Rows)
{
    open();
    view->resize(980, 720);
    view->selectSection(SettingsSection::shortcuts);
    QApplication::processEvents();
    for (ShortcutRow* r : view->shortcutPage()->rows())
        qDebug() << r->isVisible() << r->isHidden() << r->geometry() << r->sizeHint() << r->minimumSizeHint();
}
#include <QScrollArea>
#include <QLayout>
TEST_F(Scratch, Area)
{
    open();
    view->resize(980, 720);
    view->selectSection(SettingsSection::shortcuts);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    auto* area = view->findChild<QScrollArea*>();
    QWidget* w = area->widget();
    qDebug() << w->geometry() << w->sizeHint() << w->minimumSizeHint() << w->heightForWidth(area->viewport()->width()) << w->layout()->hasHeightForWidth() << area->viewport()->size();
    qDebug() << view->page()->sizeHint() << view->page()->minimumSizeHint() << view->page()->heightForWidth(600);
}
