/*
 * Turns the user's choice of day, month, film, distributor, company and country into a WHERE
 * clause and a matching subtitle, and hands both to LizenzabrechnungDrucken with the chosen
 * template. The first showing fills the lists. After that, a new film choice refills the list of
 * days. FilmID may be preset, which has to happen before the first showing, because only then is
 * it carried into the film frame. An empty WHERE clause means that nothing is chosen, and nothing
 * is printed.
 */
#include "settlement/LizenzabrechnungNeuDrucken.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxBasisReportForm.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/forms/noxRunStep.h"
#include "masterdata/VerleihFilmFrame.h"
#include "settlement/LizenzabrechnungDruckenUnit.h"

#include "ui_LizenzDruckWiederholenFormV2.h"

#include <QtCore/QLocale>
#include <QtSql/QSqlQuery>

TLizenzDruckWiederholenFormV2::TLizenzDruckWiederholenFormV2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      fUi(std::make_unique<Ui::LizenzDruckWiederholenFormV2>())
{
  fUi->setupUi(this);
  HandbuchHilfeknopf(this);
  fUi->MonatPanel->hide();
  const QDate heute = QDate::currentDate();
  fUi->MonatEdit->setValue(heute.month());
  fUi->JahrEdit->setValue(heute.year());
  connect(fUi->DruckenButton, &QPushButton::clicked, this, [this] { DruckenButtonClick(); });
  connect(fUi->SchliessenButton, &QPushButton::clicked, this, &QDialog::reject);
  for (QRadioButton* knopf : {fUi->LizenzdatumRadioButton, fUi->LizenzmonatRadioButton, fUi->BezahlmonatRadioButton})
    connect(knopf, &QRadioButton::toggled, this, [this] { AuswahlGeaendert(); });
  // another film lists its dates; another distributor all dates
  connect(fUi->VerleihFilmFrame->FilmIDComboBox(), &QComboBox::currentIndexChanged, this, [this] {
    // Filling the frame in showEvent also changes the combo box index. Without this check such a
    // change would overwrite a preset FilmID with whatever the frame holds at that moment, and
    // would load the days too early.
    if (!fGezeigt)
      return;
    // DatumListeFuellen reads FilmID, not the frame, so it has to be taken over first.
    FilmID = fUi->VerleihFilmFrame->FilmID();
    RunStep([&] { DatumListeFuellen(); });
  });
}

TLizenzDruckWiederholenFormV2::~TLizenzDruckWiederholenFormV2() = default;

void TLizenzDruckWiederholenFormV2::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  if (fGezeigt)
    return;
  RunStep([&] {
    TVerleihFilmFrame* frame = fUi->VerleihFilmFrame;
    frame->Initialize(true);
    // With -1 or 0 the frame stays as Initialize left it. With a film, its distributor is looked
    // up and set ahead of the film itself.
    if (FilmID > 0) {
      frame->SetVerleihID(ExecSQL(QStringLiteral("SELECT VerleihID FROM Film WHERE FilmID = ?"), {FilmID}));
      frame->SetFilmID(FilmID);
    }
    fUi->LandComboBox->clear();
    // The blank entry carries 0, which SQLWhere takes as no restriction by country.
    fUi->LandComboBox->addItem(QString(), 0);
    QSqlQuery laender = noxGlobals->Run(QStringLiteral(
        "SELECT VerleihlandID, Verleihland FROM Verleihland WHERE VerleihlandID > 0 ORDER BY Verleihland"));
    while (laender.next())
      fUi->LandComboBox->addItem(laender.value(1).toString(), laender.value(0).toInt());
    fUi->LandComboBox->setCurrentIndex(0);
    VorlagenListeFuellen(fUi->FormularComboBox, kLizenzabrechnungOrdner);
    DatumListeFuellen();
  });
  // Set only after the lists are filled, so that the index changes raised meanwhile are ignored by
  // the film handler. Later showings keep the user's choices.
  fGezeigt = true;
}

// Lists one row per calendar day, newest first: settlements at 09:00 and 14:30 of the same day
// share a group, and max picks the later time, of which only the date is kept. The row's text
// serves the subtitle, the date under Qt::UserRole serves SQLWhere.
void TLizenzDruckWiederholenFormV2::DatumListeFuellen()
{
  fUi->DatumListBox->clear();
  QString sql = QStringLiteral("SELECT max(Lizenzdatum) FROM Einsatz WHERE Lizenzdatum IS NOT NULL");
  QVariantList parameter;
  // Without a film the days of all films are listed.
  if (FilmID > 0) {
    sql += QStringLiteral(" AND FilmID = ?");
    parameter << FilmID;
  }
  QSqlQuery query = noxGlobals->Run(
      sql + QStringLiteral(" GROUP BY CAST(Lizenzdatum AS date) ORDER BY CAST(Lizenzdatum AS date) DESC"), parameter);
  while (query.next()) {
    const QDate tag = query.value(0).toDateTime().date();
    auto* item = new QListWidgetItem(tag.toString(QStringLiteral("dd.MM.yyyy")), fUi->DatumListBox);
    item->setData(Qt::UserRole, tag);
  }
  // With no rows there is no current item, which SQLWhere answers with an empty clause.
  if (fUi->DatumListBox->count() > 0)
    fUi->DatumListBox->setCurrentRow(0);
}

// The toggled signal comes from the button switched off as well as from the one switched on, so
// this reads the present state and may run twice. Both month choices share one panel.
void TLizenzDruckWiederholenFormV2::AuswahlGeaendert()
{
  const bool datum = fUi->LizenzdatumRadioButton->isChecked();
  fUi->DatumPanel->setVisible(datum);
  fUi->MonatPanel->setVisible(!datum);
}

// The first day of the month, because date_trunc('month', ...) yields exactly that: month 3 of
// 2024 gives 2024-03-01 and matches every date in March.
QDate TLizenzDruckWiederholenFormV2::GewaehlterMonat() const
{
  return QDate(fUi->JahrEdit->value(), fUi->MonatEdit->value(), 1);
}

// Empty when the choice by day has no valid day. In the choice by payment month, rows without a
// Bezahltdatum drop out, since a comparison with NULL is not true.
QString TLizenzDruckWiederholenFormV2::SQLWhere() const
{
  QString where;
  if (fUi->LizenzdatumRadioButton->isChecked()) {
    const QListWidgetItem* item = fUi->DatumListBox->currentItem();
    const QDate tag = item ? item->data(Qt::UserRole).toDate() : QDate();
    if (!tag.isValid())
      return QString();
    where = QStringLiteral(" WHERE Lizenzdatum IS NOT NULL AND CAST(Lizenzdatum AS date) = ") + SQLDate(tag);
  } else {
    const QString spalte =
        fUi->LizenzmonatRadioButton->isChecked() ? QStringLiteral("Lizenzdatum") : QStringLiteral("Bezahltdatum");
    where = QStringLiteral(" WHERE Lizenzdatum IS NOT NULL AND date_trunc('month', %1) = %2")
                .arg(spalte, SQLDate(GewaehlterMonat()));
  }
  // Each restriction is added only for an ID above 0, so an empty selection widens the result
  // instead of finding nothing. FilmID 12 adds " AND FilmID = 12".
  const TVerleihFilmFrame* frame = fUi->VerleihFilmFrame;
  const auto und = [&where](const char* spalte, int wert) {
    if (wert > 0)
      where += QStringLiteral(" AND %1 = %2").arg(QLatin1String(spalte)).arg(wert);
  };
  und("FirmaID", frame->FirmaID());
  und("VerleihID", frame->VerleihID());
  und("FilmID", frame->FilmID());
  und("VerleihlandID", fUi->LandComboBox->currentData().toInt());
  return where;
}

// Has to branch on the same radio buttons as SQLWhere, otherwise the printed heading would name
// another period than the rows below it.
QString TLizenzDruckWiederholenFormV2::Untertitel() const
{
  if (fUi->LizenzdatumRadioButton->isChecked()) {
    const QListWidgetItem* item = fUi->DatumListBox->currentItem();
    return LizenzUntertitel(QStringLiteral("Lizenzabgerechnet am "), item ? item->text() : QString());
  }
  const QString monat = QLocale().toString(GewaehlterMonat(), QStringLiteral("MMM yyyy"));
  return LizenzUntertitel(fUi->LizenzmonatRadioButton->isChecked() ? QStringLiteral("Lizenzabgerechnet im Monat ")
                                                                   : QStringLiteral("Bezahlt im Monat "),
                          monat);
}

// False also when no day is selected. In that case the report is not started.
bool TLizenzDruckWiederholenFormV2::DruckenButtonClick()
{
  const QString where = SQLWhere();
  if (where.isEmpty())
    return false;
  return LizenzabrechnungDrucken(fUi->FormularComboBox, Untertitel(), where);
}
