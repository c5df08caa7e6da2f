#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "tests/ui/fake_user_dialogs.h"
#include "ui/about.h"
#include "ui/link_label.h"
#include "ui/zelbrin_core.h"

namespace zelbrin {

class AboutWindowTest : public QObject {
  Q_OBJECT

 private:
  const Credits credits_{QStringLiteral("Quennet"), QStringLiteral("team@example.org"),
                         QStringLiteral("https://example.org/zelbrin"),
                         QStringLiteral("XMPP: team@example.org")};

 private slots:
  void ShowsCredits() {
    FakeUserDialogs dialogs;
    TFmAbout about(dialogs, credits_);
    QCOMPARE(about.windowTitle(), QStringLiteral("Авторы"));
    QCOMPARE(about.Label2->text(), QStringLiteral("Обратная связь:"));
    QCOMPARE(about.Label3->text(), credits_.name);
    QCOMPARE(about.Label5->text(), credits_.email);
    QCOMPARE(about.Label6->text(), credits_.web);
    QCOMPARE(about.Label7->text(), credits_.messenger);
    QVERIFY(about.Label3->font().bold());
    QCOMPARE(about.Label3->font().pixelSize(), 32);
    QVERIFY(about.Label5->font().underline());
    QVERIFY(about.Label6->font().underline());
    QCOMPARE(about.Label6->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(about.Label2->pos(), QPoint(144, 106));
    QVERIFY(about.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(about.minimumSize(), QSize(384, 172));
    QCOMPARE(about.maximumSize(), QSize(384, 172));
  }

  void LinksOpenAndTurnMaroon_data() {
    QTest::addColumn<bool>("mail");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("e-mail") << true << QUrl("mailto:team@example.org?subject=Tallowby");
    QTest::newRow("web") << false << QUrl("https://example.org/zelbrin");
  }
  void LinksOpenAndTurnMaroon() {
    QFETCH(bool, mail);
    QFETCH(QUrl, url);
    FakeUserDialogs dialogs;
    TFmAbout about(dialogs, credits_);
    about.show();
    LinkLabel* clicked = mail ? about.Label5 : about.Label6;
    LinkLabel* other = mail ? about.Label6 : about.Label5;
    const QColor before = other->palette().color(QPalette::WindowText);
    QVERIFY(before != kMaroon);
    QTest::mouseClick(clicked, Qt::LeftButton);
    QCOMPARE(dialogs.urls, QList<QUrl>{url});
    QCOMPARE(clicked->palette().color(QPalette::WindowText), kMaroon);
    QCOMPARE(other->palette().color(QPalette::WindowText), before);
  }

  void AboutLinkShowsWindowCentred() {
    FakeUserDialogs dialogs;
    TFmZelbrin main(dialogs, [] { return NativePath("/nonexistent/Settings.cfg"); });
    TFmAbout about(dialogs, credits_);
    main.SetAboutWindow(&about);
    main.show();
    QVERIFY(!about.isVisible());
    QTest::mouseClick(main.LblAbout, Qt::LeftButton);
    QVERIFY(about.isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize outer = about.frameGeometry().size();
    QCOMPARE(about.frameGeometry().topLeft(), QPoint(screen.width() / 2 - outer.width() / 2,
                                                     screen.height() / 2 - outer.height() / 2));
    // A second click on a shown window only brings it to the front.
    about.move(0, 0);
    QTest::mouseClick(main.LblAbout, Qt::LeftButton);
    QVERIFY(about.isVisible());
    QCOMPARE(about.pos(), QPoint(0, 0));
  }
};

}  // namespace zelbrin

QTEST_MAIN(zelbrin::AboutWindowTest)
#include "about_test.moc"
