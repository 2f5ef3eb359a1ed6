// "Info" on the notes of the engagement window: the notes of the categories given to the
// engagement and to its series, shown on the notes page and on the detail page.

#include "EinsatzRecordTestSupport.h"

#include "engagements/EinsatzSeitenUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "support/TFormServicesRecorder.h"

#include <QtWidgets/QLabel>

namespace {

class TEinsatzInfoTextTest : public TEinsatzRecordTest
{
protected:
  static QString LabelText(QWidget* page, const char* name)
  {
    auto* label = page->findChild<QLabel*>(QLatin1String(name));
    EXPECT_NE(label, nullptr) << name;
    return label ? label->text() : QString();
  }

  static QString InfoText(int einsatzID)
  {
    return ExecSQLString(QStringLiteral("SELECT InfoText FROM qryEinsatz WHERE EinsatzID = ?"), {einsatzID});
  }

  TFormServicesRecorder Recorder;
};

// The demo booking 6201: its first week has a category of its own and one of its series, its
// second week only the series'.
TEST_F(TEinsatzInfoTextTest, CategoryNotesOfTheEngagementAndItsSeriesShowAsInfo)
{
  const int woche1 = ExecSQL(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = 6201 AND TBWoche = 1"));
  const int woche2 = ExecSQL(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = 6201 AND TBWoche = 2"));
  ASSERT_GT(woche1, 0);
  ASSERT_GT(woche2, 0);
  EXPECT_EQ(InfoText(woche1), QStringLiteral("Wetterabhängig; Gast: Regie"));
  EXPECT_EQ(InfoText(woche2), QStringLiteral("Gast: Regie"));

  TEinsatzSeiten seiten(nullptr, Session());
  seiten.ZeigeEinsatz(woche1, true);
  const QString lang = LabelText(seiten.NotizPage(), "NotizLangLabel");
  EXPECT_TRUE(lang.contains(QStringLiteral("<b>Info:</b><br/>Wetterabhängig; Gast: Regie<br/><br/>")))
      << lang.toStdString();
  EXPECT_LT(lang.indexOf(QStringLiteral("<b>Seriennotiz:</b>")), lang.indexOf(QStringLiteral("<b>Info:</b>")));
  const QString kurz = LabelText(seiten.DetailPage(), "NotizKurzLabel");
  EXPECT_TRUE(kurz.contains(QStringLiteral("<b>Info:</b><br/>Wetterabhängig; Gast: Regie<br/><br/>")))
      << kurz.toStdString();
  EXPECT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join(QLatin1Char('\n')).toStdString();
}

// A category without a note, one of another group under the same number and a series category
// of another series add nothing; without any the info stays empty and no heading shows.
TEST_F(TEinsatzInfoTextTest, OnlyNotesOfTheRowsOwnCategoriesCount)
{
  const TKino kino = NewKino(1);
  const int id = NewEinsatz(kino, 300, 1, 2026, QDate(2026, 1, 1));
  const int andere = NewEinsatz(kino, 301, 1, 2026, QDate(2026, 1, 1));
  const int serie =
      ExecSQL(QStringLiteral("SELECT EinsatzSerieID FROM EinsatzSerie WHERE TBNr = 301 AND TBJahr = 2026"));
  const auto kategorie = [](const char* name, int gruppe, const char* notiz, int zuordnung) {
    const QVariant text = notiz ? QVariant(QString::fromUtf8(notiz)) : QVariant(QMetaType::fromType<QString>());
    const int k = Insert(QStringLiteral("INSERT INTO Kategorie (Kategorie, KategorienGruppeID, Notiz) VALUES (?, ?, ?) "
                                        "RETURNING KategorieID"),
                         {QString::fromUtf8(name), gruppe, text});
    ExecSQLCommand(QStringLiteral("INSERT INTO KategorieZuordnung (KategorieID, ZuordnungID, Typ) VALUES (?, ?, 0)"),
                   {k, zuordnung});
  };
  kategorie("Ohne Notiz", 6, nullptr, id);
  kategorie("Theater unter der Nummer", 5, "Kino-Notiz", id);
  kategorie("Fremde Serie", 7, "Nicht meine", serie);
  EXPECT_TRUE(InfoText(id).isEmpty());
  EXPECT_EQ(InfoText(andere), QStringLiteral("Nicht meine"));

  TEinsatzSeiten seiten(nullptr, Session());
  seiten.ZeigeEinsatz(id, true);
  EXPECT_FALSE(LabelText(seiten.NotizPage(), "NotizLangLabel").contains(QStringLiteral("Info:")));
}

} // namespace
