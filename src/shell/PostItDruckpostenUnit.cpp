/*
 * Fills two info panels from the database on a timer or at a click on the refresh glyph. A tick
 * only marks a panel as changed; ForceResync then fetches one row while the panel is visible and
 * passes it, or null when there is none, to ShowRecord. The print-item panel shows the counts of
 * its query directly. The settlement panel computes its averages in FieldText and prefers figures
 * typed but not yet saved over those in the database until the engagement changes.
 */
#include "shell/PostItDruckpostenUnit.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxCodes.h"
#include "shell/PostItTextUnit.h"
#include "shell/core/SpielwocheUnit.h"

#include <QtCore/QTimer>
#include <QtSql/QSqlField>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>

namespace {

// The names in the <#...> marks are the column names of DruckpostenSQL; a column renamed in one
// place has to be renamed in the other.
const char* const kDruckpostenTemplate = "<font face=\"Verdana\" size=10><b>Druckposten</b></font><br>"
                                         "<font face=\"Verdana\" size=8><b>Druckjobs</b><br>"
                                         "Disposition<IND x=\"90\"><#DispoDJs><br>"
                                         "Buchhaltung<IND x=\"90\"><#BuHaDJs><br>"
                                         "<b>Versandliste</b><br>"
                                         "<i>in dieser Spielwoche</i><br>"
                                         "per PDF<IND x=\"90\"><#PDFdSW><br>"
                                         "per Mail/API<IND x=\"90\"><#MailAPIdSW><br>"
                                         "<i>in n\u00e4chster Spielwoche</i><br>"
                                         "per PDF<IND x=\"90\"><#PDFnSW><br>"
                                         "per Mail/API<IND x=\"90\"><#MailAPInSW></font><br>"
                                         "<font face=\"Verdana\" size=7>Stand<IND x=\"90\"><#Stand></font>";

// First weeks of the dispatch list not yet on a list, in a play week, by their depot's dispatch
// kind: a PDF for depots that send nothing (kind 0, or without mail address), mail or interface
// for kind 1 with an address. A kind-1 depot with a blank address gets its list as PDF, as the
// dispatch-list dialog makes it, and is counted there only.
QString VersandlisteCount(const QString& depot)
{
  // The condition goes into the SQL as text and refers to the depot by the alias f. Each use
  // brings one "?" for the play week.
  return QStringLiteral("(SELECT count(*) FROM qryVersandliste v JOIN Filmlager f ON v.FilmlagerID = f.FilmlagerID"
                        " WHERE %1 AND v.TBWoche = 1 AND v.Spielwoche = ? AND v.InVersandliste = 0)")
      .arg(depot);
}

// Open jobs of the dispatch (confirmations, date changes, cancellations) and of the accounting
// (corrections, interest, invoices, dunning letters); then the dispatch list of this and of next
// play week, each by PDF and by mail.
const QString& DruckpostenSQL()
{
  // The code lists and the finished statement are built at the first call and kept for the
  // program's life.
  static const QString dispo = noxCodeListe({noxDruckart::TBgross, noxDruckart::TBklein, noxDruckart::Terminaenderung,
                                             noxDruckart::Storno, noxDruckart::Festpreis});
  static const QString buha =
      noxCodeListe({noxDruckart::Abrechnungskorrektur, noxDruckart::Verzugszinsen, noxDruckart::Rechnung,
                    noxDruckart::Schaetzrechnung, noxDruckart::Mahnung, noxDruckart::Stornorechnung});
  static const QString pdf = QStringLiteral("(f.Versandart = 0 OR (f.Versandart <> 0 AND trim(f.EMail) = ''))");
  // COALESCE lets a NULL address pass as not blank, while the comparison in the PDF condition is
  // then not true. So a kind-1 depot is counted in exactly one of the two: blank under PDF,
  // otherwise under mail.
  static const QString mail = QStringLiteral("(f.Versandart = 1 AND NOT COALESCE(trim(f.EMail) = '', false))");
  // The four play-week parameters follow the order of the columns: PDF and mail of this week, then
  // PDF and mail of the next.
  static const QString sql =
      QStringLiteral("SELECT localtimestamp(0) AS Stand, (SELECT count(*) FROM qryTBDruck WHERE Art IN (") + dispo
      + QStringLiteral(") AND Datum IS NULL) AS DispoDJs, (SELECT count(*) FROM qryTBDruck WHERE Art IN (") + buha
      + QStringLiteral(") AND Datum IS NULL) AS BuHaDJs, ") + VersandlisteCount(pdf) + QStringLiteral(" AS PDFdSW, ")
      + VersandlisteCount(mail) + QStringLiteral(" AS MailAPIdSW, ") + VersandlisteCount(pdf)
      + QStringLiteral(" AS PDFnSW, ") + VersandlisteCount(mail) + QStringLiteral(" AS MailAPInSW");
  return sql;
}

// These two marks are not columns of the query; FieldText answers them.
const char* const kBuchungInfoTemplate =
    "<font face=\"Verdana\" size=10><b>Abrechnungs-Info</b></font><br>"
    "<font face=\"Verdana\" size=8><b>Berechnete Durchschnittswerte</b><br>"
    "Brutto-Kartenpreis<IND x=\"150\"><#BruttoKartenpreis> \u20ac<br>"
    "Verleihanteil je Besucher<IND x=\"150\"><#VerleihanteilBesucher> \u20ac</font>";

} // namespace

// ---- timed panels -------------------------------------------------------------------------------

TIntervallPostIt::TIntervallPostIt(QWidget* owner, const QString& formName, const QString& name, const QString& info)
    : TPostIt(owner), fTimer(new QTimer(this)), fRefresh(new QToolButton(this))
{
  setObjectName(formName);
  SetPostItName(name);
  SetPostItInfo(info);
  // These labels of the base panel are not used on the timed ones.
  CopyLabel()->hide();
  MailLabel()->hide();
  TelefonLabel()->hide();
  fRefresh->setObjectName(QStringLiteral("RefreshLabel"));
  fRefresh->setAutoRaise(true);
  fRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  fRefresh->setIconSize(QSize(14, 14));
  fRefresh->setFixedSize(20, 20);
  fRefresh->setToolTip(QStringLiteral("Aktualisieren"));
  fRefresh->setCursor(Qt::ArrowCursor);
  // Without focus, a click on the glyph leaves the cursor in the field the user is typing in.
  fRefresh->setFocusPolicy(Qt::NoFocus);
  connect(fRefresh, &QToolButton::clicked, this, [this] { ForceResync(); });
  resize(width(), Height);
  fTimer->setInterval(FirstInterval);
  connect(fTimer, &QTimer::timeout, this, [this] { TimerFired(); });
  fTimer->start();
  // In a constructor this runs the version of this class, even if a derived class overrides it.
  ColorSync();
}

void TIntervallPostIt::ColorSync()
{
  QPalette colours = palette();
  colours.setColor(QPalette::Window, UserColor());
  setPalette(colours);
  // A child widget does not paint its Window colour by itself, so without this the user colour
  // would stay invisible.
  setAutoFillBackground(true);
  update();
}

void TIntervallPostIt::TimerFired()
{
  // The first tick ends the short start interval. Setting it restarts the running timer, so the
  // ticks come at about 3 s, 303 s, 603 s and so on.
  fTimer->setInterval(Interval);
  IntervallTick();
}

void TIntervallPostIt::IntervallTick()
{
  KeyChanged();
}

void TIntervallPostIt::resizeEvent(QResizeEvent* event)
{
  TPostIt::resizeEvent(event);
  // Placed from the right edge again at each change of width: at 300 pixels the glyph covers 255
  // to 274. It is created in the initialiser list, so it exists before a resize can arrive.
  fRefresh->move(width() - 45, 1);
}

// ---- print items --------------------------------------------------------------------------------

TDruckpostenPostIt::TDruckpostenPostIt(QWidget* owner)
    : TIntervallPostIt(owner, QStringLiteral("DruckpostenPostIt"), QStringLiteral("Druckposten"),
                       QStringLiteral("Druckposten"))
{
  // UTF-8 because the templates hold umlauts and the euro sign.
  SetHTMLTemplate(QString::fromUtf8(kDruckpostenTemplate));
}

void TDruckpostenPostIt::IntervallTick()
{
  // The number stands for no record and the query does not use it.
  SetID(ID() + 1);
}

void TDruckpostenPostIt::ForceResync()
{
  // A hidden panel returns before its mark is cleared, so it still counts as due for a reload.
  if (!isVisible())
    return;
  const QDateTime now = QDateTime::currentDateTime();
  const QDate dieseSW = SpielwochenbeginnMitOffset(now, 0).date();
  // Seven days later is the same weekday and time, so it falls into the following play week.
  const QDate naechsteSW = SpielwochenbeginnMitOffset(now.addDays(7), 0).date();
  // The order must match the four question marks of the statement.
  QSqlQuery query = noxGlobals->Run(DruckpostenSQL(), {dieseSW, dieseSW, naechsteSW, naechsteSW});
  // Holds a copy of the record, so that the pointer given to ShowRecord stays valid; without a row
  // it is null.
  std::optional<QSqlRecord> row;
  if (query.next())
    row = query.record();
  SetDirty(false);
  ShowRecord(row ? &*row : nullptr);
}

// ---- settlement info ----------------------------------------------------------------------------

TBuchungInfoPostIt::TBuchungInfoPostIt(QWidget* owner)
    : TIntervallPostIt(owner, QStringLiteral("BuchungInfoPostIt"), QStringLiteral("Abrechnungs-Info"),
                       QStringLiteral("zus\u00e4tzliche Infos zur Abrechnung"))
{
  RefreshLabel()->setToolTip(QStringLiteral("Aktualisieren"));
  SetHTMLTemplate(QString::fromUtf8(kBuchungInfoTemplate));
}

void TBuchungInfoPostIt::SetKey(TPostItKey key, int value)
{
  // The same engagement sent again changes nothing, so figures being typed are kept.
  if (key != TPostItKey::EinsatzID || value == fEinsatzID)
    return;
  fEinsatzID = value;
  // Dropped before the panel is marked; otherwise the next reload would show the typed figures of
  // the previous engagement.
  fUngespeichert.reset();
  SetID(value);
  KeyChanged();
}

void TBuchungInfoPostIt::SetValues(int aBesucher, const TnoxBetrag& aFilmmiete, const TnoxBetrag& aKasse)
{
  // Kept as well as shown, because a later tick or refresh has to draw the same figures again
  // instead of the saved ones.
  fUngespeichert = TWerte{aBesucher, aFilmmiete, aKasse};
  KeyChanged();
  ShowUnsaved();
}

void TBuchungInfoPostIt::ShowUnsaved()
{
  // Builds a row with the column names of the query in ForceResync, so FieldText treats typed and
  // saved figures alike. The values must have been set before this is called, as they are read
  // unchecked.
  QSqlRecord row;
  const auto add = [&row](const QString& name, const QVariant& value) {
    QSqlField field(name, value.metaType());
    field.setValue(value);
    row.append(field);
  };
  // Counts as settled, since otherwise no averages would appear while the user is still entering
  // the settlement.
  add(QStringLiteral("Abgerechnet"), 1);
  add(QStringLiteral("Besucher"), fUngespeichert->Besucher);
  // Amounts go in as text and are turned back into TnoxBetrag by FieldText.
  add(QStringLiteral("Kasse"), fUngespeichert->Kasse.ToText());
  add(QStringLiteral("Filmmiete"), fUngespeichert->Filmmiete.ToText());
  ShowRecord(&row);
}

void TBuchungInfoPostIt::ForceResync()
{
  if (!isVisible())
    return;
  // Typed figures come first, without a query.
  if (fUngespeichert) {
    ShowUnsaved();
    SetDirty(false);
    return;
  }
  std::optional<QSqlRecord> row;
  // Without an engagement the row stays empty and ShowRecord gets null.
  if (fEinsatzID > 0) {
    QSqlQuery query = noxGlobals->Run(
        QStringLiteral("SELECT Abgerechnet, Besucher, Kasse, Filmmiete FROM qryEinsatz WHERE EinsatzID = ?"),
        {fEinsatzID});
    if (query.next())
      row = query.record();
  }
  SetDirty(false);
  ShowRecord(row ? &*row : nullptr);
}

QString TBuchungInfoPostIt::FieldText(const QSqlRecord& row, const QString& field) const
{
  // A NULL or missing column reads as 0, which means not settled or no admissions.
  const bool abgerechnet = row.value(QStringLiteral("Abgerechnet")).toInt() == 1;
  const int besucher = row.value(QStringLiteral("Besucher")).toInt();
  // With 100 admissions and a Kasse of 850.00 the settled engagement shows 8.50.
  if (field.compare(QLatin1String("BruttoKartenpreis"), Qt::CaseInsensitive) == 0)
    return DurchschnittJeBesucher(abgerechnet, besucher, TnoxBetrag::FromVariant(row.value(QStringLiteral("Kasse"))));
  if (field.compare(QLatin1String("VerleihanteilBesucher"), Qt::CaseInsensitive) == 0)
    return DurchschnittJeBesucher(abgerechnet, besucher,
                                  TnoxBetrag::FromVariant(row.value(QStringLiteral("Filmmiete"))));
  // Other marks are filled by the base panel.
  return TPostIt::FieldText(row, field);
}
