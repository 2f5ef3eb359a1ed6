// The SEPA direct-debit file: its structure as a bank's reader checks it (namespace, the mandatory
// elements in their order, counts and sums at both levels, account and identifier rules), the
// character set, and the rows it refuses rather than write a file the bank would reject.

#include "documents/outputs/SepaLastschriftWriter.h"
#include "framework/util/noxTypes.h"
#include "shell/core/SepaRegelnUnit.h"

#include <gtest/gtest.h>

#include <QtCore/QMap>
#include <QtCore/QRegularExpression>
#include <QtCore/QXmlStreamReader>
#include <QtSql/QSqlField>

namespace {

// One element of the parsed file, held by value with its whole subtree. Lesen builds the tree and
// the tests walk it by local element name, so namespace prefixes play no part in a lookup.
struct TKnoten
{
  QString Name;
  // The resolved namespace URI, not the prefix, so an element that inherits its default namespace
  // carries it too.
  QString Namespace;
  // Only the characters directly inside this element; whitespace-only pieces are left out and the
  // text of children stays with the children.
  QString Text;
  QMap<QString, QString> Attribute;
  QList<TKnoten> Kinder;

  QStringList KindNamen() const
  {
    QStringList namen;
    for (const TKnoten& k : Kinder)
      namen << k.Name;
    return namen;
  }
  // Returns the first direct child of that name. A missing one records a test failure but still
  // yields an empty node, so a chain such as Kind("RmtInf").Kind("Ustrd").Text runs on without a
  // crash and each missing step reports itself. The reference is valid only as long as this node
  // lives.
  const TKnoten& Kind(const QString& name) const
  {
    for (const TKnoten& k : Kinder)
      if (k.Name == name)
        return k;
    // Static because the function returns a reference, which must outlive the call.
    static const TKnoten leer;
    ADD_FAILURE() << "no element " << name.toStdString() << " in " << Name.toStdString();
    return leer;
  }
  // Copies the direct children of that name in document order. Unlike Kind, finding none is no
  // failure here; the list is simply empty.
  QList<TKnoten> Alle(const QString& name) const
  {
    QList<TKnoten> result;
    for (const TKnoten& k : Kinder)
      if (k.Name == name)
        result << k;
    return result;
  }
  // Every text below this node whose element has the name.
  void Sammeln(const QString& name, QStringList& texte) const
  {
    // The node itself is tested before its children, so texts arrive in document order and first()
    // is the topmost match. The list is only appended to, which lets a caller gather several names
    // into one list.
    if (Name == name)
      texte << Text;
    for (const TKnoten& k : Kinder)
      k.Sammeln(name, texte);
  }
};

// Builds the tree with a stack of open elements. For <a><b>x</b></a>, a and b are pushed, x goes
// to b, the end of b moves it into the children of a, and the end of a empties the stack and makes
// a the root.
TKnoten Lesen(const QByteArray& bytes)
{
  QXmlStreamReader xml(bytes);
  QList<TKnoten> stapel;
  TKnoten wurzel;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      TKnoten k;
      k.Name = xml.name().toString();
      k.Namespace = xml.namespaceUri().toString();
      for (const QXmlStreamAttribute& a : xml.attributes())
        k.Attribute.insert(a.name().toString(), a.value().toString());
      stapel.append(k);
    } else if (xml.isCharacters() && !stapel.isEmpty() && !xml.isWhitespace()) {
      // Appended, not assigned, because the reader may deliver the text of one element in several
      // pieces.
      stapel.last().Text += xml.text().toString();
    } else if (xml.isEndElement()) {
      // An element is handed to its parent only when it closes, since the parent stores a copy and
      // anything added later would be lost.
      TKnoten k = stapel.takeLast();
      if (stapel.isEmpty())
        wurzel = k;
      else
        stapel.last().Kinder.append(k);
    }
  }
  // A parse error also ends the loop. The root may then still be the empty node, so this check
  // tells the real cause ahead of the failures that follow in the caller.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return wurzel;
}

// A Thursday, fixed so that dates and references are predictable. The days 14 and 15 later are
// Thursday and Friday, 26 and 27 March, so they need no shift to a business day.
const QDateTime kLauf(QDate(2026, 3, 12), QTime(14, 30, 5));

// One row of tmp_Lastschriftliste.
QSqlRecord Zeile(int zeile, const QDate& ausfuehrung, const QString& betrag, const QString& name,
                 const QString& iban = QStringLiteral("DE89370400440532013000"),
                 const QString& bic = QStringLiteral("COBADEFFXXX"), const QString& referenz = QString(),
                 const QString& zweck = QStringLiteral("1234-10/26"))
{
  // A null reference selects the default, which for row 7 is 00010001/20260312143005/007; an empty
  // but non-null one is passed on as empty, which the refusal test relies on. The creditor's IBAN
  // is grouped with blanks on purpose, as the file must hold it without them.
  const std::pair<const char*, QVariant> werte[] = {
      {"Zeitstempel", kLauf},
      {"Zeile", zeile},
      {"Ausfuehrungsdatum", ausfuehrung},
      {"Betrag", betrag},
      {"Mandatsreferenz",
       referenz.isNull() ? QStringLiteral("00010001/20260312143005/%1").arg(zeile, 3, 10, QLatin1Char('0')) : referenz},
      {"VerleihbankKontoinhaber", QStringLiteral("Mirandol Filmverleih GmbH")},
      {"VerleihbankIBAN", QStringLiteral("DE75 5121 0800 1245 1261 99")},
      {"VerleihbankBIC", QStringLiteral("SOGEDEFFXXX")},
      {"GlaeubigerID", QStringLiteral("DE98ZZZ09999999999")},
      {"BetreiberBankKontoinhaber", name},
      {"Betreiber", QStringLiteral("Betreiber")},
      {"BetreiberIBAN", iban},
      {"BetreiberBIC", bic},
      {"Verwendungszweck", zweck}};
  QSqlRecord record;
  for (const auto& [feld, wert] : werte) {
    // The field takes its type from the value, so the record carries dates, integers and strings
    // as such.
    QSqlField f(QString::fromLatin1(feld), wert.metaType());
    f.setValue(wert);
    record.append(f);
  }
  return record;
}

// Tells whether every character belongs to the permitted set; umlauts, "&" and ";" do not. An
// empty text passes, so this checks characters and not presence.
bool SepaZeichen(const QString& text)
{
  static const QRegularExpression erlaubt(QStringLiteral("^[A-Za-z0-9/\\-?:().,'+ ]*$"));
  return erlaubt.match(text).hasMatch();
}

TEST(SepaLastschriftTest, FileHasThePain008StructureCountsAndSums)
{
  const QDate erster = kLauf.date().addDays(14);
  const QDate zweiter = kLauf.date().addDays(15);
  // The dates alternate so that rows must be grouped by date rather than written in sequence. The
  // amounts add up to 10.50 + 1234.56 + 0.01 = 1245.07. Row 3 has no BIC, falls back to the
  // default reference and has a purpose of 200 characters, beyond the 140 allowed.
  const QList<QSqlRecord> rows = {
      Zeile(1, erster, QStringLiteral("10.5"), QStringLiteral("Kinowelt Berlin GmbH")),
      Zeile(2, zweiter, QStringLiteral("1234.56"), QStringLiteral("Müller & Söhne Lichtspiele Straße")),
      Zeile(3, erster, QStringLiteral("0.01"), QStringLiteral("Café Élysée"), QStringLiteral("DE02120300000000202051"),
            QString(), QString(), QString(200, QLatin1Char('x'))),
  };
  // The creation time is one minute after the time stamp in the rows, which shows that CreDtTm
  // (14:31:05) comes from the argument and not from the rows (14:30:05).
  const TKnoten doc = Lesen(SepaLastschriftXML(rows, kLauf.addSecs(60)));
  EXPECT_EQ(doc.Name, QStringLiteral("Document"));
  EXPECT_EQ(doc.Namespace, QStringLiteral("urn:iso:std:iso:20022:tech:xsd:pain.008.001.08"));
  ASSERT_EQ(doc.KindNamen(), QStringList{QStringLiteral("CstmrDrctDbtInitn")});
  const TKnoten& init = doc.Kind(QStringLiteral("CstmrDrctDbtInitn"));
  // Three rows on two collection dates give one header and two payment blocks.
  EXPECT_EQ(init.KindNamen(), (QStringList{"GrpHdr", "PmtInf", "PmtInf"}));
  const TKnoten& kopf = init.Kind(QStringLiteral("GrpHdr"));
  EXPECT_EQ(kopf.KindNamen(), (QStringList{"MsgId", "CreDtTm", "NbOfTxs", "CtrlSum", "InitgPty"}));
  EXPECT_EQ(kopf.Kind(QStringLiteral("NbOfTxs")).Text, QStringLiteral("3"));
  EXPECT_EQ(kopf.Kind(QStringLiteral("CtrlSum")).Text, QStringLiteral("1245.07"));
  EXPECT_EQ(kopf.Kind(QStringLiteral("CreDtTm")).Text, QStringLiteral("2026-03-12T14:31:05"));

  const QList<TKnoten> bloecke = init.Alle(QStringLiteral("PmtInf"));
  const QStringList blockFolge = {"PmtInfId", "PmtMtd",   "NbOfTxs", "CtrlSum", "PmtTpInf",    "ReqdColltnDt",
                                  "Cdtr",     "CdtrAcct", "CdtrAgt", "ChrgBr",  "CdtrSchmeId", "DrctDbtTxInf"};
  // The agent is expected for every debit, including row 3, which has no BIC.
  const QStringList postenFolge = {"PmtId", "InstdAmt", "DrctDbtTx", "DbtrAgt", "Dbtr", "DbtrAcct", "RmtInf"};
  const QDate daten[] = {erster, zweiter};
  int summeTxs = 0;
  for (int b = 0; b < 2; ++b) {
    const TKnoten& block = bloecke[b];
    QStringList folge = block.KindNamen();
    // Collapses the repeated transactions so that one expected list fits both blocks: the first
    // block has 13 children, two of them DrctDbtTxInf, and 12 distinct names remain.
    folge.removeDuplicates();
    EXPECT_EQ(folge, blockFolge);
    const QList<TKnoten> posten = block.Alle(QStringLiteral("DrctDbtTxInf"));
    EXPECT_EQ(block.Kind(QStringLiteral("NbOfTxs")).Text.toInt(), posten.size());
    summeTxs += int(posten.size());
    qint64 cent = 0;
    for (const TKnoten& p : posten) {
      EXPECT_EQ(p.KindNamen(), postenFolge);
      const TKnoten& betrag = p.Kind(QStringLiteral("InstdAmt"));
      EXPECT_EQ(betrag.Attribute.value(QStringLiteral("Ccy")), QStringLiteral("EUR"));
      // Demands exactly two decimals, no leading zeros and an amount above zero: 10.50 matches the
      // first branch and 0.01 the second, while 10.5, 010.50 and 0.00 match neither.
      EXPECT_TRUE(QRegularExpression(QStringLiteral("^[1-9][0-9]*\\.[0-9]{2}$|^0\\.(0[1-9]|[1-9][0-9])$"))
                      .match(betrag.Text)
                      .hasMatch())
          << betrag.Text.toStdString();
      // Summed in whole cents, because sums of decimal fractions in a double need not compare
      // equal. The first block gives 1050 + 1 = 1051, the second 123456.
      cent += qRound64(betrag.Text.toDouble() * 100);
      const QString ustrd = p.Kind(QStringLiteral("RmtInf")).Kind(QStringLiteral("Ustrd")).Text;
      EXPECT_LE(ustrd.size(), 140);
      EXPECT_TRUE(SepaZeichen(ustrd));
    }
    EXPECT_EQ(qRound64(block.Kind(QStringLiteral("CtrlSum")).Text.toDouble() * 100), cent);
    const TKnoten& typ = block.Kind(QStringLiteral("PmtTpInf"));
    EXPECT_EQ(typ.Kind(QStringLiteral("LclInstrm")).Kind(QStringLiteral("Cd")).Text, QStringLiteral("CORE"));
    EXPECT_EQ(typ.Kind(QStringLiteral("SeqTp")).Text, QStringLiteral("OOFF"));
    // The blocks must also come in ascending order of date, as daten lists them.
    EXPECT_EQ(block.Kind(QStringLiteral("ReqdColltnDt")).Text, daten[b].toString(Qt::ISODate));
    EXPECT_GE(QDate::fromString(block.Kind(QStringLiteral("ReqdColltnDt")).Text, Qt::ISODate), kLauf.date());
  }
  EXPECT_EQ(summeTxs, 3);
  // the first date's block holds rows 1 and 3
  EXPECT_EQ(bloecke[0].Alle(QStringLiteral("DrctDbtTxInf")).size(), 2);

  // identifiers: at most 35 characters of the SEPA set; accounts and BICs well formed
  QStringList ids;
  // Names are matched wherever they occur, so "Id" gathers identifiers of different parents, and
  // the limits below hold for all of them.
  for (const char* name : {"MsgId", "PmtInfId", "EndToEndId", "MndtId", "Id"})
    doc.Sammeln(QString::fromLatin1(name), ids);
  for (const QString& id : ids) {
    EXPECT_LE(id.size(), 35) << id.toStdString();
    EXPECT_TRUE(SepaZeichen(id)) << id.toStdString();
  }
  QStringList ibans;
  doc.Sammeln(QStringLiteral("IBAN"), ibans);
  // One creditor account in each of the two blocks plus three debtor accounts.
  EXPECT_EQ(ibans.size(), 5);
  for (const QString& iban : ibans)
    EXPECT_TRUE(SepaIBANGueltig(iban)) << iban.toStdString();
  // The row held this IBAN in groups of four; the file has it without blanks.
  EXPECT_TRUE(ibans.contains(QStringLiteral("DE75512108001245126199")));
  QStringList bics;
  doc.Sammeln(QStringLiteral("BICFI"), bics);
  for (const QString& bic : bics)
    EXPECT_TRUE(SepaBICGueltig(bic)) << bic.toStdString();
  QStringList namen;
  doc.Sammeln(QStringLiteral("Nm"), namen);
  // Umlauts and "ß" become two letters and "&" becomes "+", whereas accented letters only lose
  // their accent.
  EXPECT_TRUE(namen.contains(QStringLiteral("Mueller + Soehne Lichtspiele Strasse")));
  EXPECT_TRUE(namen.contains(QStringLiteral("Cafe Elysee")));
  QStringList mandate;
  doc.Sammeln(QStringLiteral("MndtId"), mandate);
  // Row 1 is the first transaction of the first block, so its reference is the first in document
  // order.
  EXPECT_EQ(mandate.first(), QStringLiteral("00010001/20260312143005/001"));
  QStringList signiert;
  doc.Sammeln(QStringLiteral("DtOfSgntr"), signiert);
  EXPECT_EQ(signiert.first(), QStringLiteral("2026-03-12"));
  // a debtor without BIC: the agent is left to the bank
  QStringList ohneBic;
  doc.Sammeln(QStringLiteral("Id"), ohneBic);
  EXPECT_TRUE(ohneBic.contains(QStringLiteral("NOTPROVIDED")));
}

TEST(SepaLastschriftTest, RowsTheBankWouldRefuseFailTheWholeFile)
{
  const QDate datum = kLauf.date().addDays(14);
  // Grund is a fragment the message must contain, so each case proves that the row failed for its
  // own reason and not for another.
  struct TFall
  {
    const char* Name;
    QSqlRecord Row;
    const char* Grund;
  };
  const TFall faelle[] = {
      {"negative", Zeile(1, datum, QStringLiteral("-5.00"), QStringLiteral("A")), "nicht positiv"},
      {"zero", Zeile(1, datum, QStringLiteral("0"), QStringLiteral("A")), "nicht positiv"},
      {"check digits",
       Zeile(1, datum, QStringLiteral("5"), QStringLiteral("A"), QStringLiteral("DE27701500000000012345")), "IBAN"},
      {"bic",
       Zeile(1, datum, QStringLiteral("5"), QStringLiteral("A"), QStringLiteral("DE89370400440532013000"),
             QStringLiteral("COBA1")),
       "BIC"},
      {"no reference",
       Zeile(1, datum, QStringLiteral("5"), QStringLiteral("A"), QStringLiteral("DE89370400440532013000"),
             QStringLiteral("COBADEFFXXX"), QStringLiteral("")),
       "Mandatsreferenz"},
      {"umlaut reference",
       Zeile(1, datum, QStringLiteral("5"), QStringLiteral("A"), QStringLiteral("DE89370400440532013000"),
             QStringLiteral("COBADEFFXXX"), QStringLiteral("Müller/1")),
       "Mandatsreferenz"},
      {"before the run", Zeile(1, kLauf.date().addDays(-1), QStringLiteral("5"), QStringLiteral("A")), "vor dem"},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    // The bad row is numbered 1 but stands second, behind a valid row numbered 2. The message must
    // therefore take the number from the field Zeile and not from the position, and the valid row
    // must not lead to a partial file.
    const QList<QSqlRecord> rows = {Zeile(2, datum, QStringLiteral("7"), QStringLiteral("B")), fall.Row};
    try {
      SepaLastschriftXML(rows, kLauf);
      // Reached only if no exception came, that is, if the bad row was accepted.
      ADD_FAILURE() << "written";
    } catch (const ENoxError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(fall.Grund))) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(QStringLiteral("Zeile 1"))) << e.Message().toStdString();
    }
  }
  // An empty selection is refused as well, rather than giving a file without transactions.
  EXPECT_THROW(SepaLastschriftXML({}, kLauf), ENoxError);
}

// The row with one field changed.
QSqlRecord Mit(QSqlRecord row, const char* feld, const QVariant& wert)
{
  // The row is a copy, so the caller's record stays as it was. QSqlRecord ignores an unknown field
  // name, so feld must be one of the names Zeile sets; a misspelt one would leave the row
  // unchanged without notice.
  row.setValue(QString::fromLatin1(feld), wert);
  return row;
}

// Gives the refusal's message, or an empty string if the file was written. Other exception types
// are not caught and fail the test.
QString Fehlertext(const QList<QSqlRecord>& rows)
{
  try {
    SepaLastschriftXML(rows, kLauf);
  } catch (const ENoxError& e) {
    return e.Message();
  }
  return QString();
}

// Two debits with one reference cannot be told apart by the bank: the file is refused, and the
// message names the operators of both rows so that their customer numbers can be mended.
TEST(SepaLastschriftTest, AReferenceTwoRowsShareRefusesTheFileNamingBothOperators)
{
  const QDate datum = kLauf.date().addDays(14);
  // The two rows differ in number, so their default references end in /001 and /002 and do not
  // collide until a case changes one of them.
  const QSqlRecord kino =
      Mit(Zeile(1, datum, QStringLiteral("5"), QStringLiteral("A")), "Betreiber", QStringLiteral("Kinowelt Berlin"));
  const QSqlRecord alpen =
      Mit(Zeile(2, datum, QStringLiteral("7"), QStringLiteral("B")), "Betreiber", QStringLiteral("Alpenlicht Kinos"));
  struct TFall
  {
    const char* Name;
    QSqlRecord Erste;
    QSqlRecord Zweite;
    QString Erwartet;
  };
  // In the second case k1/a and K1/A count as the same reference, and the message quotes the later
  // row's spelling. In the third only the row number is changed: the mandate references still
  // differ, but both rows yield the end-to-end reference 20260312143005-1, built from time stamp
  // and row number.
  const TFall faelle[] = {
      {"mandate reference", kino, Mit(alpen, "Mandatsreferenz", QStringLiteral("00010001/20260312143005/001")),
       QStringLiteral("Die SEPA-Lastschriftdatei wurde nicht geschrieben: die Mandatsreferenz "
                      "\"00010001/20260312143005/001\" steht zweimal in der Datei, beim Betreiber \"Kinowelt "
                      "Berlin\" (Zeile 1) und beim Betreiber \"Alpenlicht Kinos\" (Zeile 2).")},
      {"mandate reference in another case", Mit(kino, "Mandatsreferenz", QStringLiteral("k1/a")),
       Mit(alpen, "Mandatsreferenz", QStringLiteral("K1/A")), QStringLiteral("Mandatsreferenz \"K1/A\" steht zweimal")},
      {"end-to-end reference", kino, Mit(alpen, "Zeile", 1),
       QStringLiteral("die Ende-zu-Ende-Referenz \"20260312143005-1\" steht zweimal in der Datei, beim Betreiber "
                      "\"Kinowelt Berlin\" (Zeile 1) und beim Betreiber \"Alpenlicht Kinos\" (Zeile 1).")},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    const QString fehler = Fehlertext({fall.Erste, fall.Zweite});
    EXPECT_TRUE(fehler.contains(fall.Erwartet)) << fehler.toStdString();
  }
  // different references in one file are fine
  EXPECT_EQ(Fehlertext({kino, alpen}), QString());
}

TEST(SepaLastschriftTest, AMalformedCreditorIdentifierRefusesTheFile)
{
  const QDate datum = kLauf.date().addDays(14);
  // Measured against the valid DE98ZZZ09999999999: wrong check digits, one digit too few, no
  // country code and check digits, and nothing at all.
  const std::pair<const char*, const char*> faelle[] = {
      {"DE97ZZZ09999999999", "falsche Prüfziffern"},
      {"DE98ZZZ0999999999", "nicht den Aufbau"},
      {"ZZZ09999999999", "nicht den Aufbau"},
      {"", "keine Gläubiger-ID"},
  };
  for (const auto& [id, grund] : faelle) {
    SCOPED_TRACE(id);
    const QList<QSqlRecord> rows = {
        Mit(Zeile(1, datum, QStringLiteral("5"), QStringLiteral("A")), "GlaeubigerID", QString::fromLatin1(id))};
    const QString fehler = Fehlertext(rows);
    EXPECT_TRUE(fehler.contains(QString::fromUtf8(grund))) << fehler.toStdString();
    // Whatever the reason, the message must close by saying that no file was written.
    EXPECT_TRUE(fehler.endsWith(QStringLiteral("Es wurde keine SEPA-Lastschriftdatei geschrieben.")))
        << fehler.toStdString();
  }
}

// Collection dates on a weekend or a TARGET2 holiday are written as the next business day, rows
// of one resulting day share its block, and each moved date is told once.
TEST(SepaLastschriftTest, CollectionDatesWithoutSettlementMoveToTheNextBusinessDay)
{
  // Good Friday 2026; the next business day is Tuesday the 7th, since the weekend and Easter
  // Monday follow.
  const QDate karfreitag(2026, 4, 3);
  const QDate dienstag(2026, 4, 7);
  const QDate samstag(2026, 3, 28);
  const QList<QSqlRecord> rows = {
      Zeile(1, karfreitag, QStringLiteral("1"), QStringLiteral("A")),
      Zeile(2, dienstag, QStringLiteral("2"), QStringLiteral("B")),
      Zeile(3, samstag, QStringLiteral("3"), QStringLiteral("C")),
      Zeile(4, karfreitag.addDays(3), QStringLiteral("4"), QStringLiteral("D")), // Easter Monday
      Zeile(5, kLauf.date().addDays(14), QStringLiteral("5"), QStringLiteral("E")),
  };
  // Optional third argument of the writer, which receives one notice for each date it moved.
  QStringList hinweise;
  const TKnoten doc = Lesen(SepaLastschriftXML(rows, kLauf, &hinweise));
  // Inserting a date twice keeps only the later count, so a day split into two blocks would show
  // up as a number that is too small.
  QMap<QString, int> bloecke; // date: transactions
  for (const TKnoten& block : doc.Kind(QStringLiteral("CstmrDrctDbtInitn")).Alle(QStringLiteral("PmtInf")))
    bloecke.insert(block.Kind(QStringLiteral("ReqdColltnDt")).Text,
                   int(block.Alle(QStringLiteral("DrctDbtTxInf")).size()));
  // Row 5 keeps 26 March and Saturday the 28th moves to Monday the 30th. Rows 1 and 4 move to 7
  // April and join row 2 there, which makes three.
  EXPECT_EQ(bloecke, (QMap<QString, int>{{"2026-03-26", 1}, {"2026-03-30", 1}, {"2026-04-07", 3}}));
  // The notices follow the original dates, not the row order: Saturday comes first although it is
  // row 3. Two dates that move to the same Tuesday still get a notice each.
  EXPECT_EQ(hinweise, (QStringList{BankarbeitstagHinweis(samstag, QDate(2026, 3, 30)),
                                   BankarbeitstagHinweis(karfreitag, dienstag),
                                   BankarbeitstagHinweis(karfreitag.addDays(3), dienstag)}));
  // a file of business days only says nothing
  hinweise.clear();
  // Rows 2 and 5, on 7 April and 26 March, need no move. The list was emptied before, so whatever
  // it holds now comes from this call.
  SepaLastschriftXML({rows[1], rows[4]}, kLauf, &hinweise);
  EXPECT_TRUE(hinweise.isEmpty());
}

TEST(SepaLastschriftTest, TextsAreReducedToTheSepaCharacterSet)
{
  // Characters without a counterpart are dropped, and the blanks left around them shrink to one:
  // the dash, "%" and angle brackets vanish, giving "Kino Zentral 50 Rabatt". A tab counts as a
  // blank, and blanks at the ends go.
  const std::pair<const char*, const char*> faelle[] = {
      {"Grüße aus Köln", "Gruesse aus Koeln"},
      {"ÄÖÜ äöü ß", "AeOeUe aeoeue ss"},
      {"Kino „Zentral“ – 50 % <Rabatt>", "Kino Zentral 50 Rabatt"},
      {"Saal 1; Tür 2", "Saal 1 Tuer 2"},
      {"  a\tb  ", "a b"},
  };
  for (const auto& [ein, aus] : faelle)
    EXPECT_EQ(SepaText(QString::fromUtf8(ein), 140), QString::fromUtf8(aus)) << ein;
  // The limit applies after the replacement: "Ä" becomes two letters, so 41 characters grow to 42
  // and are then cut to 35.
  EXPECT_EQ(SepaText(QStringLiteral("Ä") + QString(40, QLatin1Char('b')), 35).size(), 35);
  EXPECT_TRUE(SepaBICGueltig(QStringLiteral("COBADEFF")));
  // A BIC has 8 or 11 characters; this one has 10.
  EXPECT_FALSE(SepaBICGueltig(QStringLiteral("COBADEF1XX")));
}

} // namespace
