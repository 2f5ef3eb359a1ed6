/*
 * Runs the licence settlement film by film and prints the rows it wrote. A click takes one server
 * timestamp, collects the film ids, checks the posting day if engagements are to be marked, and
 * then executes one run per film with that timestamp. The print finds its rows by the same
 * timestamp, which is the only link between the runs and the report. LizenzAnzeige,
 * LizenzUntertitel and LizenzabrechnungDrucken take their widgets and texts as parameters, so
 * other dialogs can use them too.
 */
#include "settlement/LizenzabrechnungDruckenUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxBasisReportForm.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxKunden.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "masterdata/VerleihFilmFrame.h"
#include "settlement/engine/MirandolClassesUnit.h"

#include "ui_LizenzabrechnungFilterForm.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QProgressBar>

settlement::TLizenzAnzeige LizenzAnzeige(QLabel* status, QProgressBar* fortschritt)
{
  settlement::TLizenzAnzeige anzeige;
  // Holds the plain pointer, so the label has to outlive every run that reports through this
  // display; the same goes for the bar below.
  anzeige.Status = [status](const QString& text) {
    status->setText(text);
    // the run's transaction is open: no click may start another action meanwhile
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  anzeige.Fortschritt = [fortschritt](int position, int maximum) {
    // The maximum is set first, because a progress bar ignores a value outside its range.
    fortschritt->setMaximum(maximum);
    fortschritt->setValue(position);
    // the run's transaction is open: no click may start another action meanwhile
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  return anzeige;
}

QString LizenzUntertitel(const QString& text, const QString& datum)
{
  return noxGlobals->noxKundennummer() == kKundeKinoweltSued ? datum : text + datum;
}

bool LizenzabrechnungDrucken(QComboBox* vorlage, const QString& untertitel, const QString& where)
{
  if (!noxReportServices().ExecRADO) {
    noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
    return false;
  }
  const QFileInfo temp(NewTempFileName());
  TRADOAuftrag auftrag;
  // With no template selected the id is -1 and not the 0 that missing data would convert to.
  auftrag.RADOQueryID = vorlage->currentIndex() < 0 ? -1 : vorlage->currentData().toInt();
  auftrag.Title = QStringLiteral("Lizenzabrechnung");
  auftrag.Subtitle = untertitel;
  auftrag.SQLWhere = where;
  auftrag.Filepath = temp.dir().filePath(temp.completeBaseName() + QStringLiteral(".pdf"));
  auftrag.Open = true;
  auftrag.DownloadTemplateFiles = true;
  return RunStep([&] { noxReportServices().ExecRADO(auftrag); });
}

TLizenzabrechnungFilterForm::TLizenzabrechnungFilterForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      fUi(std::make_unique<Ui::LizenzabrechnungFilterForm>())
{
  fUi->setupUi(this);
  HandbuchHilfeknopf(this);
  fUi->VerleihFilmFrame->SetIgnoreFirma(true);
  // the payments of a past month: the last day of the previous one, nothing after today
  RunStep([&] {
    // Today comes from the database server, so a wrong clock on the workstation does not shift the
    // limit. On 15.03.2024 the latest day allowed is 15.03.2024 and the preset is 29.02.2024.
    const QDate heute = GetServerDate();
    fUi->BezahltBisDateEdit->setMaximumDate(heute);
    fUi->BezahltBisDateEdit->setDate(QDate(heute.year(), heute.month(), 1).addDays(-1));
  });
  connect(fUi->DruckenButton, &QPushButton::clicked, this, [this] { DruckenButtonClick(); });
  connect(fUi->SchliessenButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(fUi->VerleihFilmFrame->FilmIDComboBox(), &QComboBox::currentIndexChanged, this,
          [this] { InfoAktualisieren(); });
}

TLizenzabrechnungFilterForm::~TLizenzabrechnungFilterForm() = default;

void TLizenzabrechnungFilterForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  RunStep([&] {
    fUi->VerleihFilmFrame->Initialize(false);
    // A distributor is preset only if the caller gave one, whereas the film is set in any case, so
    // 0 also clears the film of an earlier run. Initialize comes before both.
    if (VerleihID > 0)
      fUi->VerleihFilmFrame->SetVerleihID(VerleihID);
    fUi->VerleihFilmFrame->SetFilmID(FilmID);
    VorlagenListeFuellen(fUi->FormularComboBox, kLizenzabrechnungOrdner);
    // Called explicitly, because setting the film sends no signal when the index stays the same,
    // and the text would then be out of date.
    InfoAktualisieren();
  });
}

QString TLizenzabrechnungFilterForm::InfoText(int filmID)
{
  if (filmID <= 0)
    return QString();
  QString text = QStringLiteral("Der <b>Gesamtanteil</b> berechnet sich aus <b>Filmmiete (netto)</b> ");
  const QString arten =
      ExecSQLString(QStringLiteral("SELECT COALESCE(LizVerrechnungart, '') FROM Film WHERE FilmID = ?"), {filmID});
  // The field holds a comma-separated list. A numeric entry is an id whose name is looked up, any
  // other entry is shown as it is: "3, Abc" gives the name stored under id 3 and then Abc.
  for (const QString& art : arten.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const int id = art.trimmed().toInt(&ok);
    const QString name =
        ok ? ExecSQLString(QStringLiteral("SELECT Verrechnungart FROM Verrechnungart WHERE VerrechnungartID = ?"), {id})
           : art.trimmed();
    // The label text is rich text, so the name is escaped; a "<" or "&" in it would otherwise be
    // read as markup.
    text += QStringLiteral(" abz. <b>") + name.toHtmlEscaped() + QStringLiteral(" (netto)</b>");
  }
  return text;
}

void TLizenzabrechnungFilterForm::InfoAktualisieren()
{
  const int film = fUi->VerleihFilmFrame->FilmID();
  RunStep([&] {
    fUi->InfoLabel->setText(InfoText(film));
    // Emptied before the query, so that without a film or after an error no kinds of the previous
    // film remain.
    FAbzuegeList.clear();
    if (film > 0)
      FAbzuegeList =
          ExecSQLString(QStringLiteral("SELECT COALESCE(LizVerrechnungart, '') FROM Film WHERE FilmID = ?"), {film})
              .split(QLatin1Char(','), Qt::SkipEmptyParts);
  });
}

bool TLizenzabrechnungFilterForm::DruckenButtonClick()
{
  const QDate bezahltBis = fUi->BezahltBisDateEdit->date();
  const bool markieren = fUi->MarkierenCheckBox->isChecked();
  const int verleih = fUi->VerleihFilmFrame->VerleihID();
  const int film = fUi->VerleihFilmFrame->FilmID();
  QList<int> filme;
  if (!RunStep([&] {
        // Taken once per click and passed to every run; a fresh time per film would scatter the
        // rows, and the condition below would find only some of them.
        fZeitstempel = GetServerDateTime(*noxGlobals);
        QString sql = QStringLiteral("SELECT FilmID FROM Film WHERE 1=1");
        QVariantList parameter;
        // Each choice narrows the query on its own; with neither distributor nor film all films
        // are settled.
        if (verleih > 0) {
          sql += QStringLiteral(" AND VerleihID = ?");
          parameter << verleih;
        }
        if (film > 0) {
          sql += QStringLiteral(" AND FilmID = ?");
          parameter << film;
        }
        QSqlQuery query = noxGlobals->Run(sql + QStringLiteral(" ORDER BY Kurztitel, FilmID"), parameter);
        while (query.next())
          filme << query.value(0).toInt();
      }))
    return false;
  bool offen = false;
  // The day matters only when engagements are marked; a run without marking skips this check. If
  // the first open day is 01.03., 29.02. gives 0 and passes, while 01.03. itself gives 1 and is
  // refused.
  if (markieren && !RunStep([&] {
        offen = ExecSQL(QStringLiteral("SELECT CASE WHEN ? < MinBuchungsdatumZahlung THEN 0 ELSE 1 END FROM DB"),
                        {bezahltBis})
                == 1;
      }))
    return false;
  if (offen) {
    noxFormServices().ShowMessage(
        QStringLiteral("Der ausgewählte Zeitraum wurde in der Buchhaltung für die Zahlungen noch nicht abgeschlossen, "
                       "die Einsätze können daher nicht lizenzabgerechnet werden."));
    return false;
  }
  // The runs process events while they report, so the button is locked until the last film is
  // done.
  fUi->DruckenButton->setEnabled(false);
  const settlement::TLizenzAnzeige anzeige = LizenzAnzeige(fUi->StatusLabel, fUi->ProgressBar);
  int abgerechnet = 0;
  for (const int filmID : filme) {
    // Each film has its own step, so an error in one does not keep the following films from being
    // settled. The result is ignored here because only the counter decides about the print.
    RunStep([&] {
      settlement::TLizenzabrechnung lauf(*noxGlobals, 0, filmID, QDateTime(bezahltBis, QTime(0, 0)), fZeitstempel,
                                         QStringLiteral("Erstübertragung"), markieren, false);
      lauf.Anzeige = anzeige;
      // Counts only runs that report success; if none does, there are no rows to print and the
      // method ends below.
      if (lauf.Execute())
        ++abgerechnet;
    });
  }
  fUi->DruckenButton->setEnabled(true);
  if (abgerechnet == 0)
    return false;
  fUi->StatusLabel->clear();
  fUi->ProgressBar->setValue(0);
  // The text has whole seconds, so the column is cut to seconds as well: a stored 14:05:09.734
  // matches '14:05:09' only after date_trunc.
  const QString stempel = fZeitstempel.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  const QString where = QStringLiteral(" WHERE date_trunc('second', Zeitstempel) = '%1'::timestamp ").arg(stempel);
  return LizenzabrechnungDrucken(
      fUi->FormularComboBox,
      LizenzUntertitel(QStringLiteral("Einsätze bezahlt bis "), bezahltBis.toString(QStringLiteral("dd.MM.yyyy"))),
      where);
}
