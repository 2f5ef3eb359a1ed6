#pragma once
// Reads the figures of dunning letters (template "Mahnung" of the dunning folder,
// noxRADOOrdner::MahnungenKontoauszuege) back from their PDF, as a person reads them: the text
// through `pdftotext -layout`, the letters' lines found by what they print. Header-only, for every
// test that compares a letter with the database.
//
//   const TMahnbrief brief = MahnbriefLesen(pdfBytes);   // one operator's letter (a print job)
//   ASSERT_TRUE(brief.Fehler.isEmpty()) << brief.Fehler.join(u'\n').toStdString();
//   EXPECT_EQ(brief.ZuZahlen, restbetraege + brief.Gebuehr);
//
// What the reading relies on:
// - A letter begins with its header line "Kunde <customer number>" (right of the address; the
//   number may be missing); a PDF with several letters (the run's PDF mode) is split there. Below it
//   the header says "Mahnstufe <n>", and the title is "Zahlungserinnerung" or "<n>. Mahnung".
// - An engagement's row begins with its booking number as the letter prints it, "TBNr-Woche/JJ"
//   (qryMahnung.TBAnzeige, qryEinsatz.TBAnzeigeKurz), at the left margin. Its amounts are the last
//   three numbers of that line: invoice, payments, open amount (German format "1.234,56", a
//   leading minus). A row without amounts is one whose settlement is missing. A row's interest on
//   arrears stands below its amounts as "zzgl. Verzugszinsen <amount>".
// - The totals are the lines "Summe offene Beträge", "Verzugszinsen", "Mahngebühr" and "Zu zahlen",
//   each with one amount and "€". A letter that asks for nothing to pay (only for missing
//   settlements) prints none of them: MitSummen is false and the totals read 0.
// - Everything else (letterhead, address, texts, page foot) is ignored; a letter may run over
//   several pages.
// Whatever does not fit these rules is named in Fehler rather than guessed.

#include "framework/util/noxBetrag.h"
#include "support/WaitLimit.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <optional>

struct TMahnbrief
{
  QString Kunde;      // the customer number as the header prints it (empty without one)
  int Mahnstufe = -1; // the header's level; -1 when the letter prints none
  QString Titel;      // "Zahlungserinnerung" or "2. Mahnung" ...
  // per booking number of a row with amounts: the open amount, the invoice, the payments
  QMap<QString, TnoxBetrag> Zeilen;
  QMap<QString, TnoxBetrag> Rechnungsbetraege;
  QMap<QString, TnoxBetrag> Zahlungen;
  QStringList OhneBetrag; // booking numbers of the rows without amounts, in letter order
  // per booking number of a row with interest on arrears: that interest, as its own line prints it
  QMap<QString, TnoxBetrag> ZeilenZinsen;
  TnoxBetrag SummeOffen; // "Summe offene Beträge"
  TnoxBetrag Zinsen;     // "Verzugszinsen"
  TnoxBetrag Gebuehr;    // "Mahngebühr"
  TnoxBetrag ZuZahlen;   // "Zu zahlen"
  bool MitSummen = true; // false: the letter prints no totals at all
  QStringList Fehler;    // what could not be read; empty when the letter was read whole
};

// An amount as the letters print it ("1.234,56", "-0,50", also with the typographic minus); none
// for any other text.
inline std::optional<TnoxBetrag> MahnbriefBetrag(QString text)
{
  static const QRegularExpression betrag(QStringLiteral("^[-\u2212]?\\d{1,3}(\\.\\d{3})*,\\d{2}$"));
  text = text.trimmed();
  if (!betrag.match(text).hasMatch())
    return std::nullopt;
  text.replace(QChar(0x2212), QLatin1Char('-')).remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
  return TnoxBetrag::FromText(text);
}

// The letters of a text as `pdftotext -layout` writes it, in their order.
inline QList<TMahnbrief> MahnbriefeAusText(const QString& text)
{
  static const QRegularExpression kunde(QStringLiteral("(?:^|\\s{2,})Kunde(?:\\s{2,}(\\S.*?))?\\s*$"));
  static const QRegularExpression stufe(QStringLiteral("(?:^|\\s{2,})Mahnstufe\\s{2,}(-?\\d+)\\s*$"));
  static const QRegularExpression titel(QStringLiteral("^\\s*(Zahlungserinnerung|\\d+\\. Mahnung)\\s*$"));
  static const QRegularExpression zeilenZins(QStringLiteral("(?:^|\\s{2,})zzgl\\. Verzugszinsen\\s+(\\S+)\\s*$"));
  QString letzteZeile; // the booking number of the row read last in the current letter
  static const QRegularExpression zeile(QStringLiteral("^\\s*(\\d+-\\d+/\\d{2})(?:\\s{2,}(.*))?$"));
  static const QRegularExpression summe(
      QStringLiteral("^\\s*(Summe offene Beträge|Verzugszinsen|Mahngebühr|Zu zahlen)\\s+(\\S+)\\s*€?\\s*$"));
  QList<TMahnbrief> briefe;
  QList<QStringList> gelesen; // per letter: the totals found
  QList<QStringList> nummern; // per letter: the booking numbers of its rows, also unreadable ones
  const auto aktuell = [&]() -> TMahnbrief& {
    if (briefe.isEmpty()) {
      briefe.append(TMahnbrief{});
      briefe.last().Fehler << QStringLiteral("Zeilen vor dem ersten Briefkopf (\"Kunde\")");
      gelesen.append(QStringList{});
      nummern.append(QStringList{});
    }
    return briefe.last();
  };
  for (const QString& roh : text.split(QLatin1Char('\n'))) {
    const QString line = QString(roh).remove(QLatin1Char('\f'));
    if (const auto m = kunde.match(line); m.hasMatch()) {
      briefe.append(TMahnbrief{});
      briefe.last().Kunde = m.captured(1);
      gelesen.append(QStringList{});
      nummern.append(QStringList{});
      letzteZeile.clear();
      continue;
    }
    if (const auto m = stufe.match(line); m.hasMatch()) {
      aktuell().Mahnstufe = m.captured(1).toInt();
      continue;
    }
    if (const auto m = titel.match(line); m.hasMatch()) {
      aktuell().Titel = m.captured(1);
      continue;
    }
    if (const auto m = zeilenZins.match(line); m.hasMatch()) {
      TMahnbrief& brief = aktuell();
      const std::optional<TnoxBetrag> wert = MahnbriefBetrag(m.captured(1));
      if (!wert || letzteZeile.isEmpty() || brief.ZeilenZinsen.contains(letzteZeile))
        brief.Fehler << QStringLiteral("Verzugszinsen ohne ihre Zeile: \"%1\"").arg(line.trimmed());
      else
        brief.ZeilenZinsen.insert(letzteZeile, *wert);
      continue;
    }
    if (const auto m = summe.match(line); m.hasMatch()) {
      TMahnbrief& brief = aktuell();
      const QString name = m.captured(1);
      const std::optional<TnoxBetrag> wert = MahnbriefBetrag(m.captured(2));
      if (!wert) {
        brief.Fehler << QStringLiteral("%1: kein Betrag in \"%2\"").arg(name, line.trimmed());
        continue;
      }
      if (gelesen.last().contains(name))
        brief.Fehler << QStringLiteral("%1 steht mehrfach im Brief").arg(name);
      gelesen.last() << name;
      if (name == QStringLiteral("Summe offene Beträge"))
        brief.SummeOffen = *wert;
      else if (name == QStringLiteral("Verzugszinsen"))
        brief.Zinsen = *wert;
      else if (name == QStringLiteral("Mahngebühr"))
        brief.Gebuehr = *wert;
      else
        brief.ZuZahlen = *wert;
      continue;
    }
    const auto m = zeile.match(line);
    if (!m.hasMatch())
      continue;
    TMahnbrief& brief = aktuell();
    const QString tb = m.captured(1);
    if (nummern.last().contains(tb)) {
      brief.Fehler << QStringLiteral("%1 steht mehrfach im Brief").arg(tb);
      continue;
    }
    nummern.last() << tb;
    letzteZeile = tb;
    // the amounts from the right end of the line; the title and the invoice number stand before
    QStringList worte = m.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<TnoxBetrag> betraege;
    while (!worte.isEmpty() && betraege.size() < 3) {
      const std::optional<TnoxBetrag> wert = MahnbriefBetrag(worte.last());
      if (!wert)
        break;
      betraege.prepend(*wert);
      worte.removeLast();
    }
    if (betraege.isEmpty()) {
      brief.OhneBetrag << tb;
    } else if (betraege.size() < 3) {
      brief.Fehler
          << QStringLiteral("%1: %2 statt 3 Beträgen in \"%3\"").arg(tb).arg(betraege.size()).arg(line.trimmed());
    } else {
      brief.Rechnungsbetraege.insert(tb, betraege.at(0));
      brief.Zahlungen.insert(tb, betraege.at(1));
      brief.Zeilen.insert(tb, betraege.at(2));
    }
  }
  for (int i = 0; i < briefe.size(); ++i) {
    if (gelesen.at(i).isEmpty()) {
      briefe[i].MitSummen = false;
      continue;
    }
    for (const QString& name : {QStringLiteral("Summe offene Beträge"), QStringLiteral("Verzugszinsen"),
                                QStringLiteral("Mahngebühr"), QStringLiteral("Zu zahlen")})
      if (!gelesen.at(i).contains(name))
        briefe[i].Fehler << QStringLiteral("%1 fehlt").arg(name);
  }
  return briefe;
}

// The layout text of a PDF's bytes; empty with `fehler` set when pdftotext could not read it.
inline QString MahnbriefPdfText(const QByteArray& pdf, QString& fehler)
{
  QTemporaryDir dir;
  const QString datei = QDir(dir.path()).filePath(QStringLiteral("brief.pdf"));
  QFile file(datei);
  if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) {
    fehler = QStringLiteral("PDF nicht schreibbar");
    return {};
  }
  file.close();
  QProcess process;
  process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                              QStringLiteral("UTF-8"), datei, QStringLiteral("-")});
  if (!process.waitForFinished(kWaitLimitMs) || process.exitStatus() != QProcess::NormalExit
      || process.exitCode() != 0) {
    fehler = QStringLiteral("pdftotext: ") + QString::fromUtf8(process.readAllStandardError()).trimmed();
    return {};
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The letters of a PDF (one per operator in the run's PDF mode).
inline QList<TMahnbrief> MahnbriefeLesen(const QByteArray& pdf)
{
  QString fehler;
  const QString text = MahnbriefPdfText(pdf, fehler);
  if (!fehler.isEmpty()) {
    TMahnbrief brief;
    brief.Fehler << fehler;
    return {brief};
  }
  return MahnbriefeAusText(text);
}

// The one letter of a PDF (a print job's document); another number of letters is a Fehler.
inline TMahnbrief MahnbriefLesen(const QByteArray& pdf)
{
  const QList<TMahnbrief> briefe = MahnbriefeLesen(pdf);
  if (briefe.size() == 1)
    return briefe.first();
  TMahnbrief brief = briefe.isEmpty() ? TMahnbrief{} : briefe.first();
  brief.Fehler << QStringLiteral("%1 Briefe statt einem").arg(briefe.size());
  return brief;
}
